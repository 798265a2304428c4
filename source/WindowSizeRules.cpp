/*
 * Checks a size against the minimum, maximum and ratio rules, and finds the nearest size within
 * them by deriving the height from the clamped width.
 */
#include "WindowSizeRules.h"
#include "StorefrontSizes.h"

#include <algorithm>
#include <cstdlib>

WindowSizeRules WindowSizeRules::forStorefront() noexcept
{
    namespace S = StorefrontSizes;
    return { S::minWidth, S::minHeight, S::maxWidth, S::maxHeight, S::aspectWidth, S::aspectHeight };
}

bool WindowSizeRules::isWithinRules (int width, int height) const noexcept
{
    // The products are taken in long long so they cannot overflow; a difference below aspectWidth
    // keeps the height within less than one pixel of the exact ratio.
    return width >= minWidth && width <= maxWidth
           && height >= minHeight && height <= maxHeight
           && std::abs ((long long) width * aspectHeight - (long long) height * aspectWidth) < aspectWidth;
}

juce::Point<int> WindowSizeRules::getNearestSizeWithinRules (int width, int height) const noexcept
{
    juce::ignoreUnused (height);

    auto w = juce::jlimit (minWidth, maxWidth, width);
    auto h = (int) ((long long) w * aspectHeight / aspectWidth);

    if (h < minHeight)
    {
        h = minHeight;
        // Rounding up means the width worked out from minHeight gives back at least minHeight, but
        // the width never goes past maxWidth.
        w = std::min (maxWidth, (int) (((long long) h * aspectWidth + aspectHeight - 1) / aspectHeight));
    }
    else if (h > maxHeight)
    {
        h = maxHeight;
        w = (int) ((long long) h * aspectWidth / aspectHeight);
    }

    return { w, h };
}
