#include "JuceCompatibility.h"
#include "TextEngine.h"

#include <gtest/gtest.h>

/*  The text engine with the fonts the tests choose (tests/fonts: DejaVu Sans as the default
    typeface, Noto fonts for the scripts it lacks, a colour emoji font), whatever the machine has. */
namespace
{
    TextBlock layOut (const juce::String& name, const juce::String& description, float width = 142.0f)
    {
        return TextEngine::getInstance().layOut ({ { name + "\n", 15.0f }, { description, 12.0f } }, width);
    }

    juce::String fromUtf8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }

    // The x of the cluster that starts at a character, or -1 when no cluster starts there.
    float findX (const TextBlock::Line& line, int character)
    {
        for (auto& [first, x] : line.clusters)
            if (first == character)
                return x;

        return -1.0f;
    }
}

// Each script's characters come from a font that has them, chosen as the desktop's fallback does,
// with the default typeface first; nothing is drawn as a missing-glyph box.
TEST (TextEngine, EveryScriptFindsAFontThatDrawsIt)
{
    struct Case
    {
        const char* text;
        const char* family;
    };

    const Case cases[] = {
        { "Echo", "DejaVu Sans" },
        { "\xce\x97\xcf\x87\xcf\x8e", "DejaVu Sans" },                      // Greek
        { "\xd0\xad\xd1\x85\xd0\xbe", "DejaVu Sans" },                      // Cyrillic
        { "\xe3\x83\x86\xe3\x83\xbc\xe3\x83\x97", "Noto Sans CJK JP" },     // katakana
        { "\xe7\xa3\x81\xe5\xb8\xa6", "Noto Sans CJK JP" },                 // Han
        { "\xed\x85\x8c\xec\x9d\xb4\xed\x94\x84", "Noto Sans CJK JP" },     // Hangul
        { "\xe0\xb9\x80\xe0\xb8\x97\xe0\xb8\x9b", "Noto Sans Thai" },       // Thai
        { "\xe0\xa4\x9f\xe0\xa5\x87\xe0\xa4\xaa", "Noto Sans Devanagari" }, // Devanagari
    };

    for (auto& c : cases)
    {
        auto text = fromUtf8 (c.text);
        SCOPED_TRACE (text);
        EXPECT_EQ (TextEngine::getInstance().findFamilyFor (text[0]), c.family);
        EXPECT_TRUE (layOut (text, text).getMissingCharacters().isEmpty());
    }

    // No test font has Ethiopic: its letters are told apart as missing, and still take their place.
    auto ethiopic = layOut ("Selam " + fromUtf8 ("\xe1\x88\xb0\xe1\x88\x8b\xe1\x88\x9d"), {});
    EXPECT_EQ (ethiopic.getMissingCharacters(), juce::Array<juce::juce_wchar> ({ 0x1230, 0x120b, 0x121d }));
    EXPECT_EQ (ethiopic.getLines()[0].clusters.size(), 9u);
    EXPECT_TRUE (TextEngine::getInstance().findFamilyFor (0x1230).isEmpty());
}

// Marks combine with their letter into one cluster (decomposed accents, Thai, Devanagari), so
// nothing is lost at the end of the text, and the lines' clusters cover the whole text in order.
TEST (TextEngine, MarksJoinTheirLettersAndNothingIsLost)
{
    auto decomposed = layOut ("Cafe" + juce::String::charToString (0x0301), {});
    ASSERT_EQ (decomposed.getNumLines(), 1);
    EXPECT_EQ (decomposed.getLines()[0].clusters.size(), 4u);

    // Thai and Hindi with many marks: every character is in a cluster of some line.
    for (auto* text : { "\xe0\xb8\x94\xe0\xb8\xb5\xe0\xb9\x80\xe0\xb8\xa5\xe0\xb8\xa2\xe0\xb9\x8c\xe0\xb9\x80\xe0\xb8\x97\xe0\xb8\x9b"
                        "\xe0\xb8\x97\xe0\xb8\xb5\xe0\xb9\x88\xe0\xb8\xad\xe0\xb8\x9a\xe0\xb8\xad\xe0\xb8\xb8\xe0\xb9\x88\xe0\xb8\x99",
                        "\xe0\xa4\x97\xe0\xa4\xb0\xe0\xa5\x8d\xe0\xa4\xae \xe0\xa4\x9f\xe0\xa5\x87\xe0\xa4\xaa \xe0\xa4\xa1\xe0\xa4\xbf"
                        "\xe0\xa4\xb2\xe0\xa5\x87 2.5" })
    {
        auto description = fromUtf8 (text);
        SCOPED_TRACE (description);
        auto block = layOut ("N", description, 60.0f);
        auto total = 2 + description.length();
        auto& last = block.getLines().back();

        EXPECT_EQ (last.characters.getEnd(), total);
        ASSERT_FALSE (last.clusters.empty());

        int covered = 0;

        for (auto& line : block.getLines())
        {
            covered += line.characters.getLength();
            EXPECT_LE (line.width, 60.0f);
        }

        EXPECT_EQ (covered, total - 1); // all but the name's line feed
    }
}

