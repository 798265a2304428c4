#pragma once

#include <juce_graphics/juce_graphics.h>

/** The ring drawn around what has the keyboard focus: a dark line outside a light one, so that one
    of the two stands out from white, from the black header and from any banner's colours. */
namespace FocusRing
{
    constexpr int darkThickness = 2;
    constexpr int lightThickness = 1;
    constexpr int thickness = darkThickness + lightThickness;

    const juce::Colour darkColour { 0xff102a5c };
    const juce::Colour lightColour { 0xffffffff };

    /** Where the ring lies around a target: just outside it, kept within the area it may cover
        (the target's band), so that a band's ring runs along the band's own edges. */
    inline juce::Rectangle<int> getArea (juce::Rectangle<int> target, juce::Rectangle<int> within) noexcept
    {
        return target.expanded (thickness).getIntersection (within);
    }

    /** Draws the ring that fills the edges of the area. */
    inline void paint (juce::Graphics& g, juce::Rectangle<int> area)
    {
        g.setColour (darkColour);
        g.drawRect (area, darkThickness);
        g.setColour (lightColour);
        g.drawRect (area.reduced (darkThickness), lightThickness);
    }
}
