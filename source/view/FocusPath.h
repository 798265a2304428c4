#pragma once

#include <juce_core/juce_core.h>

/** The keyboard's path through everything the storefront opens, in reading order: the logo, the
    main banner (when the catalogue has any), each plug-in's picture then its download icon, in the
    grid's order (row by row, left column before right), then the footer (when there is any). A
    place on the path is a number from 0, worked out from the counts alone, so a grid of any size
    costs nothing to walk. */
struct FocusPath
{
    enum class Kind
    {
        logo,
        banner,
        picture,
        icon,
        footer
    };

    /** What lies at a place: its kind and, for a picture or an icon, the plug-in's index. */
    struct Stop
    {
        Kind kind = Kind::logo;
        int plugin = -1;
    };

    bool hasBanner = false;
    int numPlugins = 0;
    bool hasFooter = false;

    int getLength() const noexcept
    {
        return 1 + (hasBanner ? 1 : 0) + numPlugins * 2 + (hasFooter ? 1 : 0);
    }

    /** The stop at a place within the path. */
    Stop getStop (int place) const noexcept
    {
        if (place <= 0)
            return { Kind::logo, -1 };

        auto inGrid = place - 1 - (hasBanner ? 1 : 0);

        if (inGrid < 0)
            return { Kind::banner, -1 };

        if (inGrid >= numPlugins * 2)
            return { Kind::footer, -1 };

        return { inGrid % 2 == 0 ? Kind::picture : Kind::icon, inGrid / 2 };
    }

    /** The place after (or before) a place, wrapping at the ends; from no place (-1), the first
        (or the last). */
    int step (int place, bool forwards) const noexcept
    {
        auto length = getLength();

        if (! juce::isPositiveAndBelow (place, length))
            return forwards ? 0 : length - 1;

        return (place + (forwards ? 1 : length - 1)) % length;
    }
};
