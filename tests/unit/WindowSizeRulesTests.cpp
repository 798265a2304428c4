#include "WindowSizeRules.h"

#include <gtest/gtest.h>

namespace
{
    const WindowSizeRules rules { 300, 200, 9999, 9999, 3, 2 };
}

// The size the program puts a window to when the window manager left it outside the rules: the
// width kept where it can be, the height following it, rounded down as window managers do, so
// that a window manager that holds the rules itself ends at the same size and nobody argues.
TEST (WindowSizeRules, SizesOutsideTheRulesGoToTheNearestWithinThem)
{
    struct Case
    {
        int w, h, expectedW, expectedH;
    };

    const Case cases[] = {
        { 200, 100, 300, 200 },       // below the minimum
        { 1000, 300, 1000, 666 },     // wider than 3:2
        { 600, 900, 600, 400 },       // taller than 3:2
        { 3000, 3000, 3000, 2000 },   // larger than any screen
        { 20000, 20000, 9999, 6666 }, // beyond the maximum
        { 301, 100, 301, 200 },       // just above the minimum width: the minimum height wins
        { 1280, 720, 1280, 853 },     // the opening size, once the user has resized
        { 900, 600, 900, 600 },       // already within
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        auto size = rules.getNearestSizeWithinRules (c.w, c.h);
        EXPECT_EQ (size.x, c.expectedW);
        EXPECT_EQ (size.y, c.expectedH);
        EXPECT_TRUE (rules.isWithinRules (size.x, size.y));
    }
}

TEST (WindowSizeRules, TheRatioHoldsToWithinAWholePixel)
{
    EXPECT_TRUE (rules.isWithinRules (1000, 666));
    EXPECT_TRUE (rules.isWithinRules (1000, 667));
    EXPECT_FALSE (rules.isWithinRules (1000, 665));
    EXPECT_FALSE (rules.isWithinRules (1000, 668));
    EXPECT_FALSE (rules.isWithinRules (1280, 720));
    EXPECT_FALSE (rules.isWithinRules (297, 198));
    EXPECT_FALSE (rules.isWithinRules (10002, 6668));
}
