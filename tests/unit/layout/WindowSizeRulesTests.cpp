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

// The minimum and maximum a window manager is told are the same logical sizes at every scale,
// never a physical size that the program would then find outside the rules.
TEST (WindowSizeRules, PhysicalRulesAreTheLogicalOnesAtTheScale)
{
    struct Case
    {
        double scale;
        int minW, minH, maxW, maxH;
    };

    const Case cases[] = {
        { 1.0, 300, 200, 9999, 9999 },
        { 2.0, 600, 400, 19998, 19998 },
        { 1.5, 450, 300, 14998, 14998 },
        { 1.25, 375, 250, 12498, 12498 },
        { 1.1, 330, 220, 10998, 10998 }, // 300 x 1.1 is a hair above 330 in binary: still 330
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        auto physical = rules.inPhysicalPixels (c.scale);
        EXPECT_EQ (physical.minWidth, c.minW);
        EXPECT_EQ (physical.minHeight, c.minH);
        EXPECT_EQ (physical.maxWidth, c.maxW);
        EXPECT_EQ (physical.maxHeight, c.maxH);
        EXPECT_EQ (physical.aspectWidth * 2, physical.aspectHeight * 3);
    }
}

// Where the window opens: the size asked for where it fits in the work area with its frame,
// otherwise the largest of the same ratio that fits; centred, the title bar never off the top.
TEST (WindowSizeRules, TheOpeningBoundsFitTheWorkArea)
{
    const juce::BorderSize<int> frame { 20, 1, 4, 1 }; // top, left, bottom, right
    const juce::Point<int> opening { 1280, 720 };

    struct Case
    {
        const char* name;
        juce::Rectangle<int> workArea;
        juce::BorderSize<int> frame;
        juce::Rectangle<int> expected;
    };

    const Case cases[] = {
        { "large screen", { 0, 0, 1920, 1080 }, frame, { 320, 188, 1280, 720 } },
        { "no frame (no window manager)", { 0, 0, 1920, 1080 }, {}, { 320, 180, 1280, 720 } },
        { "exactly the size with its frame", { 0, 0, 1282, 744 }, frame, { 1, 20, 1280, 720 } },
        { "1024 x 600", { 0, 0, 1024, 600 }, frame, { 1, 21, 1022, 575 } },
        { "1024 x 600 less a panel at the top", { 0, 30, 1024, 570 }, frame, { 27, 50, 970, 546 } },
        { "a second screen to the right", { 1920, 0, 1366, 768 }, frame, { 1963, 32, 1280, 720 } },
        { "narrow and tall", { 0, 0, 800, 1280 }, frame, { 1, 424, 798, 449 } },
        { "smaller than the minimum", { 0, 0, 250, 150 }, frame, { 1, 20, 300, 200 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto bounds = rules.getBoundsInWorkArea (opening, c.workArea, c.frame);
        EXPECT_EQ (bounds, c.expected);

        // The title bar, its left and right ends, is in the work area wherever the minimum allows.
        auto framed = c.frame.addedTo (bounds);
        EXPECT_TRUE (c.workArea.contains (framed.getTopLeft()));
        if (framed.getWidth() <= c.workArea.getWidth())
        {
            EXPECT_TRUE (c.workArea.contains (framed.getTopRight() - juce::Point<int> (1, 0)));
        }
    }
}

// A window that no longer fits where it is (the display's scale changed under it) comes back
// into the work area, as near to where it was as it can, and no larger than the work area.
TEST (WindowSizeRules, BoundsAreKeptInTheWorkArea)
{
    const juce::BorderSize<int> frame { 20, 1, 4, 1 };
    const juce::Rectangle<int> screen { 0, 0, 2560, 1600 };

    struct Case
    {
        const char* name;
        juce::Rectangle<int> bounds, expected;
    };

    const Case cases[] = {
        { "inside already", { 500, 400, 1280, 720 }, { 500, 400, 1280, 720 } },
        { "past the bottom right", { 2000, 1200, 1280, 720 }, { 1279, 876, 1280, 720 } },
        { "above and left of the screen", { -300, -50, 1280, 720 }, { 1, 20, 1280, 720 } },
        { "taller than the screen", { 102, 148, 2560, 1706 }, { 102, 21, 2364, 1575 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto bounds = rules.getBoundsKeptInWorkArea (c.bounds, screen, frame);
        EXPECT_EQ (bounds, c.expected);
        EXPECT_TRUE (screen.contains (frame.addedTo (bounds)));
    }
}
