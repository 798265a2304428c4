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

    /** The same rules in a window system's physical pixels at a display scale: the minimum
        rounded up and the maximum rounded down, so that no physical size within them is a logical
        size outside. The ratio is the same at every scale. */
    WindowSizeRules inPhysicalPixels (double scale) const noexcept;

    /** The client area's size and position for a window of the given size in a work area (the
        screen less its panels), the window manager's frame around it: the size where the window
        fits with its frame, otherwise the largest of the same ratio that does (never below the
        minimum); centred, or where the frame does not fit at all, with its top left corner, the
        title bar and its buttons, in the work area. */
    juce::Rectangle<int> getBoundsInWorkArea (juce::Point<int> size, juce::Rectangle<int> workArea,
                                              juce::BorderSize<int> frame) const noexcept;

    /** The given bounds of the client area moved into the work area with their frame, and made
        smaller in the same ratio where they are larger than it: the window as near to where it
        was as keeps all of it, its title bar first, on the screen. */
    juce::Rectangle<int> getBoundsKeptInWorkArea (juce::Rectangle<int> bounds, juce::Rectangle<int> workArea,
                                                  juce::BorderSize<int> frame) const noexcept;

private:
    juce::Point<int> getSizeToFit (juce::Point<int> size, juce::Point<int> room) const noexcept;
};
