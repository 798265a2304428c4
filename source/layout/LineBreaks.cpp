#include "LineBreaks.h"
#include "TextResources.h"

#include <juce_core/juce_core.h>

#include <thai/thbrk.h>
#include <thai/thwbrk.h>

namespace
{
    bool isThai (char32_t character) noexcept
    {
        return character >= 0x0e01 && character <= 0x0e5b;
    }

    struct ThaiBreaker
    {
        ThaiBreaker()
        {
            auto dictionary = TextResources::findThaiDictionary();
            breaker = th_brk_new (dictionary.has_value() ? dictionary->getFullPathName().toRawUTF8() : nullptr);
        }

        ~ThaiBreaker()
        {
            if (breaker != nullptr)
                th_brk_delete (breaker);
        }

        // The positions inside a run of Thai letters where a word ends.
        std::vector<int> findWordEnds (const char32_t* run, size_t length)
        {
            std::vector<int> positions;

            if (breaker == nullptr || length < 2)
                return positions;

            std::vector<thwchar_t> text (run, run + length);
            text.push_back (0);
            positions.resize (length);
            auto found = th_brk_wc_find_breaks (breaker, text.data(), positions.data(), positions.size());
            positions.resize ((size_t) juce::jlimit (0, (int) length, found));
            return positions;
        }

        ThBrk* breaker = nullptr;
    };

    // The breaker and its dictionary are made once; the text engine calls from one thread at a time.
    ThaiBreaker& getThaiBreaker()
    {
        static ThaiBreaker breaker;
        return breaker;
    }
}

std::vector<LineBreaks::Break> LineBreaks::find (const std::u32string& text)
{
    auto breaks = findByGeneralRules (text);

    // The general rules leave a run of Thai letters whole: its word ends come from the dictionary.
    for (size_t start = 0; start < text.size();)
    {
        if (! isThai (text[start]))
        {
            ++start;
            continue;
        }

        auto end = start;

        while (end < text.size() && isThai (text[end]))
            ++end;

        // The dictionary is read at the first Thai text: a catalogue without any never pays for it.
        for (auto position : getThaiBreaker().findWordEnds (text.data() + start, end - start))
            if (position > 0 && start + (size_t) position < end)
                breaks[start + (size_t) position - 1] = Break::allowed;

        start = end;
    }

    return breaks;
}
