/*
 * Exercises parseCatalogue, which fills three owned lists of banners, footers and plug-ins from a
 * catalogue text, and its helpers findJsonNestingDepth, makeValidUtf8 and replaceNulEscapes along
 * with the bound maxCatalogueNestingDepth. Lists bundles the three arrays so that every case
 * starts from empty ones. The tests check which texts are accepted, how many records each list
 * gets, every field read, and that a refused text leaves all three lists empty. Inputs run from
 * small tables through the json-test-suite corpus to stored fixture files.
 */
#include "Catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    struct Lists
    {
        juce::OwnedArray<BannerInfo> mainBanners, footers;
        juce::OwnedArray<PluginInfo> plugins;

        // Returns parseCatalogue's answer; the lists are left for the test to inspect.
        bool parse (const juce::String& text) { return parseCatalogue (text, mainBanners, footers, plugins); }
        bool allEmpty() const { return mainBanners.isEmpty() && footers.isEmpty() && plugins.isEmpty(); }
    };

    juce::String nested (int depth)
    {
        // The root object and depth - 1 arrays, so the nesting is exactly depth: nested (3) gives
        // {"Plugins":[[]]}.
        return "{\"Plugins\":" + juce::String::repeatedString ("[", depth - 1) + juce::String::repeatedString ("]", depth - 1) + "}";
    }

    struct Case
    {
        const char* name;
        const char* text;
        // parseCatalogue's expected answer; the three counts are the list sizes expected
        // afterwards.
        bool accepted;
        int mainBanners, footers, plugins;
    };
}

