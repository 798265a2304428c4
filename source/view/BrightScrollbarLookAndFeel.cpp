/*
 * Fills the whole scroll bar area light grey, then draws a grey thumb across the bar's full
 * thickness, ignoring pointer state.
 */
#include "BrightScrollbarLookAndFeel.h"

BrightScrollbarLookAndFeel::~BrightScrollbarLookAndFeel() = default;

void BrightScrollbarLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                                bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                                bool, bool)
{
    g.fillAll (juce::Colour::fromString ("FFECECEC"));

    // A zero or negative thumb size leaves just the track.
    if (thumbSize <= 0)
        return;

    g.setColour (juce::Colours::grey);

    if (isScrollbarVertical)
        g.fillRect (x, thumbStartPosition, width, thumbSize);
    else
        g.fillRect (thumbStartPosition, y, thumbSize, height);
}
