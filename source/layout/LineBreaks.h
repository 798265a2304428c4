#pragma once

#include <string>
#include <vector>

/** Where a line of text may end, by the Unicode line-breaking rules (between ideographs, at
    spaces, after hyphens, ...), with Thai, which writes no spaces, broken between its words by a
    dictionary. */
namespace LineBreaks
{
    enum class Break : char
    {
        mandatory, // a line ends after this character (a line feed, a paragraph separator)
        allowed,   // a line may end after it
        none
    };

    /** A character that ends its paragraph: a line feed, a carriage return, a vertical tab, a form
        feed, a next-line or a line or paragraph separator. */
    constexpr bool endsParagraph (char32_t c) noexcept
    {
        return c == '\n' || c == '\r' || c == 0x0b || c == 0x0c || c == 0x85 || c == 0x2028 || c == 0x2029;
    }

    /** For each character of the text, whether a line may or must end after it. */
    std::vector<Break> find (const std::u32string& text);

    /** The same by the general rules alone, which leave a run of Thai letters whole: the
        platform's (source/native/LineBreaks_*.cpp). */
    std::vector<Break> findByGeneralRules (const std::u32string& text);
}
