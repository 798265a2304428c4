#include "CatalogueReading.h"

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
        CatalogueRecords records;
        juce::var root;
        juce::String failure;
        juce::MemoryBlock body (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8());

        EXPECT_EQ (CatalogueReading::readCatalogue (body, records, failure, &root), c.reason == nullptr)
            << c.reason;

        if (c.reason != nullptr)
        {
            EXPECT_EQ (failure, juce::String (c.reason));
        }
    }
}
