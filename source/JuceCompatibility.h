#pragma once

#include <juce_graphics/juce_graphics.h>

/** The one place that knows which JUCE version the program is built against. */
namespace JuceCompatibility
{
    /** The framework's default sans-serif font at the given height and style, measured with the
        framework's legacy metrics (the metrics JUCE 7 always uses). */
    inline juce::Font makeLegacyFont (float height, int styleFlags)
    {
       #if JUCE_MAJOR_VERSION >= 8
        return juce::Font (juce::FontOptions (height, styleFlags).withMetricsKind (juce::TypefaceMetricsKind::legacy));
       #else
        return juce::Font (height, styleFlags);
       #endif
    }
}
