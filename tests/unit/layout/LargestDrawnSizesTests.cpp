#include "LargestDrawnSizes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using Size = juce::Point<int>;

    /** The physical pixels a place of the view covers, laid out in logical pixels and drawn at a scale. */
    Size drawn (juce::Rectangle<int> logical, double scale)
    {
        return { (int) std::ceil (logical.getWidth() * scale - 1.0e-9), (int) std::ceil (logical.getHeight() * scale - 1.0e-9) };
    }

    void expectWithin (Size drawnSize, Size largest, const char* what)
    {
        EXPECT_LE (drawnSize.x, largest.x) << what;
        EXPECT_LE (drawnSize.y, largest.y) << what;
    }
}

// Every place a picture is drawn, at every size the view can take on a screen (the opening size, the
// largest within the size rules, full screen in the screen's own ratio, sizes between) and at every
// display scale, lies within the sizes for that screen; full screen at scale 1 reaches them but for
// the margin, so they are no larger than they must be.
TEST (LargestDrawnSizes, EveryPlaceAPictureIsDrawnOnAScreenLiesWithinItsSizes)
{
    const Size screens[] = { { 1920, 1080 }, { 3840, 2160 }, { 1024, 600 }, { 2560, 1600 }, { 1440, 2560 }, { 7680, 4320 }, { 3200, 1800 } };
    const double scales[] = { 1.0, 1.25, 1.5, 2.0, 3.0 };

    for (auto screen : screens)
    {
        const auto sizes = LargestDrawnSizes::forScreen (screen.x, screen.y);

        for (auto scale : scales)
        {
            SCOPED_TRACE (juce::String (screen.x) + " x " + juce::String (screen.y) + " at scale " + juce::String (scale));
            const Size room ((int) (screen.x / scale), (int) (screen.y / scale));
            const Size views[] = { room, { juce::jmin (room.x, room.y * 3 / 2), juce::jmin (room.y, room.x * 2 / 3) }, { juce::jmin (room.x, 1280), juce::jmin (room.y, 720) }, { room.x * 3 / 4, room.y * 2 / 3 }, { room.x - 1, room.y - 7 }, { 300, 200 } };

            for (auto view : views)
            {
                SCOPED_TRACE (juce::String (view.x) + " x " + juce::String (view.y));
                const auto bands = MainViewGeometry::forSize (view.x, view.y);

                for (int numPlugins : { 1, 2, 7, 500 })
                {
                    const auto grid = bands.getGridBand();
                    const auto cell = PluginCell::getLayout (numPlugins - 1, numPlugins, grid.getWidth(),
                                                             MainViewGeometry::getGridHeightFor (numPlugins, grid.getHeight()));
                    expectWithin (drawn (cell.pictureDrawArea, scale), sizes.pluginPicture, "a plug-in's picture");
                }

                expectWithin (drawn (bands.getBannerBand(), scale), sizes.mainBanner, "the banner band");
                expectWithin (drawn (bands.getFooterBand(), scale), sizes.footer, "the footer band");
            }
        }

        const auto full = MainViewGeometry::forSize (screen.x, screen.y);
        const auto margin = LargestDrawnSizes::roundingMargin;
        EXPECT_EQ (sizes.mainBanner, drawn (full.getBannerBand(), 1.0) + Size (margin, margin));
        EXPECT_EQ (sizes.footer, drawn (full.getFooterBand(), 1.0) + Size (margin, margin));
    }

    // A plug-in's picture is a tenth of the view's width and 0.15 of its height.
    EXPECT_EQ (LargestDrawnSizes::forScreen (1920, 1080).pluginPicture, Size (194, 164));
    EXPECT_EQ (LargestDrawnSizes::forScreen (3840, 2160).pluginPicture, Size (386, 326));
}
