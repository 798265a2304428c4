#pragma once

#include "UnicodeClasses.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** The characters of outside text (a catalogue, a server's answer, a command line) that must not
    reach a terminal or a browser as they are: a terminal acts on controls (U+009B alone starts a
    command), direction overrides reorder what is shown ("gpj.exe" can read "exe.jpg"), and the
    invisible ones hide a difference from the eye.
*/
namespace UnsafeCharacters
{
    /** C0 controls, DEL and C1 controls. */
    constexpr bool isControl (juce::juce_wchar c) noexcept
    {
        return c < 0x20 || (c >= 0x7f && c < 0xa0);
    }

    /** The characters that show nothing or act on what is shown, as Unicode's own properties say
        (UnicodeClasses): the bidirectional controls, every default-ignorable character (zero-width
        ones, joiners, variation selectors, tag characters, Hangul and Mongolian fillers, the soft
        hyphen), every format character (interlinear annotations, Egyptian and musical format
        controls), private use, code points not yet assigned, and the line and paragraph
        separators, which break a line where none shows. */
    constexpr bool isInvisibleOrDirectional (juce::juce_wchar c) noexcept
    {
        return UnicodeClasses::isUnseen ((std::uint32_t) c);
    }

    /** The characters that look like the dot between a host name's labels or like a slash after
        it (a one dot leader, the ideographic, fullwidth and halfwidth full stops, the small full
        stop, the fullwidth solidus, the fraction and division slashes): in a host name they make
        a reader see other labels than those looked up. */
    constexpr bool isLookAlikeDotOrSlash (juce::juce_wchar c) noexcept
    {
        return c == 0x2024 || c == 0x3002 || c == 0xfe52 || c == 0xff0e || c == 0xff61
               || c == 0xff0f || c == 0x2044 || c == 0x2215 || c == 0x29f8;
    }

    /** Unicode's white space that is not a control: the space and the no-break and typographic
        spaces, which look like a space or like nothing. */
    constexpr bool isSpace (juce::juce_wchar c) noexcept
    {
        return c == 0x20 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a)
               || c == 0x202f || c == 0x205f || c == 0x3000;
    }

    /** No character at all: a UTF-16 surrogate, or beyond U+10FFFF (a negative value too, where
        juce_wchar is signed: it is compared as unsigned). */
    constexpr bool isNotACharacter (juce::juce_wchar c) noexcept
    {
        const auto value = (juce::uint32) c;
        return (value >= 0xd800 && value <= 0xdfff) || value > 0x10ffff;
    }

    /** What stands in for an unsafe character or a byte that is not UTF-8, where text is shown:
        U+FFFD, the replacement character, visible and never part of an address or a name. */
    constexpr juce::juce_wchar replacementMark = 0xfffd;

    /** Reads UTF-8 strictly and calls back with each character, or with replacementMark for each
        sequence that is no character: a byte that starts none, a sequence cut short, one longer
        than needed (overlong), an encoded surrogate (a catalogue's "\ud800" arrives as one) or a
        value beyond U+10FFFF. The text is read as bytes, whatever made it. */
    template <typename Callback>
    void forEachCharacter (const char* utf8, size_t numBytes, Callback&& callback)
    {
        const auto* bytes = reinterpret_cast<const juce::uint8*> (utf8);
        auto isContinuation = [] (juce::uint8 b) { return (b & 0xc0) == 0x80; };

        for (size_t i = 0; i < numBytes;)
        {
            const auto lead = bytes[i];

            if (lead < 0x80)
            {
                callback ((juce::juce_wchar) lead);
                ++i;
                continue;
            }

            const size_t length = lead >= 0xc0 && lead < 0xe0 ? 2 : (lead >= 0xe0 && lead < 0xf0 ? 3 : (lead >= 0xf0 && lead < 0xf8 ? 4 : 0));
            size_t read = 1;
            auto value = (juce::juce_wchar) (lead & (0x7f >> length));

            while (read < length && i + read < numBytes && isContinuation (bytes[i + read]))
                value = (value << 6) | (bytes[i + read++] & 0x3f);

            constexpr juce::juce_wchar smallestOfLength[] = { 0, 0, 0x80, 0x800, 0x10000 };
            const auto whole = length > 0 && read == length;

            callback (whole && value >= smallestOfLength[length] && ! isNotACharacter (value) ? value : replacementMark);
            i += read;
        }
    }

    /** Bytes meant as UTF-8 (a command line's argument), as a text: each sequence that is no
        character becomes replacementMark. The framework's own reading of broken UTF-8 loses what
        follows a stray byte, or, from a bare pointer, writes past what it allocated. */
    inline juce::String readUtf8 (const char* utf8, size_t numBytes)
    {
        std::vector<juce::juce_wchar> characters;
        characters.reserve (numBytes);
        forEachCharacter (utf8, numBytes, [&] (juce::juce_wchar c) { characters.push_back (c); });
        return juce::String (juce::CharPointer_UTF32 (characters.data()), characters.size());
    }
}
