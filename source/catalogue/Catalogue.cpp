#include "Catalogue.h"

#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
    /** Steps past the rest of a string the quote opened, as the framework's reader reads it: to the
        next quote of the same kind, a backslash taking the next character with it whatever it is.
        passed is told every character stepped over; false when the text ends inside the string. */
    template <typename Passed>
    bool skipJsonString (juce::String::CharPointerType& p, juce::juce_wchar quote, Passed&& passed)
    {
        while (! p.isEmpty())
        {
            auto inside = p.getAndAdvance();
            passed (inside);

            if (inside == quote)
                return true;

            if (inside == '\\')
            {
                if (p.isEmpty())
                    return false;

                passed (p.getAndAdvance());
            }
        }

        return false;
    }
}

JsonTextMeasure measureJsonText (const juce::String& jsonText, int depthLimit, int containerLimit, int memberLimit, int nameLimit)
{
    JsonTextMeasure measure;

    // One entry per open array or object: whether it is an object, and its members so far.
    struct Level
    {
        bool isObject;
        int members;
    };

    std::vector<Level> open;
    std::unordered_set<std::string_view> names;

    // The last string, while nothing but white space has followed it: a member's name when a ':'
    // comes next.
    std::string_view lastString;
    bool lastStringIsNext = false;

    auto exceeded = [&] {
        return measure.deepestNesting > depthLimit || measure.containers > containerLimit
               || measure.mostMembers > memberLimit || measure.distinctNames > nameLimit;
    };

    for (auto p = jsonText.getCharPointer(); ! p.isEmpty();)
    {
        auto* start = p.getAddress();
        auto c = p.getAndAdvance();

        if (c == '"' || c == '\'')
        {
            // A string the text ends inside is where the reader stops too.
            if (! skipJsonString (p, c, [] (juce::juce_wchar) {}))
                return measure;

            lastString = std::string_view (start + 1, (size_t) (p.getAddress() - start - 2));
            lastStringIsNext = true;
            continue;
        }

        if (juce::CharacterFunctions::isWhitespace (c))
            continue;

        const auto follows = std::exchange (lastStringIsNext, false);

        if (c == '-')
        {
            // The reader skips white space after a '-' and takes the next character for a digit
            // without looking at it: a quote or bracket there opens nothing.
            p = p.findEndOfWhitespace();

            if (! p.isEmpty())
                ++p;
        }
        else if (c == '[' || c == '{')
        {
            open.push_back ({ c == '{', 0 });
            measure.deepestNesting = juce::jmax (measure.deepestNesting, (int) open.size());
            ++measure.containers;
        }
        else if (c == ']' || c == '}')
        {
            if (! open.empty())
                open.pop_back();
        }
        else if (c == ':' && ! open.empty() && open.back().isObject)
        {
            measure.mostMembers = juce::jmax (measure.mostMembers, ++open.back().members);

            if (follows)
            {
                names.insert (lastString);
                measure.distinctNames = (int) names.size();
            }
        }

        if (exceeded())
            break;
    }

    return measure;
}

std::vector<TextPosition> findTrailingCommas (const juce::String& jsonText)
{
    std::vector<TextPosition> commas;
    TextPosition here, lastComma;
    bool commaIsLast = false;

    for (auto p = jsonText.getCharPointer(); ! p.isEmpty();)
    {
        const auto position = here;
        auto c = p.getAndAdvance();
        auto step = [&here] (juce::juce_wchar passed) {
            here = passed == '\n' ? TextPosition { here.line + 1, 1 } : TextPosition { here.line, here.column + 1 };
        };
        step (c);

        if (c == '"' || c == '\'')
        {
            skipJsonString (p, c, step);

            commaIsLast = false;
            continue;
        }

        if (juce::CharacterFunctions::isWhitespace (c))
            continue;

        if ((c == ']' || c == '}') && commaIsLast)
            commas.push_back (lastComma);

        commaIsLast = c == ',';

        if (commaIsLast)
            lastComma = position;
    }

    return commas;
}

bool isWithinCatalogueBounds (const JsonTextMeasure& measure)
{
    return measure.deepestNesting <= maxCatalogueNestingDepth && measure.containers <= maxCatalogueContainers
           && measure.mostMembers <= maxCatalogueObjectMembers && measure.distinctNames <= maxCatalogueDistinctNames;
}

