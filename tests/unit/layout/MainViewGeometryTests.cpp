/*
 * Checks MainViewGeometry against fixed numbers: the four bands stacked down the view, the logo's
 * rounded draw area and unrounded hit area, and the grid height for a count of plug-ins, held at
 * 2^24 pixels.
 */
#include "MainViewGeometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

using Rect = juce::Rectangle<int>;

TEST (MainViewGeometry, BandsTileTheViewWithHalvesRoundedToEven)
{
    struct Case
    {
        int w, h;
        Rect header, banner, grid, footer, logo;
    };

    // Each band starts where the one above ends, and their heights add up to the view: 54 + 135 +
    // 441 + 90 = 720, and 15 + 38 + 122 + 25 = 200.
    const Case cases[] = {
        { 1280, 720, { 0, 0, 1280, 54 }, { 0, 54, 1280, 135 }, { 0, 189, 1280, 441 }, { 0, 630, 1280, 90 }, { 538, 5, 209, 45 } },
        { 300, 200, { 0, 0, 300, 15 }, { 0, 15, 300, 38 }, { 0, 53, 300, 122 }, { 0, 175, 300, 25 }, { 126, 2, 49, 12 } },
        { 324, 216, { 0, 0, 324, 16 }, { 0, 16, 324, 40 }, { 0, 56, 324, 132 }, { 0, 188, 324, 28 }, { 136, 2, 53, 14 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        auto bands = MainViewGeometry::forSize (c.w, c.h);
        EXPECT_EQ (bands.getHeaderBand(), c.header);
        EXPECT_EQ (bands.getBannerBand(), c.banner);
        EXPECT_EQ (bands.getGridBand(), c.grid);
        EXPECT_EQ (bands.getFooterBand(), c.footer);
        // The draw area is the hit area rounded: 537.6, 5.4 and 209.07 give 538, 5 and 209.
        EXPECT_EQ (bands.getLogoDrawArea(), c.logo);
        EXPECT_EQ (bands.getFooterBand().getBottom(), c.h);
    }
}

TEST (MainViewGeometry, LogoHitAreaIsTheUnroundedRectangle)
{
    auto logo = MainViewGeometry::forSize (1280, 720).getLogoArea();
    EXPECT_FLOAT_EQ (logo.getX(), 537.6f);
    EXPECT_FLOAT_EQ (logo.getY(), 5.4f);
    EXPECT_NEAR (logo.getWidth(), 209.07f, 0.01f);
    EXPECT_FLOAT_EQ (logo.getHeight(), 45.0f);
}

TEST (MainViewGeometry, GridHeightFollowsTheNumberOfRows)
{
    // With a viewport of 441, the height is 72 plus 144 for each pair of plug-ins begun, so 1 and
    // 2 give 216 and 3 gives 360.
    const int expected[] = { 72, 216, 216, 360, 360, 504, 504, 648 };

    for (int n = 0; n < 8; ++n)
        EXPECT_EQ (MainViewGeometry::getGridHeightFor (n, 441), expected[n]) << n << " plug-ins";

    // However many plug-ins a catalogue lists, the height stays a sound int: squeezed at 2^24 pixels.
    const std::tuple<int, int, int> large[] = {
        { 10000, 441, 720072 },
        { 200000, 441, 14400072 },
        { 300000, 441, 16777216 },
        { 20000, 6125, 16777216 },
        { std::numeric_limits<int>::max(), 441, 16777216 },
        { std::numeric_limits<int>::max() - 1, 9999, 16777216 },
    };

    // 10000 plug-ins give 72 + 144 × 5000 = 720072, while 300000 would pass 2^24 and are held at
    // 16777216.
    for (auto [n, viewportHeight, height] : large)
        EXPECT_EQ (MainViewGeometry::getGridHeightFor (n, viewportHeight), height) << n << " plug-ins in " << viewportHeight;
}
