#include "HarfBuzz.h"
#include "LineBreaks.h"

/*  The line-breaking rules that matter in a cell, for platforms without libunibreak (its source
    cannot be had for the Windows build): line feeds and paragraph separators end a line; a line
    may end after white space, after a hyphen between letters, and between ideographs, kana and
    Hangul, except before closing punctuation and small kana, and after opening punctuation. */
namespace
{
    bool isSpace (char32_t c) noexcept
    {
        return c == '\t' || hb_unicode_general_category (hb_unicode_funcs_get_default(), c) == HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR;
    }

    bool isLetter (char32_t c) noexcept
    {
        auto category = hb_unicode_general_category (hb_unicode_funcs_get_default(), c);
        return category >= HB_UNICODE_GENERAL_CATEGORY_LOWERCASE_LETTER && category <= HB_UNICODE_GENERAL_CATEGORY_UPPERCASE_LETTER;
    }

    bool isIdeographic (char32_t c) noexcept
    {
        auto script = hb_unicode_script (hb_unicode_funcs_get_default(), c);
        return script == HB_SCRIPT_HAN || script == HB_SCRIPT_HIRAGANA || script == HB_SCRIPT_KATAKANA
               || (script == HB_SCRIPT_HANGUL && c >= 0xac00 && c <= 0xd7a3)
               || (c >= 0x3000 && c <= 0x303f) || (c >= 0xff00 && c <= 0xffef);
    }

    bool mayNotStartLine (char32_t c) noexcept
    {
        static const std::u32string closing = U"!),.:;?]}、。〉》」』】〕〗〙〛〟ゝゞーァィゥェォッャュョヮヵヶぁぃぅぇぉっゃゅょゎ・！），．：；？］｝｡｣､･ｰ";
        return closing.find (c) != std::u32string::npos;
    }

    bool mayNotEndLine (char32_t c) noexcept
    {
        static const std::u32string opening = U"([{〈《「『【〔〖〘〚〝（［｛｢";
        return opening.find (c) != std::u32string::npos;
    }

}

std::vector<LineBreaks::Break> LineBreaks::findByGeneralRules (const std::u32string& text)
{
    std::vector<Break> breaks (text.size(), Break::none);

    for (size_t i = 0; i < text.size(); ++i)
    {
        auto c = text[i];

        if (i + 1 == text.size() || (LineBreaks::endsParagraph (c) && ! (c == '\r' && text[i + 1] == '\n')))
        {
            breaks[i] = Break::mandatory;
            continue;
        }

        auto next = text[i + 1];

        if (isSpace (next) || mayNotStartLine (next) || mayNotEndLine (c))
            continue;

        if (isSpace (c) || (isIdeographic (c) || isIdeographic (next))
            || ((c == '-' || c == 0x2010) && i > 0 && isLetter (text[i - 1]) && isLetter (next)))
            breaks[i] = Break::allowed;
    }

    return breaks;
}
