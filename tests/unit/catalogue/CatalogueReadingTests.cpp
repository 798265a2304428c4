#include "CatalogueReading.h"
#include "UnsafeCharacters.h"

#include <gtest/gtest.h>

#include <string>

// A catalogue beyond one of the reading bounds is refused before the JSON reader sees it, and the
// reason names the bound: the wording must come from the same bounded scan, never from reading the
// text anyway (which would cost what the bound is there to prevent, and call it no object).
TEST (CatalogueReadingBounds, EachBoundPassedIsNamedWithoutReadingTheText)
{
    auto repeat = [] (const char* text, int times) {
        std::string result;

        for (int i = 0; i < times; ++i)
            result += text;

        return juce::String (result);
    };

    auto membersNamed = [] (int first, int count) {
        juce::StringArray members;

        for (int i = first; i < first + count; ++i)
            members.add ("\"k" + juce::String (i) + "\": 0");

        return "{ " + members.joinIntoString (", ") + " }";
    };

    juce::StringArray objectsOfNames;

    for (int start = 0; start <= 16384; start += 200)
        objectsOfNames.add (membersNamed (start, 200));

    const struct
    {
        juce::String text;
        const char* reason;
    } cases[] = {
        { "{ \"Plugins\": " + repeat ("[", 256) + repeat ("]", 256) + " }",
          "beyond the catalogue's bounds: arrays and objects nested more than 256 deep" },
        { "{ \"Plugins\": [ " + repeat ("{}, ", 20000) + "{} ] }",
          "beyond the catalogue's bounds: more than 20000 arrays and objects" },
        { "{ \"Plugins\": [ " + membersNamed (0, 257) + " ] }",
          "beyond the catalogue's bounds: an object of more than 256 members" },
        { "{ \"Plugins\": [ " + objectsOfNames.joinIntoString (", ") + " ] }",
          "beyond the catalogue's bounds: more than 16384 different member names" },
        { "{ \"Plugins\": [] }" + repeat (" ", 4 * 1024 * 1024),
          "a body of 4194321 bytes, beyond the catalogue's limit of 4 MiB" },
        // The root object and 255 arrays: 256 deep, the most accepted.
        { "{ \"Plugins\": " + repeat ("[", 255) + repeat ("]", 255) + " }", nullptr },
    };

    for (auto& c : cases)
    {
        juce::MemoryBlock body (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8());
        auto read = CatalogueReading::readCatalogue (body);

        EXPECT_EQ (read.failure, juce::String (c.reason != nullptr ? c.reason : ""));
        EXPECT_EQ (read.root.isObject(), c.reason == nullptr);
    }
}

// Outside text on its way to a terminal: every character a terminal would act on, that would
// reorder or hide what is shown, and every byte that is not UTF-8 becomes one visible mark each;
// a text of thousands of characters keeps its start and its end and says how long it was. The
// texts are read from bytes as the checker reads its command line.
TEST (CatalogueReadingPrintable, UnsafeCharactersBecomeMarksAndLongTextsAreShortened)
{
    const juce::String mark (juce::CharPointer_UTF8 ("\xef\xbf\xbd"));
    const auto path = "/" + juce::String::repeatedString ("d/", 2999) + "x.png"; // 6,004 characters

    const struct
    {
        std::string bytes;
        juce::String shown;
    } cases[] = {
        { "plain https://example.org/a?b=c&d", "plain https://example.org/a?b=c&d" },
        { "caf\xc3\xa9 \xe4\xbe\x8b \xf0\x9f\x8e\xb9 no-break\xc2\xa0space",
          juce::CharPointer_UTF8 ("caf\xc3\xa9 \xe4\xbe\x8b \xf0\x9f\x8e\xb9 no-break\xc2\xa0space") },
        { "bell\a escape\x1b[2J tab\t line\nreturn\r delete\x7f", "bell" + mark + " escape" + mark + "[2J tab" + mark + " line" + mark + "return" + mark + " delete" + mark },
        { "C1 \xc2\x85 \xc2\x9b"
          "6n \xc2\x9c \xc2\x9d",
          "C1 " + mark + " " + mark + "6n " + mark + " " + mark },
        { "override \xe2\x80\xae"
          "exe.jpg, isolate \xe2\x81\xa6"
          "x\xe2\x81\xa9, zero width \xe2\x80\x8b, separators \xe2\x80\xa8\xe2\x80\xa9",
          "override " + mark + "exe.jpg, isolate " + mark + "x" + mark + ", zero width " + mark + ", separators " + mark + mark },
        // Not UTF-8: an encoded surrogate (as a catalogue's "\ud800" arrives), a stray byte, a
        // sequence cut short, an overlong one, one beyond U+10FFFF: one mark each.
        { "surrogate \xed\xa0\x80 stray \x80 cut \xe4\xbe overlong \xc0\xaf beyond \xf4\x90\x80\x80 end",
          "surrogate " + mark + " stray " + mark + " cut " + mark + " overlong " + mark + " beyond " + mark + " end" },
        { path.toStdString(), path.substring (0, 200) + juce::String::charToString (0x2026) + path.getLastCharacters (100) + " (6004 characters, shortened)" },
        { path.substring (0, CatalogueReading::maxShownCharacters).toStdString(), path.substring (0, CatalogueReading::maxShownCharacters) },
    };

    for (auto& c : cases)
        EXPECT_EQ (CatalogueReading::makePrintable (UnsafeCharacters::readUtf8 (c.bytes.data(), c.bytes.size())), c.shown) << c.bytes;
}

