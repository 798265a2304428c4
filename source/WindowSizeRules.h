#pragma once

#include <juce_graphics/juce_graphics.h>

/** The rules for the main window's size, and the arithmetic a window system's hints and the
    program's own correction of a size both follow. */
struct WindowSizeRules
{
    int minWidth, minHeight, maxWidth, maxHeight;
    int aspectWidth, aspectHeight;

    /** The storefront's rules (StorefrontSizes). */
    static WindowSizeRules forStorefront() noexcept;

    /** True when width x height keeps the minimum, the maximum and the ratio, the ratio to within
        the rounding of a whole pixel (a window manager rounds one side down). */
    bool isWithinRules (int width, int height) const noexcept;

    /** The size within the rules nearest to width x height: the width is kept where it can be and
        the height follows it, as window managers do it. */
    juce::Point<int> getNearestSizeWithinRules (int width, int height) const noexcept;
};