TEST (ParseCatalogue, AcceptsObjectRootsOnlyAndCountsObjectElements)
{
    // The rows show that only an object root is accepted, text after its closing brace is not
    // read, a list key holding no array gives nothing while the other lists still count,
    // non-object elements are skipped, and keys match only in exact case.
    const Case cases[] =
    {
        { "empty object",                 "{}",                                             true,  0, 0, 0 },
        { "empty array",                  "[]",                                             false, 0, 0, 0 },
        { "array of banner objects",      "[{\"Main Banners\":[{}]}]",                      false, 0, 0, 0 },
        { "empty text",                   "",                                               false, 0, 0, 0 },
        { "white space only",             " \t\r\n ",                                       false, 0, 0, 0 },
        { "syntax error after banners",   "{\"Main Banners\":[{},{}], \"Footers\": [ }",    false, 0, 0, 0 },
        { "leading white space, trailing text", " \n\t{\"Footers\":[{}]} trailing ]]",     true,  0, 1, 0 },
        { "banners as object",            "{\"Main Banners\":{}, \"Footers\":[{}], \"Plugins\":[{}]}", true, 0, 1, 1 },
        { "banners as string",            "{\"Main Banners\":\"x\", \"Footers\":[{}]}",    true,  0, 1, 0 },
        { "banners as number",            "{\"Main Banners\":3, \"Plugins\":[{}]}",        true,  0, 0, 1 },
        { "banners as null",              "{\"Main Banners\":null, \"Footers\":[{},{}]}",  true,  0, 2, 0 },
        { "non-objects skipped",          "{\"Plugins\":[1, {}, \"s\", {}, null, []]}",    true,  0, 0, 2 },
        { "keys match case exactly",      "{\"main banners\":[{}], \"PLUGINS\":[{}]}",     true,  0, 0, 0 },
        { "all three lists",              "{\"Main Banners\":[{},{},{}], \"Footers\":[{},{}], \"Plugins\":[{},{},{},{},{},{},{}]}", true, 3, 2, 7 },
        { "number root",                  "42",                                             false, 0, 0, 0 },
        { "string root",                  "\"{}\"",                                         false, 0, 0, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Lists lists;
        // Counts are checked for refused rows too, and all are zero there: a refusal must leave
        // every list empty, even after valid lists ahead of a syntax error.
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
    // A missing "Link URL" gives an empty URL rather than a refusal.
    EXPECT_TRUE (lists.mainBanners[1]->linkUrl.isEmpty());
    // Parsing reads addresses only; no picture is loaded, so the image stays invalid.
    EXPECT_FALSE (lists.mainBanners[0]->image.isValid());

    ASSERT_EQ (lists.footers.size(), 1);
    EXPECT_TRUE (lists.footers[0]->imageUrl.isEmpty());
    EXPECT_EQ (lists.footers[0]->linkUrl.toString (true), "https://a.example/f0");

    // Three records, not four: the leading 7 is skipped, so Fernwave is at index 0.
    ASSERT_EQ (lists.plugins.size(), 3);
    auto& fern = *lists.plugins[0];
    EXPECT_EQ (fern.name, "Fernwave");
    EXPECT_EQ (fern.description, "A \"quoted\"\nline");
    EXPECT_EQ (fern.imageUrl.toString (true), "https://a.example/p.png");
    EXPECT_EQ (fern.productPageUrl.toString (true), "https://a.example/fern");
    EXPECT_EQ (fern.winUrl.toString (true), "https://a.example/win.zip");
    EXPECT_EQ (fern.macUrl.toString (true), "https://a.example/mac.dmg");
    EXPECT_FALSE (fern.image.isValid());

    // A number as "Name" is read as its text, a null "Description" gives an empty one, and
    // lower-case "name" is another key and ignored.
    EXPECT_EQ (lists.plugins[1]->name, "12");
    EXPECT_TRUE (lists.plugins[1]->description.isEmpty());

    // An empty object still gives a record, with every field empty.
    auto& empty = *lists.plugins[2];
    EXPECT_TRUE (empty.name.isEmpty() && empty.description.isEmpty());
    EXPECT_TRUE (empty.imageUrl.isEmpty() && empty.productPageUrl.isEmpty() && empty.winUrl.isEmpty() && empty.macUrl.isEmpty());
}

TEST (ParseCatalogue, RefusesTextsNestedBeyondTheBoundWithoutReadingThem)
{
    // The escaped quote inside the string does not end it, so none of its brackets count: the
    // depth is 3, from object, array and object.
    EXPECT_EQ (findJsonNestingDepth ("{\"a\":[{\"b\":\"[[[{{{\\\"]]\"}]}"), 3) << "brackets inside strings do not count";

    Lists atBound;
    // Exactly at the bound is accepted; one level more is refused and leaves the lists empty.
    EXPECT_TRUE (atBound.parse (nested (maxCatalogueNestingDepth)));

    Lists aboveBound;
    EXPECT_FALSE (aboveBound.parse (nested (maxCatalogueNestingDepth + 1)));
    EXPECT_TRUE (aboveBound.allEmpty());

    // Deep enough to overflow the stack of a reader that recursed into it.
    Lists hostile;
    // A million arrays with no object root and half a million objects under "Plugins" must both be
    // refused.
    EXPECT_FALSE (hostile.parse (juce::String::repeatedString ("[", 1000000)));
    EXPECT_FALSE (hostile.parse ("{\"Plugins\":" + juce::String::repeatedString ("{\"a\":", 500000)));
    EXPECT_TRUE (hostile.allEmpty());
}

TEST (ParseCatalogue, SurvivesTheJsonTestSuiteAndRefusesEveryRootThatIsNoObject)
{
    juce::File folder (QUILLMOOR_CORPORA_DIR "/json-test-suite/test_parsing");
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.json");
    // More than 300 files shows the corpus is present; the folder is printed when it is not.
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

        // Repaired first, as the reader does: the framework's string code reads past the end of a
        // truncated UTF-8 sequence.
        if (! makeValidUtf8 (text).trimStart().startsWithChar ('{'))
        {
            EXPECT_FALSE (result);
        }

        // Whatever the corpus file, a refusal leaves no partial records behind.
        if (! result)
        {
            EXPECT_TRUE (lists.allEmpty());
        }

    }

    // At least one file must be accepted, so a parser that refused everything would not pass.
    EXPECT_GT (accepted, 0);
}

TEST (ParseCatalogue, RepairsBytesThatAreNoUtf8)
{
    // Valid multi-byte text is kept as it is; each byte that belongs to no valid sequence becomes
    // one U+FFFD, so the two bytes of a cut four-byte sequence give two, and an overlong or
    // out-of-range sequence gives one per byte.
    const std::pair<const char*, const char*> cases[] =
    {
        { "plain ascii",                     "plain ascii" },
        { "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9" },
        { "\xe9",                            "\xef\xbf\xbd" },
        { "ab\xf0\x9f",                      "ab\xef\xbf\xbd\xef\xbf\xbd" },
        { "\xc0\xaf/",                       "\xef\xbf\xbd\xef\xbf\xbd/" },
        { "\xe0\x80\x80",                    "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "\xf4\x90\x80\x80!",               "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd!" },
        { "x\x80y",                          "x\xef\xbf\xbdy" },
    };

    for (auto& [input, expected] : cases)
    {
        // The length is passed, so the invalid bytes reach makeValidUtf8 instead of being cut off
        // at a terminator.
        auto repaired = makeValidUtf8 (juce::String::fromUTF8 (input, (int) std::strlen (input)));
        EXPECT_STREQ (repaired.toRawUTF8(), expected);
    }

    const char* catalogue = "{\"Plugins\":[{\"Name\":\"Fern\xe9wave\"}]}";
    Lists lists;
    // A name with a stray byte is still read, the byte replaced, rather than refusing the
    // catalogue.
    ASSERT_TRUE (lists.parse (juce::String::fromUTF8 (catalogue, (int) std::strlen (catalogue))));
    EXPECT_EQ (lists.plugins[0]->name, juce::String::fromUTF8 ("Fern\xef\xbf\xbdwave"));
}

// The framework's reader refuses a whole document over one escaped NUL, and a NUL would cut a text
// or an address short: each becomes U+FFFD, and nothing else changes.
TEST (ParseCatalogue, ReadsEscapedNulsAsReplacementCharacters)
{
    const std::pair<const char*, const char*> cases[] =
    {
        { R"({"a":"x\u0000y"})",      R"({"a":"x\ufffdy"})" },
        { R"(["\u0000\u0000"])",      R"(["\ufffd\ufffd"])" },
        { R"({"a":"\\u0000"})",      R"({"a":"\\u0000"})" },     // an escaped backslash, then text
        { R"({"a":"\\\u0000"})",    R"({"a":"\\\ufffd"})" },
        { R"({"a":"\u00001"})",       R"({"a":"\ufffd1"})" },
        { R"({"a":"\u0001 \n"})",    R"({"a":"\u0001 \n"})" },
        { R"({"a":"ends in \u000)",   R"({"a":"ends in \u000)" },
        { R"({"a":"ends in \)",       R"({"a":"ends in \)" },
    };

    for (auto& [input, expected] : cases)
        EXPECT_STREQ (replaceNulEscapes (input).toRawUTF8(), expected) << input;

    Lists lists;
    // The NUL inside the address is replaced too, so the address keeps what follows it and is not
    // cut short at p.png.
    ASSERT_TRUE (lists.parse (R"({"Plugins":[{"Name":"Fern\u0000wave","Image URL":"https://a.example/p.png\u0000.evil.example/x.png"}]})"));
    ASSERT_EQ (lists.plugins.size(), 1);
    EXPECT_EQ (lists.plugins[0]->name, juce::String::fromUTF8 ("Fern\xef\xbf\xbdwave"));
    EXPECT_EQ (lists.plugins[0]->imageUrl.toString (true), juce::String::fromUTF8 ("https://a.example/p.png\xef\xbf\xbd.evil.example/x.png"));
}

// The text ends at its first NUL, as the worker makes it from the body, and at its last byte. The
// framework's reader steps over the character after a '-' without looking; it must be led beyond
// neither end (found by fuzzing: a deep nest after the NUL overflowed the stack).
TEST (ParseCatalogue, ReadsNothingBeyondTheEndOfTheText)
{
    struct Case { std::string bytes; bool accepted; };

    const Case cases[] =
    {
        { std::string ("{\"Plugins\":[{}],\"a\":-") + '\0' + "1}", false },   // unfinished where its text ends
        { std::string ("[-") + '\0' + "," + std::string (1000000, '['), false },
        { "[-", false },
        { "{\"Plugins\":[{}],\"a\": - \n", false },
        { "{\"Plugins\":[{}]} -", true },                                     // after the root: not read
    };

    for (auto& c : cases)
    {
        Lists lists;
        EXPECT_EQ (lists.parse (juce::MemoryBlock (c.bytes.data(), c.bytes.size()).toString()), c.accepted) << c.bytes.substr (0, 40);
        // Refused rows must have no plug-in, even where a valid "Plugins" list came before the
        // fault.
        EXPECT_EQ (lists.plugins.size(), c.accepted ? 1 : 0);
    }
}

TEST (ParseCatalogue, SurvivesEveryInputThatOnceBrokeIt)
{
    // Inputs found by fuzzing; each used to read past the end of its text or overflow the stack.
    auto files = juce::File (QUILLMOOR_TEST_DIR "/fixtures/catalogues").findChildFiles (juce::File::findFiles, false);
    // An empty fixture folder would make the loop below prove nothing.
    ASSERT_FALSE (files.isEmpty());

    for (auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        Lists lists;
        // The result is not checked: the test passes when each stored input returns without a
        // crash.
        lists.parse (bytes.toString());
    }
}