// JSON is UTF-8. A catalogue saved as UTF-16 or UTF-32 is refused with its encoding named, told by
// its byte-order mark or, without one, by where the NULs of its first two ASCII characters stand;
// UTF-8 with a byte-order mark is read.
TEST (CatalogueReadingEncodings, TextsInOtherEncodingsAreRefusedWithTheirEncodingNamed)
{
    const struct
    {
        std::string bytes;
        long status;
        const char* failure;
    } cases[] = {
        { std::string ("\xff\xfe{\0}\0", 6), 200, "the text is in UTF-16 (little-endian), not UTF-8: save it as UTF-8" },
        { std::string ("\xfe\xff\0{\0}", 6), 200, "the text is in UTF-16 (big-endian), not UTF-8: save it as UTF-8" },
        { std::string ("\xff\xfe\0\0{\0\0\0", 8), 200, "the text is in UTF-32 (little-endian), not UTF-8: save it as UTF-8" },
        { std::string ("\0\0\xfe\xff\0\0\0{", 8), 200, "the text is in UTF-32 (big-endian), not UTF-8: save it as UTF-8" },
        { std::string ("{\0\n\0", 4), 200, "the text is in UTF-16 (little-endian), not UTF-8: save it as UTF-8" },
        { std::string ("\0{\0\n", 4), 200, "the text is in UTF-16 (big-endian), not UTF-8: save it as UTF-8" },
        { std::string ("{\0\0\0", 4), 200, "the text is in UTF-32 (little-endian), not UTF-8: save it as UTF-8" },
        { std::string ("\0\0\0{", 4), 200, "the text is in UTF-32 (big-endian), not UTF-8: save it as UTF-8" },
        { std::string ("\xff\xfe{\0", 4), 503, "the text is in UTF-16 (little-endian), not UTF-8: save it as UTF-8; the server answered HTTP 503" },
        // A NUL before UTF-8 is no wider encoding.
        { std::string ("\0{ \"", 4), 200, "the body begins with a NUL byte" },
        { "\xef\xbb\xbf{ \"Plugins\": [ {} ] }", 200, "" },
    };

    for (auto& c : cases)
    {
        juce::MemoryBlock body (c.bytes.data(), c.bytes.size());
        auto read = CatalogueReading::readCatalogue (body, c.status);
        EXPECT_EQ (read.failure, juce::String (c.failure)) << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
        EXPECT_EQ (read.records.plugins.size(), juce::String (c.failure).isEmpty() ? 1 : 0);
    }
}

// What came back instead of the catalogue, reason first: a proxy's demand for a password, whatever
// its page holds, and an HTML page that redirects led to (a network's login page, most often),
// named by its host. A catalogue that does come with such a status is still read.
TEST (CatalogueReadingAnswers, AProxysPasswordAndALoginPageAreSaidFirst)
{
    const juce::String page ("<!DOCTYPE html>\n<html><body>Sign in to the Wi-Fi</body></html>\n");
    const juce::String catalogue ("{ \"Plugins\": [ {} ] }");

    const struct
    {
        juce::String body;
        long status;
        juce::StringArray redirects;
        const char* failure;
    } cases[] = {
        { page, 407, {}, "the proxy asks for a password (HTTP 407)" },
        { page, 407, { "http://portal.example/login" }, "the proxy asks for a password (HTTP 407)" },
        { page, 200, { "http://gateway.example/", "http://portal.example:8080/login?next=x" }, "redirected to an HTML page at portal.example (a login page?)" },
        { page, 403, { "https://portal.example/" }, "redirected to an HTML page at portal.example (a login page?); the server answered HTTP 403" },
        { page, 200, {}, "not JSON: line 1, column 1: expected '{' or '[' (the body looks like an HTML page)" },
        { "[]", 200, { "https://cdn.example/catalogue.json" }, "the document is an array, not an object" },
        { catalogue, 407, {}, "" },
        { catalogue, 200, { "https://cdn.example/catalogue.json" }, "" },
    };

    for (auto& c : cases)
    {
        CatalogueReading::CatalogueBody body;
        body.bytes.append (c.body.toRawUTF8(), c.body.getNumBytesAsUTF8());
        body.status = c.status;
        body.redirects = c.redirects;

        auto read = CatalogueReading::readCatalogue (body);
        EXPECT_EQ (read.failure, juce::String (c.failure)) << c.body << " " << c.status;
    }
}
