#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A flat, light scroll bar: a light grey track and a plain grey thumb, the same whether the
    pointer is over it or dragging it. */
class BrightScrollbarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    BrightScrollbarLookAndFeel() = default;
    ~BrightScrollbarLookAndFeel() override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrightScrollbarLookAndFeel)
};