int findJsonNestingDepth (const juce::String& jsonText, int stopAbove)
{
    constexpr auto unlimited = std::numeric_limits<int>::max();
    return measureJsonText (jsonText, stopAbove, unlimited, unlimited, unlimited).deepestNesting;
}

juce::String makeValidUtf8 (const juce::String& text)
{
    auto* bytes = reinterpret_cast<const juce::uint8*> (text.toRawUTF8());
    auto numBytes = std::strlen (text.toRawUTF8());

    // The length of the well-formed sequence starting at i, or 0.
    auto sequenceLength = [&] (size_t i) -> size_t {
        auto lead = bytes[i];

        if (lead < 0x80) return 1;

        size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                        : lead >= 0xe0 && lead <= 0xef ? 3
                        : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                       : 0;

        if (length == 0 || i + length > numBytes)
            return 0;

        for (size_t k = 1; k < length; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return 0;

        // No overlong three- or four-byte forms and nothing beyond U+10FFFF.
        if ((lead == 0xe0 && bytes[i + 1] < 0xa0) || (lead == 0xf0 && bytes[i + 1] < 0x90) || (lead == 0xf4 && bytes[i + 1] > 0x8f))
            return 0;

        return length;
    };

    size_t i = 0;

    while (i < numBytes && sequenceLength (i) > 0)
        i += sequenceLength (i);

    // A copy even when nothing needs repair: a string made from raw bytes may hold more after its
    // first NUL, and the copy ends there.
    if (i == numBytes)
        return juce::String (juce::CharPointer_UTF8 (text.toRawUTF8()), juce::CharPointer_UTF8 (text.toRawUTF8() + numBytes));

    juce::MemoryOutputStream repaired (numBytes + 16);
    repaired.write (bytes, i);

    while (i < numBytes)
    {
        if (auto length = sequenceLength (i))
        {
            repaired.write (bytes + i, length);
            i += length;
        }
        else
        {
            repaired.write ("\xef\xbf\xbd", 3);
            ++i;
        }
    }

    return repaired.toUTF8();
}

juce::String replaceSpecialEscapes (const juce::String& jsonText)
{
    if (! jsonText.contains ("\\u"))
        return jsonText;

    auto* bytes = jsonText.toRawUTF8();
    auto numBytes = std::strlen (bytes);
    juce::MemoryOutputStream replaced (numBytes + 16);

    // The code unit of a \uXXXX escape at i, or -1.
    auto readEscape = [&] (size_t i) -> int {
        if (numBytes - i < 6 || bytes[i] != '\\' || bytes[i + 1] != 'u')
            return -1;

        int value = 0;

        for (size_t k = i + 2; k < i + 6; ++k)
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) bytes[k]);

            if (digit < 0)
                return -1;

            value = value * 16 + digit;
        }

        return value;
    };

    for (size_t i = 0; i < numBytes;)
    {
        if (bytes[i] != '\\' || i + 1 >= numBytes)
        {
            replaced.writeByte (bytes[i++]);
            continue;
        }

        const auto unit = readEscape (i);
        const auto next = unit >= 0 ? readEscape (i + 6) : -1;

        if (unit == 0)
        {
            replaced.write ("\\ufffd", 6);
            i += 6;
        }
        else if (unit >= 0xd800 && unit <= 0xdbff && next >= 0xdc00 && next <= 0xdfff)
        {
            // A character beyond U+FFFF as its UTF-16 pair, as many JSON writers escape it.
            const auto character = (juce::juce_wchar) (0x10000 + ((unit - 0xd800) << 10) + (next - 0xdc00));
            char utf8[4];
            const auto length = juce::CharPointer_UTF8::getBytesRequiredFor (character);
            juce::CharPointer_UTF8 (utf8).write (character);
            replaced.write (utf8, length);
            i += 12;
        }
        else
        {
            // An escape pair is copied whole, so that an escaped backslash followed by "u0000"
            // stays what it is.
            replaced.write (bytes + i, 2);
            i += 2;
        }
    }

    return replaced.toUTF8();
}

namespace
{
    juce::String readText (const juce::var& entry, const char* key)
    {
        // A missing key reads as void, which gives the empty text, as does null.
        return entry.getProperty (juce::Identifier (key), juce::var()).toString();
    }

    juce::URL readUrl (const juce::var& entry, const char* key)
    {
        // Kept exactly as written: parsing would re-encode the query, drop parameters without a
        // value and turn "+" into "%20", and a signed download address would stop working.
        return juce::URL::createWithoutParsing (readText (entry, key));
    }

