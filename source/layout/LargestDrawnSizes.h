#pragma once

#include "MainViewGeometry.h"
#include "PluginCell.h"

/** The largest each kind of catalogue picture is ever drawn on a screen, in the screen's physical
    pixels: a plug-in's picture in its cell, a main banner over the banner band, a footer over the
    footer band. Each is stretched over its place, so a width and a height each.

    The view is never larger than its screen (maximised or full screen it fills it, in whatever
    ratio), and its bands and cells are fractions of its size, so the view laid out at the screen's
    physical size draws each kind at its largest. Two pixels more each way cover the rounding of a
    view laid out in logical pixels and drawn at a display scale of up to 3.

    A zero size says that nothing is known: pictures are then kept as they are decoded. */
struct LargestDrawnSizes
{
    juce::Point<int> pluginPicture, mainBanner, footer;

    static constexpr int roundingMargin = 2;

    /** The sizes on a screen of the given physical size. */
    static LargestDrawnSizes forScreen (int physicalWidth, int physicalHeight) noexcept
    {
        const auto view = MainViewGeometry::forSize (physicalWidth, physicalHeight);
        const auto grid = view.getGridBand();

        // A grid of one row: a longer grid keeps the same cells, or squeezes them.
        const auto picture = PluginCell::getLayout (0, 1, grid.getWidth(), MainViewGeometry::getGridHeightFor (1, grid.getHeight())).pictureDrawArea;

        auto withMargin = [] (juce::Rectangle<int> area) {
            return juce::Point<int> (area.getWidth() + roundingMargin, area.getHeight() + roundingMargin);
        };

        return { withMargin (picture), withMargin (view.getBannerBand()), withMargin (view.getFooterBand()) };
    }
};
