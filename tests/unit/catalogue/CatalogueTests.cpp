#include "Catalogue.h"
#include "JsonTreeMeasure.h"
#include "LinkOpener.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
    struct Lists
    {
        juce::OwnedArray<BannerInfo> mainBanners, footers;
        juce::OwnedArray<PluginInfo> plugins;

        bool parse (const juce::String& text) { return parseCatalogue (text, mainBanners, footers, plugins); }
        bool allEmpty() const { return mainBanners.isEmpty() && footers.isEmpty() && plugins.isEmpty(); }
    };

    juce::String nested (int depth)
    {
        return "{\"Plugins\":" + juce::String::repeatedString ("[", depth - 1) + juce::String::repeatedString ("]", depth - 1) + "}";
    }

    struct Case
    {
        const char* name;
        const char* text;
        bool accepted;
        int mainBanners, footers, plugins;
    };
}

TEST (ParseCatalogue, AcceptsObjectRootsOnlyAndCountsObjectElements)
{
    const Case cases[] = {
        { "empty object", "{}", true, 0, 0, 0 },
        { "empty array", "[]", false, 0, 0, 0 },
        { "array of banner objects", "[{\"Main Banners\":[{}]}]", false, 0, 0, 0 },
        { "empty text", "", false, 0, 0, 0 },
        { "white space only", " \t\r\n ", false, 0, 0, 0 },
        { "syntax error after banners", "{\"Main Banners\":[{},{}], \"Footers\": [ }", false, 0, 0, 0 },
        { "leading white space, trailing text", " \n\t{\"Footers\":[{}]} trailing ]]", true, 0, 1, 0 },
        { "banners as object", "{\"Main Banners\":{}, \"Footers\":[{}], \"Plugins\":[{}]}", true, 0, 1, 1 },
        { "banners as string", "{\"Main Banners\":\"x\", \"Footers\":[{}]}", true, 0, 1, 0 },
        { "banners as number", "{\"Main Banners\":3, \"Plugins\":[{}]}", true, 0, 0, 1 },
        { "banners as null", "{\"Main Banners\":null, \"Footers\":[{},{}]}", true, 0, 2, 0 },
        { "non-objects skipped", "{\"Plugins\":[1, {}, \"s\", {}, null, []]}", true, 0, 0, 2 },
        { "keys match case exactly", "{\"main banners\":[{}], \"PLUGINS\":[{}]}", true, 0, 0, 0 },
        { "all three lists", "{\"Main Banners\":[{},{},{}], \"Footers\":[{},{}], \"Plugins\":[{},{},{},{},{},{},{}]}", true, 3, 2, 7 },
        { "number root", "42", false, 0, 0, 0 },
        { "string root", "\"{}\"", false, 0, 0, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Lists lists;
        EXPECT_EQ (lists.parse (c.text), c.accepted);
        EXPECT_EQ (lists.mainBanners.size(), c.mainBanners);
        EXPECT_EQ (lists.footers.size(), c.footers);
        EXPECT_EQ (lists.plugins.size(), c.plugins);
    }
}

TEST (ParseCatalogue, ReadsEveryFieldInDocumentOrder)
{
    Lists lists;
    ASSERT_TRUE (lists.parse (R"({
        "Main Banners": [ { "Image URL": "https://a.example/b0.png", "Link URL": "https://a.example/l0" },
                          { "Image URL": "https://a.example/b1.png" } ],
        "Footers": [ { "Link URL": "https://a.example/f0", "Ignored": 1 } ],
        "Plugins": [ 7,
                     { "Name": "Fernwave", "Description": "A \"quoted\"\nline", "Image URL": "https://a.example/p.png",
                       "Product Page URL": "https://a.example/fern", "WIN URL": "https://a.example/win.zip",
                       "MAC URL": "https://a.example/mac.dmg" },
                     { "Name": 12, "Description": null, "name": "lower case is another key" },
                     {} ] })"));

    ASSERT_EQ (lists.mainBanners.size(), 2);
    EXPECT_EQ (lists.mainBanners[0]->imageUrl.toString (true), "https://a.example/b0.png");
    EXPECT_EQ (lists.mainBanners[0]->linkUrl.toString (true), "https://a.example/l0");
    EXPECT_TRUE (lists.mainBanners[1]->linkUrl.isEmpty());
    EXPECT_FALSE (lists.mainBanners[0]->image.isValid());

    ASSERT_EQ (lists.footers.size(), 1);
    EXPECT_TRUE (lists.footers[0]->imageUrl.isEmpty());
    EXPECT_EQ (lists.footers[0]->linkUrl.toString (true), "https://a.example/f0");

    ASSERT_EQ (lists.plugins.size(), 3);
    auto& fern = *lists.plugins[0];
    EXPECT_EQ (fern.name, "Fernwave");
    EXPECT_EQ (fern.description, "A \"quoted\"\nline");
    EXPECT_EQ (fern.imageUrl.toString (true), "https://a.example/p.png");
    EXPECT_EQ (fern.productPageUrl.toString (true), "https://a.example/fern");
    EXPECT_EQ (fern.winUrl.toString (true), "https://a.example/win.zip");
    EXPECT_EQ (fern.macUrl.toString (true), "https://a.example/mac.dmg");
    EXPECT_FALSE (fern.image.isValid());

    EXPECT_EQ (lists.plugins[1]->name, "12");
    EXPECT_TRUE (lists.plugins[1]->description.isEmpty());

    auto& empty = *lists.plugins[2];
    EXPECT_TRUE (empty.name.isEmpty() && empty.description.isEmpty());
    EXPECT_TRUE (empty.imageUrl.isEmpty() && empty.productPageUrl.isEmpty() && empty.winUrl.isEmpty() && empty.macUrl.isEmpty());
}

// The scan must read the text as the framework's reader does, or a deep nest hides from it: inside
// a string of either quote kind, past an escaped quote, or behind a '-' that swallows a quote.
TEST (ParseCatalogue, CountsNestingByTheReadersOwnRules)
{
    const std::pair<const char*, int> cases[] = {
        { R"({"a":[{"b":"[[[{{{\"]]"}]})", 3 },
        { R"(['[[[{{{'])", 1 },
        { R"(['"', [[ ]], '"'])", 3 }, // a double quote inside single quotes
        { R"(["'", [[ ]], "'"])", 3 },
        { R"(['\'', [[ ]], '\''])", 3 }, // an escaped single quote
        { R"(["\\", [[ ]], "\\"])", 3 }, // an escaped backslash ends its escape
        { R"(["\u005b", [[ ]]])", 3 },
        { R"([-" , [[ ]], -" ])", 3 }, // the reader takes each '"' for a digit
        { R"([-  ', [[ ]], -	' ])", 3 },
        { R"([-[, 1])", 1 },           // and this '[' too
        { R"({"a":1} [[[[ ]]]])", 4 }, // text after the root counts as well
    };

    for (auto& [text, depth] : cases)
    {
        EXPECT_EQ (findJsonNestingDepth (text), depth) << text;

        juce::var tree;

        if (juce::JSON::parse (text, tree).wasOk())
        {
            EXPECT_GE (findJsonNestingDepth (text), measureJsonTree (tree).deepestNesting) << text;
        }
    }

    // Each of these once hid 150,000 levels from the scan; the reader would overflow the stack.
    const auto deep = juce::String::repeatedString ("[", 150000) + juce::String::repeatedString ("]", 150000);

    for (auto* wrapper : { R"({"Plugins": ['"', %, '"']})", R"({"Plugins": [-" , %, -" ]})", R"({"Plugins": ['\'', %]})" })
    {
        Lists lists;
        EXPECT_FALSE (lists.parse (juce::String (wrapper).replace ("%", deep))) << wrapper;
        EXPECT_TRUE (lists.allEmpty());
    }
}

TEST (ParseCatalogue, RefusesTextsNestedBeyondTheBoundWithoutReadingThem)
{
    Lists atBound;
    EXPECT_TRUE (atBound.parse (nested (256)));

    Lists aboveBound;
    EXPECT_FALSE (aboveBound.parse (nested (257)));
    EXPECT_TRUE (aboveBound.allEmpty());

    // Deep enough to overflow the stack of a reader that recursed into it.
    Lists hostile;
    EXPECT_FALSE (hostile.parse (juce::String::repeatedString ("[", 1000000)));
    EXPECT_FALSE (hostile.parse ("{\"Plugins\":" + juce::String::repeatedString ("{\"a\":", 500000)));
    EXPECT_TRUE (hostile.allEmpty());
}

// Differential: texts made of the reader's own syntax, with both quote kinds, escapes, white space
// and '-' before odd characters, then damaged at random. Wherever the reader accepts one, what the
// scan counted is at least what the reader built.
TEST (ParseCatalogue, ScanCountsAtLeastWhatTheReaderBuildsFromAnyTextItAccepts)
{
    juce::Random random (12);
    const juce::String oddCharacters ("[]{}\"'\\-:, \t0e.");

    auto pick = [&] (const juce::String& from) { return from[random.nextInt (from.length())]; };

    std::function<juce::String (int)> makeValue = [&] (int depth) -> juce::String {
        auto makeString = [&] (juce::juce_wchar quote) {
            juce::String text;
            text << quote;

            for (int i = random.nextInt (4); --i >= 0;)
            {
                switch (random.nextInt (5))
                {
                    case 0:
                        text << '\\' << pick ("\"'\\/nu");
                        if (text.getLastCharacter() == 'u') text << "005b";
                        break;
                    case 1: text << (quote == '"' ? '\'' : '"'); break;
                    default:
                    {
                        auto c = pick (oddCharacters);
                        if (c != quote && c != '\\') text << c;
                    }
                    break;
                }
            }

            return text << quote;
        };

        switch (depth == 0 ? 3 : random.nextInt (depth > 6 ? 3 : 6))
        {
            case 0: return makeString (random.nextBool() ? '"' : '\'');
            case 1: return juce::String ("-") + juce::String::repeatedString (" ", random.nextInt (2)) + pick (oddCharacters + "7");
            case 2: return juce::String (random.nextInt (100));
            case 3:
            case 4:
            {
                const bool isObject = random.nextBool();
                juce::String text (isObject ? "{" : "[");

                for (int i = random.nextInt (4); --i >= 0;)
                {
                    if (isObject)
                        text << makeString ('"') << (random.nextBool() ? " :" : ":");

                    text << makeValue (depth + 1) << (i > 0 ? "," : "");
                }

                return text << (isObject ? "}" : "]");
            }
            default: return "null";
        }
    };

    int accepted = 0;

    for (int i = 0; i < 20000; ++i)
    {
        auto text = makeValue (0);

        for (int damage = random.nextInt (3); --damage >= 0;)
        {
            auto at = random.nextInt (text.length() + 1);
            text = text.substring (0, at) + (random.nextBool() ? juce::String::charToString (pick (oddCharacters)) : juce::String())
                   + text.substring (at + random.nextInt (2));
        }

        auto readable = makeReadableJson (text);
        constexpr auto unlimited = std::numeric_limits<int>::max();
        auto scanned = measureJsonText (readable, unlimited, unlimited, unlimited, unlimited);
        juce::var tree;

        if (! juce::JSON::parse (readable, tree).wasOk() || tree.isVoid())
            continue;

        ++accepted;
        auto built = measureJsonTree (tree);
        ASSERT_GE (scanned.deepestNesting, built.deepestNesting) << text;
        ASSERT_GE (scanned.containers, built.containers) << text;
        ASSERT_GE (scanned.mostMembers, built.mostMembers) << text;
        ASSERT_GE (scanned.distinctNames, built.distinctNames) << text;
    }

    EXPECT_GT (accepted, 5000);
}

// Each bound, at its value and one beyond: the costly shapes (many records, an object of many
// members, many different names, a long body) are refused before they are read.
TEST (ParseCatalogue, RefusesCataloguesBeyondTheReadingBounds)
{
    auto repeated = [] (const char* start, const std::function<juce::String (int)>& item, int count, const char* end) {
        juce::MemoryOutputStream text;
        text << start;

        for (int i = 0; i < count; ++i)
            text << (i > 0 ? "," : "") << item (i);

        return text.toString() + end;
    };

    auto records = [&] (int count) { return repeated (
                                         "{\"Plugins\":[", [] (int) { return juce::String ("{}"); }, count, "]}"); };
    auto members = [&] (int count) { return repeated (
                                         "{", [] (int i) { return "\"k" + juce::String (i) + "\":0"; }, count, "}"); };

    // Names spread over objects of 200 members each.
    auto names = [&] (int count) {
        return repeated (
            "{\"Plugins\":[", [count] (int object) {
                juce::String text ("{");

                for (int i = object * 200; i < juce::jmin (count, object * 200 + 200); ++i)
                    text << (i > object * 200 ? "," : "") << "\"n" << i << "\":0";

                return text + "}";
            },
            (count + 199) / 200, "]}");
    };

    auto padded = [] (size_t size) { return "{\"Plugins\":[{}]}" + juce::String::repeatedString (" ", (int) size - 16); };

    struct Case
    {
        const char* name;
        juce::String text;
        bool accepted;
        int plugins;
    };

    const Case cases[] = {
        // Containers: the root and the list, then the records.
        { "20,000 containers", records (19998), true, 19998 },
        { "20,001 containers", records (19999), false, 0 },
        { "256 members in one object", members (256), true, 0 },
        { "257 members in one object", members (257), false, 0 },
        { "16,384 different names", names (16383), true, 82 }, // "Plugins" is one
        { "16,385 different names", names (16384), false, 0 },
        { "a body of 4 MiB", padded (4 * 1024 * 1024), true, 1 },
        { "a body of 4 MiB and a byte", padded (4 * 1024 * 1024 + 1), false, 0 },
        // Once 122 s of reading: an object of 400,000 different names, here within the body bound.
        { "300,000 names in one object", members (300000), false, 0 },
        // Once 1.25 GB of records.
        { "4 MiB of empty objects", records (1398000), false, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Lists lists;
        EXPECT_EQ (lists.parse (c.text), c.accepted);
        EXPECT_EQ (lists.plugins.size(), c.plugins);
    }
}

TEST (ParseCatalogue, SurvivesTheJsonTestSuiteAndRefusesEveryRootThatIsNoObject)
{
    juce::File folder (QUILLMOOR_CORPORA_DIR "/json-test-suite/test_parsing");
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.json");
    ASSERT_GT (files.size(), 300) << folder.getFullPathName();

    int accepted = 0;

    for (auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        auto text = bytes.toString();

        Lists lists;
        auto result = lists.parse (text);
        accepted += result ? 1 : 0;

        // Judged on the file's own bytes: a root that is no object is refused. A UTF-8 byte-order
        // mark at the start is read past.
        auto* data = static_cast<const char*> (bytes.getData());
        size_t start = bytes.getSize() >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0 ? 3 : 0;

        while (start < bytes.getSize() && std::strchr (" \t\r\n", data[start]) != nullptr && data[start] != 0)
            ++start;

        if (start == bytes.getSize() || data[start] != '{')
        {
            EXPECT_FALSE (result);
        }

        if (! result)
        {
            EXPECT_TRUE (lists.allEmpty());
        }
    }

    // The suite's object roots that the reader takes: a different number means the reader changed.
    // JUCE 8's JSON reader refuses one that JUCE 7's takes. The one with a byte-order mark is read.
#if JUCE_MAJOR_VERSION >= 8
    EXPECT_EQ (accepted, 22);
#else
    EXPECT_EQ (accepted, 23);
#endif
}

TEST (ParseCatalogue, RepairsBytesThatAreNoUtf8)
{
    const std::pair<const char*, const char*> cases[] = {
        { "plain ascii", "plain ascii" },
        { "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9" },
        { "\xe9", "\xef\xbf\xbd" },
        { "ab\xf0\x9f", "ab\xef\xbf\xbd\xef\xbf\xbd" },
        { "\xc0\xaf/", "\xef\xbf\xbd\xef\xbf\xbd/" },
        { "\xe0\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "\xf4\x90\x80\x80!", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd!" },
        { "x\x80y", "x\xef\xbf\xbdy" },
    };

    for (auto& [input, expected] : cases)
    {
        auto repaired = makeValidUtf8 (juce::String::fromUTF8 (input, (int) std::strlen (input)));
        EXPECT_STREQ (repaired.toRawUTF8(), expected);
    }

    const char* catalogue = "{\"Plugins\":[{\"Name\":\"Fern\xe9wave\"}]}";
    Lists lists;
    ASSERT_TRUE (lists.parse (juce::String::fromUTF8 (catalogue, (int) std::strlen (catalogue))));
    EXPECT_EQ (lists.plugins[0]->name, juce::String::fromUTF8 ("Fern\xef\xbf\xbdwave"));
}

// Editors on Windows save UTF-8 with a byte-order mark: one at the very start is read past, as JSON
// allows; anywhere else it is a character like any other, which the reader refuses outside a text.
TEST (ParseCatalogue, ReadsPastAByteOrderMarkAtTheStartOnly)
{
    const struct
    {
        const char* name;
        const char* bytes;
        bool accepted;
        int footers;
    } cases[] = {
        { "mark, then the root", "\xef\xbb\xbf{\"Footers\":[{}]}", true, 1 },
        { "mark, then white space", "\xef\xbb\xbf \r\n\t{\"Footers\":[{},{}]}", true, 2 },
        { "mark alone", "\xef\xbb\xbf", false, 0 },
        { "two marks", "\xef\xbb\xbf\xef\xbb\xbf{}", false, 0 },
        { "mark after white space", " \xef\xbb\xbf{}", false, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Lists lists;
        EXPECT_EQ (lists.parse (juce::String::fromUTF8 (c.bytes)), c.accepted);
        EXPECT_EQ (lists.footers.size(), c.footers);
    }

    // Inside a text the mark is kept: it is the text's.
    Lists lists;
    ASSERT_TRUE (lists.parse (juce::String::fromUTF8 ("\xef\xbb\xbf{\"Plugins\":[{\"Name\":\"\xef\xbb\xbfRowan\"}]}")));
    EXPECT_EQ (lists.plugins[0]->name, juce::String::fromUTF8 ("\xef\xbb\xbfRowan"));
}

// The commas the reader takes for nothing, where a stricter reader refuses the text: found by the
// reader's own rules for texts (either quote, a backslash taking the next character), with lines
// and columns counted in characters.
TEST (TrailingCommas, AreFoundOutsideTextsOnlyWithTheirLineAndColumn)
{
    using Positions = std::vector<std::pair<int, int>>;

    const std::pair<const char*, Positions> cases[] = {
        { "[1,]", { { 1, 3 } } },
        { "{\"a\":1 , \n }", { { 1, 8 } } },
        { "{\"a\":[1,],\n\"b\":{\"c\":2,}}", { { 1, 8 }, { 2, 11 } } },
        { "[\"caf\xc3\xa9\",]", { { 1, 8 } } },
        { "[1, 2]", {} },
        { "[1,,2]", {} },
        { "[\"a,]\"]", {} },
        { "['a,]', 2]", {} },
        { "[\"\\\",]\"]", {} },
        { "[\"\\\\\",]", { { 1, 6 } } },
    };

    for (auto& [text, expected] : cases)
    {
        Positions found;

        for (auto& position : findTrailingCommas (juce::String::fromUTF8 (text)))
            found.push_back ({ position.line, position.column });

        EXPECT_EQ (found, expected) << text;
    }
}

// The framework's reader refuses a whole document over one escaped NUL, and a NUL would cut a text
// or an address short: each becomes U+FFFD. A character beyond U+FFFF escaped as its surrogate
// pair (as Python's and PHP's JSON writers do by default) is that one character, where the reader
// kept two lone surrogates. Nothing else changes.
TEST (ParseCatalogue, ReadsEscapedNulsAsReplacementCharactersAndSurrogatePairsAsOneCharacter)
{
    const std::pair<const char*, const char*> cases[] = {
        { R"({"a":"\ud83d\ude00"})", "{\"a\":\"\xf0\x9f\x98\x80\"}" },
        { R"(["x\uD834\uDD1Ey"])", "[\"x\xf0\x9d\x84\x9ey\"]" },
        { R"(["\udbff\udfff\ud800\udc00"])", "[\"\xf4\x8f\xbf\xbf\xf0\x90\x80\x80\"]" },
        { R"(["\ud83d"])", R"(["\ud83d"])" },             // lone: kept, refused later
        { R"(["\ude00\ud83d"])", R"(["\ude00\ud83d"])" }, // the wrong way round
        { R"(["\ud83d\u0041"])", R"(["\ud83d\u0041"])" }, // a high one before another character
        { R"(["\ud83d\ud83d\ude00"])", "[\"\\ud83d\xf0\x9f\x98\x80\"]" },
        { R"(["\\ud83d\ude00"])", R"(["\\ud83d\ude00"])" }, // an escaped backslash, then text and a lone one
        { R"(["\ud83d\ude0"])", R"(["\ud83d\ude0"])" },     // cut short
        { R"({"a":"x\u0000y"})", R"({"a":"x\ufffdy"})" },
        { R"(["\u0000\u0000"])", R"(["\ufffd\ufffd"])" },
        { R"({"a":"\\u0000"})", R"({"a":"\\u0000"})" }, // an escaped backslash, then text
        { R"({"a":"\\\u0000"})", R"({"a":"\\\ufffd"})" },
        { R"({"a":"\u00001"})", R"({"a":"\ufffd1"})" },
        { R"({"a":"\u0001 \n"})", R"({"a":"\u0001 \n"})" },
        { R"({"a":"ends in \u000)", R"({"a":"ends in \u000)" },
        { R"({"a":"ends in \)", R"({"a":"ends in \)" },
    };

    for (auto& [input, expected] : cases)
        EXPECT_STREQ (replaceSpecialEscapes (input).toRawUTF8(), expected) << input;

    Lists lists;
    ASSERT_TRUE (lists.parse (R"({"Plugins":[{"Name":"Fern\u0000wave","Image URL":"https://a.example/p.png\u0000.evil.example/x.png"}]})"));
    ASSERT_EQ (lists.plugins.size(), 1);
    EXPECT_EQ (lists.plugins[0]->name, juce::String::fromUTF8 ("Fern\xef\xbf\xbdwave"));
    EXPECT_EQ (lists.plugins[0]->imageUrl.toString (true), juce::String::fromUTF8 ("https://a.example/p.png\xef\xbf\xbd.evil.example/x.png"));

    Lists emoji;
    ASSERT_TRUE (emoji.parse (R"({"Plugins":[{"Name":"Fern\ud83d\ude00wave","Product Page URL":"https://a.example/\ud83d\ude00"}]})"));
    ASSERT_EQ (emoji.plugins.size(), 1);
    EXPECT_EQ (emoji.plugins[0]->name, juce::String::fromUTF8 ("Fern\xf0\x9f\x98\x80wave"));
    EXPECT_EQ (emoji.plugins[0]->name.length(), 9);
    EXPECT_EQ (LinkOpener::checkAddress (emoji.plugins[0]->productPageUrl.toString (true)), LinkOpener::Refusal::none);
}

// The text ends at its first NUL, as the worker makes it from the body, and at its last byte. The
// framework's reader steps over the character after a '-' without looking; it must be led beyond
// neither end (found by fuzzing: a deep nest after the NUL overflowed the stack).
TEST (ParseCatalogue, ReadsNothingBeyondTheEndOfTheText)
{
    struct Case
    {
        std::string bytes;
        bool accepted;
    };

    const Case cases[] = {
        { std::string ("{\"Plugins\":[{}],\"a\":-") + '\0' + "1}", false }, // unfinished where its text ends
        { std::string ("[-") + '\0' + "," + std::string (1000000, '['), false },
        { "[-", false },
        { "{\"Plugins\":[{}],\"a\": - \n", false },
        { "{\"Plugins\":[{}]} -", true }, // after the root: not read
    };

    for (auto& c : cases)
    {
        Lists lists;
        EXPECT_EQ (lists.parse (juce::MemoryBlock (c.bytes.data(), c.bytes.size()).toString()), c.accepted) << c.bytes.substr (0, 40);
        EXPECT_EQ (lists.plugins.size(), c.accepted ? 1 : 0);
    }
}

// Inputs found by fuzzing; each once read past the end of its text or overflowed the stack. Each is
// now refused whole, or read as the empty catalogue its first object is, without harm.
TEST (ParseCatalogue, ReadsEveryInputThatOnceBrokeItWithoutHarm)
{
    const struct
    {
        const char* name;
        bool isObject; // read as a catalogue (without entries) rather than refused
    } files[] = {
        { "lone-utf8-lead-byte.json", false },                // a lead byte and nothing after it
        { "long-exponent.json", false },                      // an array root
        { "nul-after-minus-then-deep-nesting.json", false },  // a '-' at a NUL, then 13,000 levels
        { "truncated-utf8-at-end.json", false },              // an object whose last string never ends
        { "twenty-digit-number.json", false },                // an array root
        { "broken-byte-order-mark.json", false },             // a byte-order mark's last two bytes after a stray byte
        { "byte-order-mark-then-truncated-utf8.json", true }, // a byte-order mark, "{}", then UTF-8 cut short
    };

    auto folder = juce::File (QUILLMOOR_TEST_DIR "/fixtures/catalogues");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), (int) std::size (files)) << "a fixture without a row";

    for (auto& file : files)
    {
        SCOPED_TRACE (file.name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (folder.getChildFile (file.name).loadFileAsData (bytes));
        Lists lists;
        EXPECT_EQ (lists.parse (bytes.toString()), file.isObject);
        EXPECT_TRUE (lists.allEmpty());
    }
}