// Right-to-left text reads from the right; a Latin word and digits inside it keep their own order;
// the line stays at the left of the box.
TEST (TextEngine, RightToLeftRunsAreOrderedByTheBidirectionalAlgorithm)
{
    // Hebrew "hed seret" + " Tape " + "ham": characters 0..5 Hebrew, 7..10 "Tape", 12..13 Hebrew.
    auto name = fromUtf8 ("\xd7\x94\xd7\x93 \xd7\xa1\xd7\xa8\xd7\x98 Tape \xd7\x97\xd7\x9d");
    auto block = layOut (name, {}, 1000.0f);
    ASSERT_EQ (block.getNumLines(), 1);
    auto& line = block.getLines()[0];

    EXPECT_GT (findX (line, 0), findX (line, 1));  // Hebrew from right to left
    EXPECT_LT (findX (line, 7), findX (line, 10)); // the English word from left to right
    EXPECT_GT (findX (line, 0), findX (line, 7));  // the first Hebrew word right of the English one
    EXPECT_LT (findX (line, 13), findX (line, 7)); // the last Hebrew word left of it
    EXPECT_FLOAT_EQ (line.clusters.front().second, 0.0f);

    // Arabic with "2.5": the number reads left to right, right of nothing it follows in logic.
    auto arabic = fromUtf8 ("\xd8\xb5\xd8\xaf\xd9\x89 2.5");
    auto arabicLine = layOut (arabic, {}, 1000.0f).getLines()[0];
    EXPECT_LT (findX (arabicLine, 4), findX (arabicLine, 6)); // "2" left of "5"
    EXPECT_LT (findX (arabicLine, 6), findX (arabicLine, 0)); // the number left of the first letter
}

// Lines break between ideographs, between Thai words (which have no spaces), at spaces, and inside
// a word longer than the line; never wider than the line where a letter fits.
TEST (TextEngine, LinesBreakByTheRulesOfEachScript)
{
    // A long Japanese description without spaces wraps inside its box.
    auto japanese = fromUtf8 ("\xe4\xba\x8c\xe3\x81\xa4\xe3\x81\xae\xe5\x86\x8d\xe7\x94\x9f\xe3\x83\x98\xe3\x83\x83\xe3\x83\x89\xe3\x82\x92"
                              "\xe6\x8c\x81\xe3\x81\xa4\xe6\xb8\xa9\xe3\x81\x8b\xe3\x81\x84\xe3\x83\x86\xe3\x83\xbc\xe3\x83\x97\xe3\x83\x87"
                              "\xe3\x82\xa3\xe3\x83\xac\xe3\x82\xa4\xe3\x80\x82");
    auto wrapped = layOut ("N", japanese);
    EXPECT_GE (wrapped.getNumLines(), 3);

    for (auto& line : wrapped.getLines())
        EXPECT_LE (line.width, 142.0f);

    // Thai breaks only between dictionary words: dee-lay | thep | thee | op-un.
    auto thai = fromUtf8 ("\xe0\xb8\x94\xe0\xb8\xb5\xe0\xb9\x80\xe0\xb8\xa5\xe0\xb8\xa2\xe0\xb9\x8c\xe0\xb9\x80\xe0\xb8\x97\xe0\xb8\x9b"
                          "\xe0\xb8\x97\xe0\xb8\xb5\xe0\xb9\x88\xe0\xb8\xad\xe0\xb8\x9a\xe0\xb8\xad\xe0\xb8\xb8\xe0\xb9\x88\xe0\xb8\x99");
    auto thaiBlock = layOut ({}, thai, 40.0f);
    EXPECT_GE (thaiBlock.getNumLines(), 3);
    const int wordEnds[] = { 1 + 6, 1 + 9, 1 + 12, 1 + 18 };

    for (auto& line : thaiBlock.getLines())
    {
        if (line.characters.getStart() > 1)
        {
            EXPECT_NE (std::find (std::begin (wordEnds), std::end (wordEnds), line.characters.getStart()), std::end (wordEnds))
                << "a line starts inside a word at " << line.characters.getStart();
        }
    }

    // Latin breaks at spaces; a word longer than the line is broken between its letters.
    auto latin = layOut ("FernwaveFernwaveFernwaveFernwave", "Short words then TidecombTidecombTidecombTidecomb");

    for (auto& line : latin.getLines())
        EXPECT_LE (line.width, 142.0f);

    EXPECT_LT (latin.getLines()[1].characters.getStart(), 32); // the name's first break, inside its word
    EXPECT_GT (latin.getNumLines(), 4);
}

