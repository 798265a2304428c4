#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

    /** The most lines that juce::TextLayout::createLayout can break one attribute's text into,
        counted without laying it out: the sum over a layout's attributes, plus one, bounds its
        number of lines, whatever the width. -1 where no such bound is known.

        JUCE 7's layout splits each attribute's text into tokens (runs of white space, runs of
        other characters, and line ends) and starts a new line only after a line end or before a
        token of other characters, never inside a token. JUCE 8 breaks lines by other rules (and may
        take glyphs from fallback fonts of other heights), so there every cell is laid out.
    */
    inline int getMostLineBreaksIn (const juce::String& text)
    {
#if JUCE_MAJOR_VERSION >= 8
        juce::ignoreUnused (text);
        return -1;
#else
        int breaks = 0;
        bool inWord = false;

        for (auto c : text)
        {
            auto isLineEnd = (c == '\r' || c == '\n');
            auto isWordCharacter = ! isLineEnd && ! juce::CharacterFunctions::isWhitespace (c);

            // A "\r\n" counts twice here and once in the layout: an overcount keeps the bound safe.
            breaks += (isLineEnd || (isWordCharacter && ! inWord)) ? 1 : 0;
            inWord = isWordCharacter;
        }

        return breaks;
#endif
    }

    /** A top-level window's style flags with the system told that it can be resized whenever it
        is resizable and has a native title bar. JUCE 7 does this itself; JUCE 8 sets the flag only
        where it can resize a window without a title bar itself, which leaves out Linux, so there
        the window manager was told the window could not be resized (no resize handles, no resize
        drag). */
    inline int withNativeTitleBarResizable (int styleFlags, bool isResizable) noexcept
    {
        if (isResizable && (styleFlags & juce::ComponentPeer::windowHasTitleBar) != 0)
            styleFlags |= juce::ComponentPeer::windowIsResizable;

        return styleFlags;
    }
}
