#pragma once

/** The storefront's sizes, each written once: the window's opening size and the rules for its
    size, and the plug-in grid's design units. The view, the window and the checker all take them
    from here. */
namespace StorefrontSizes
{
    /** The window opens at 16 : 9; the banners a maker draws are meant for the bands at this size. */
    constexpr int openingWidth = 1280;
    constexpr int openingHeight = 720;

    /** The smallest and largest the user can make the window, and the ratio kept while resizing. */
    constexpr int minWidth = 300;
    constexpr int minHeight = 200;
    constexpr int maxWidth = 9999;
    constexpr int maxHeight = 9999;
    constexpr int aspectWidth = 3;
    constexpr int aspectHeight = 2;

    /** The grid's design units: 600 wide, two cells to a row, 80 to a row and 40 for the margins
        above and below; the grid is scaled so that 245 units fill the viewport's height. */
    constexpr int gridDesignWidth = 600;
    constexpr int gridUnitsPerRow = 80;
    constexpr int gridMarginUnits = 40;
    constexpr int gridUnitsPerViewport = 245;

    /** The number of rows that numPlugins cells fill, two to a row. */
    constexpr long long getGridRows (long long numPlugins) noexcept { return numPlugins / 2 + numPlugins % 2; }

    /** The grid's height in design units for a number of rows. */
    constexpr long long getGridDesignHeight (long long rows) noexcept { return rows * gridUnitsPerRow + gridMarginUnits; }
}
