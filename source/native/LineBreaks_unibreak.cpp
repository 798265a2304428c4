/*
 * Asks libunibreak for a break code after each UTF-32 character, then maps each code to a Break:
 * must-break becomes mandatory, allow-break becomes allowed, and every other code becomes none.
 */
#include "LineBreaks.h"

#include <linebreak.h>

#include <mutex>

// The Unicode line-breaking rules as libunibreak implements them.
std::vector<LineBreaks::Break> LineBreaks::findByGeneralRules (const std::u32string& text)
{
    // The library's tables are set up once per process, by whichever thread calls first.
    static std::once_flag initialised;
    std::call_once (initialised, [] { init_linebreak(); });

    std::vector<char> found (text.size());

    // An empty text skips the library and gives an empty vector.
    if (! text.empty())
        set_linebreaks_utf32 (reinterpret_cast<const utf32_t*> (text.data()), text.size(), nullptr, found.data());

    std::vector<Break> breaks (text.size(), Break::none);

    for (size_t i = 0; i < text.size(); ++i)
        breaks[i] = found[i] == LINEBREAK_MUSTBREAK    ? Break::mandatory
                    : found[i] == LINEBREAK_ALLOWBREAK ? Break::allowed
                                                       : Break::none;

    return breaks;
}
