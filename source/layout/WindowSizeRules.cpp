/*
 * Keeps a window's client size within minimum, maximum and aspect-ratio rules, and places the
 * window with its frame inside a screen's work area. Every product runs in long long so that large
 * sizes cannot overflow int.
 */
#include "WindowSizeRules.h"
#include "StorefrontSizes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

WindowSizeRules WindowSizeRules::forStorefront() noexcept
{
    namespace S = StorefrontSizes;
    return { S::minWidth, S::minHeight, S::maxWidth, S::maxHeight, S::aspectWidth, S::aspectHeight };
}

bool WindowSizeRules::isWithinRules (int width, int height) const noexcept
{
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
        // Rounds the width up, so the height derived from it is not below the minimum. At 16:9
        // with minimum height 600, width 1000 gives height 562, raised to 600, and width becomes
        // ceil(1066.7) = 1067, capped at maxWidth.
        w = std::min (maxWidth, (int) (((long long) h * aspectWidth + aspectHeight - 1) / aspectHeight));
    }
    else if (h > maxHeight)
    {
        h = maxHeight;
        w = (int) ((long long) h * aspectWidth / aspectHeight);
    }

    return { w, h };
}

WindowSizeRules WindowSizeRules::inPhysicalPixels (double scale) const noexcept
{
    // The tiny offsets stop floating error from moving an exact product across a whole number; 800
    // at scale 1.25 stays 1000.
    auto up = [scale] (int n) { return (int) std::ceil (n * scale - 1.0e-9); };
    auto down = [scale] (int n) { return (int) std::floor (n * scale + 1.0e-9); };
    return { up (minWidth), up (minHeight), down (maxWidth), down (maxHeight), aspectWidth, aspectHeight };
}

juce::Point<int> WindowSizeRules::getSizeToFit (juce::Point<int> size, juce::Point<int> room) const noexcept
{
    // A size that is zero or negative gives the minimum.
    if (size.x <= 0 || size.y <= 0)
        return { minWidth, minHeight };

    auto w = size.x, h = size.y;

    if (w > room.x || h > room.y)
    {
        // The width the room's height allows at this ratio, then the height of that width (each
        // no more than the room, so back in an int).
        w = (int) std::min ((long long) room.x, (long long) room.y * size.x / size.y);
        // Rounds the height to nearest, via (2wy + x) / 2x. A 1600x900 size in a 1200x800 room
        // gives width min(1200, 1422) = 1200 and height 675.
        h = (int) std::min ((long long) room.y, ((long long) w * size.y * 2 + size.x) / (2LL * size.x));
    }

    // The minimum is applied last, so the result can be larger than the room.
    return { std::max (minWidth, w), std::max (minHeight, h) };
}

juce::Rectangle<int> WindowSizeRules::getBoundsInWorkArea (juce::Point<int> size, juce::Rectangle<int> workArea,
                                                           juce::BorderSize<int> frame) const noexcept
{
    auto fitted = getSizeToFit (size, { workArea.getWidth() - frame.getLeftAndRight(), workArea.getHeight() - frame.getTopAndBottom() });
    auto framed = juce::Rectangle<int> (fitted.x + frame.getLeftAndRight(), fitted.y + frame.getTopAndBottom())
                      .withCentre (workArea.getCentre());
    // Passing through getBoundsKeptInWorkArea applies its corner-first clamping when the frame
    // does not fit.
    return getBoundsKeptInWorkArea (frame.subtractedFrom (framed), workArea, frame);
}

juce::Rectangle<int> WindowSizeRules::getBoundsKeptInWorkArea (juce::Rectangle<int> bounds, juce::Rectangle<int> workArea,
                                                               juce::BorderSize<int> frame) const noexcept
{
    auto fitted = getSizeToFit ({ bounds.getWidth(), bounds.getHeight() },
                                { workArea.getWidth() - frame.getLeftAndRight(), workArea.getHeight() - frame.getTopAndBottom() });
    auto framed = frame.addedTo (bounds.withSize (fitted.x, fitted.y));

    // Right and bottom first, then left and top: where the frame is larger than the work area, its
    // top left corner, which holds the title bar, stays in it.
    auto x = std::max (workArea.getX(), std::min (framed.getX(), workArea.getRight() - framed.getWidth()));
    auto y = std::max (workArea.getY(), std::min (framed.getY(), workArea.getBottom() - framed.getHeight()));
    return frame.subtractedFrom (framed.withPosition (x, y));
}