// An emoji comes from the colour emoji font and is drawn in colour, never blank.
TEST (TextEngine, EmojiAreDrawnInColour)
{
    auto block = layOut ("Ember " + juce::String::charToString (0x1f525), {});
    EXPECT_TRUE (block.getMissingCharacters().isEmpty());

    juce::Image image (juce::Image::ARGB, 200, 40, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);
        block.draw (g, {});
    }

    int coloured = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            auto pixel = image.getPixelAt (x, y);

            if (pixel.getAlpha() > 128 && pixel.getSaturation() > 0.5f)
                ++coloured;
        }

    EXPECT_GT (coloured, 40);
}

// Outside text of any shape stays within the cell's bound: it is cut to the characters a cell lays
// out, and lines, runs and marks beyond that cost nothing.
TEST (TextEngine, HostileTextStaysBounded)
{
    juce::String marks ("a"), word, directions;

    for (int i = 0; i < 10000; ++i)
        marks += juce::String::charToString (0x0301);

    for (int i = 0; i < 100000; ++i)
        word += (juce::juce_wchar) ('a' + i % 26);

    for (int i = 0; i < 5000; ++i)
        directions += juce::String::charToString (i % 2 == 0 ? 0x05d0 : 'a') + juce::String::charToString (0x202b);

    for (auto* text : { &marks, &word, &directions })
    {
        auto cut = text->substring (0, 1024);
        auto block = layOut (cut, cut);
        EXPECT_GT (block.getNumLines(), 0);
        EXPECT_LE (block.getNumLines(), 2 * 1024 + 1);
        EXPECT_TRUE (std::isfinite (block.getHeight()));

        for (auto& line : block.getLines())
            EXPECT_LE (line.width, 142.0f);
    }
}

// The demo catalogue's English text breaks where the framework's own layout broke it and its lines
// sit at the same baselines, at the opening size and at the smallest window: only the glyphs'
// outlines come another way (unhinted, through the renderer's path filling).
TEST (TextEngine, EnglishTextBreaksAndSitsWhereTheFrameworkPutIt)
{
    auto demo = juce::JSON::parse (juce::File (QUILLMOOR_TEST_DIR).getSiblingFile ("demo").getChildFile ("catalogue.json"));
    auto* plugins = demo["Plugins"].getArray();
    ASSERT_NE (plugins, nullptr);

    for (auto [scaleY, width] : { std::pair<float, float> { 1.8f, 312.0f }, std::pair<float, float> { 1.0f, 142.0f }, std::pair<float, float> { 0.5f, 67.0f } })
    {
        auto nameFont = JuceCompatibility::makeLegacyFont (15.0f * scaleY, juce::Font::plain);
        auto descriptionFont = JuceCompatibility::makeLegacyFont (12.0f * scaleY, juce::Font::plain);

        for (auto& plugin : *plugins)
        {
            auto name = plugin["Name"].toString(), description = plugin["Description"].toString();
            SCOPED_TRACE (name + " at " + juce::String (width));

            juce::AttributedString text;
            text.append (name + "\n", nameFont, juce::Colours::black);
            text.append (description, descriptionFont, juce::Colours::black);
            juce::TextLayout framework;
            framework.createLayout (text, width);

            auto block = TextEngine::getInstance().layOut ({ { name + "\n", nameFont.getHeight() }, { description, descriptionFont.getHeight() } }, width);
            ASSERT_EQ (block.getNumLines(), framework.getNumLines());

            for (int i = 0; i < block.getNumLines(); ++i)
            {
                auto& line = block.getLines()[(size_t) i];
                EXPECT_EQ (line.characters.getStart(), framework.getLine (i).stringRange.getStart());
                EXPECT_NEAR (line.baseline, framework.getLine (i).lineOrigin.y, 0.5f);
            }
        }
    }
}