    template <typename Record, typename ReadEntry>
    void readList (const juce::var& root, const char* key, juce::OwnedArray<Record>& list, ReadEntry&& readEntry)
    {
        if (auto* elements = root.getProperty (juce::Identifier (key), juce::var()).getArray())
        {
            for (auto& element : *elements)
            {
                // Elements that are no objects (arrays included) are skipped without leaving a gap.
                if (element.getDynamicObject() == nullptr)
                    continue;

                auto record = std::make_unique<Record>();
                readEntry (element, *record);
                list.add (record.release());
            }
        }
    }

    void readBanner (const juce::var& entry, BannerInfo& banner)
    {
        banner.imageUrl = readUrl (entry, CatalogueKeys::imageUrl);
        banner.linkUrl = readUrl (entry, CatalogueKeys::linkUrl);
    }

    void readPlugin (const juce::var& entry, PluginInfo& plugin)
    {
        plugin.name = readText (entry, CatalogueKeys::name);
        plugin.description = readText (entry, CatalogueKeys::description);
        plugin.imageUrl = readUrl (entry, CatalogueKeys::imageUrl);
        plugin.productPageUrl = readUrl (entry, CatalogueKeys::productPageUrl);
        plugin.winUrl = readUrl (entry, CatalogueKeys::winUrl);
        plugin.macUrl = readUrl (entry, CatalogueKeys::macUrl);
    }
}

juce::String makeReadableJson (const juce::String& text)
{
    // Made valid UTF-8 before anything walks through it. Editors on Windows save UTF-8 with a
    // byte-order mark, which JSON allows a reader to ignore; the framework's reader would take it
    // for the text's first character and refuse the text.
    auto validText = makeValidUtf8 (text);

    if (validText.startsWithChar (juce::juce_wchar (0xfeff)))
        validText = validText.substring (1);

    auto jsonText = replaceSpecialEscapes (validText);

    // The framework's reader takes the character after a '-' for a digit without looking, so at
    // the end of the text it steps over the final NUL and reads on beyond it. A text that ends in
    // '-' is unfinished JSON, unless the '-' follows the root value, where nothing is read: a '0'
    // after it changes neither.
    if (jsonText.trimEnd().endsWithChar ('-'))
        jsonText << '0';

    return jsonText;
}

CatalogueDocument readCatalogueDocument (const juce::String& catalogueText)
{
    CatalogueDocument document;

    if (catalogueText.getNumBytesAsUTF8() > maxCatalogueBytes)
    {
        document.outcome = CatalogueDocument::Outcome::tooLarge;
        return document;
    }

    auto jsonText = makeReadableJson (catalogueText);
    document.measure = measureJsonText (jsonText);

    if (! isWithinCatalogueBounds (document.measure))
    {
        document.outcome = CatalogueDocument::Outcome::beyondBounds;
        return document;
    }

    auto result = juce::JSON::parse (jsonText, document.root);

    if (result.failed())
    {
        document.outcome = CatalogueDocument::Outcome::notJson;
        document.readerError = result.getErrorMessage();
        document.root = juce::var();
        return document;
    }

    // isObject() is also true for other reference-counted objects, but the JSON reader only
    // ever makes DynamicObjects.
    document.outcome = document.root.getDynamicObject() != nullptr ? CatalogueDocument::Outcome::object
                                                                   : CatalogueDocument::Outcome::notAnObject;
    return document;
}

bool readCatalogueRecords (const CatalogueDocument& document,
                           juce::OwnedArray<BannerInfo>& mainBanners,
                           juce::OwnedArray<BannerInfo>& footers,
                           juce::OwnedArray<PluginInfo>& plugins)
{
    if (document.outcome != CatalogueDocument::Outcome::object)
        return false;

    readList (document.root, CatalogueKeys::mainBanners, mainBanners, readBanner);
    readList (document.root, CatalogueKeys::footers, footers, readBanner);
    readList (document.root, CatalogueKeys::plugins, plugins, readPlugin);
    return true;
}

bool parseCatalogue (const juce::String& catalogueText,
                     juce::OwnedArray<BannerInfo>& mainBanners,
                     juce::OwnedArray<BannerInfo>& footers,
                     juce::OwnedArray<PluginInfo>& plugins)
{
    return readCatalogueRecords (readCatalogueDocument (catalogueText), mainBanners, footers, plugins);
}
