#pragma once

#include "StorefrontSizes.h"

#include <juce_graphics/juce_graphics.h>

/** The bands of the main view, as fractions of its size. Recomputed from the current size at every
    use and never stored, so the view always lays out, paints and hit-tests the same rectangles. */
struct MainViewGeometry
{
    int width = 0, height = 0;
    int headerHeight = 0, bannerHeight = 0, gridHeight = 0;

    static MainViewGeometry forSize (int w, int h) noexcept
    {
        auto hf = (float) h;
        return { w, h, juce::roundToInt (hf * 0.075f), juce::roundToInt (hf * 0.1875f), juce::roundToInt (hf * 0.6125f) };
    }

    int getBannerTop() const noexcept { return headerHeight; }
    int getGridTop() const noexcept { return headerHeight + bannerHeight; }
    int getFooterTop() const noexcept { return headerHeight + bannerHeight + gridHeight; }
    int getFooterHeight() const noexcept { return height - getFooterTop(); }

    juce::Rectangle<int> getHeaderBand() const noexcept { return { 0, 0, width, headerHeight }; }
    juce::Rectangle<int> getBannerBand() const noexcept { return { 0, getBannerTop(), width, bannerHeight }; }
    juce::Rectangle<int> getGridBand() const noexcept { return { 0, getGridTop(), width, gridHeight }; }
    juce::Rectangle<int> getFooterBand() const noexcept { return { 0, getFooterTop(), width, getFooterHeight() }; }

    /** The logo's rectangle, unrounded: the pointer is tested against this. */
    juce::Rectangle<float> getLogoArea() const noexcept
    {
        auto wf = (float) width, hf = (float) height;
        return { 0.42f * wf, 0.0075f * hf, 0.16333333f * wf, 0.0625f * hf };
    }

    /** The rectangle the logo is drawn into: each of the logo's four values rounded on its own. */
    juce::Rectangle<int> getLogoDrawArea() const noexcept
    {
        auto area = getLogoArea();
        return { juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
                 juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()) };
    }

    /** The grid's height for a number of plug-ins in a viewport of the given height, in the grid's
        design units (StorefrontSizes) scaled to the viewport. */
    static int getGridHeightFor (int numPlugins, int viewportHeight) noexcept
    {
        using namespace StorefrontSizes;
        auto designHeight = getGridDesignHeight (getGridRows (numPlugins));
        auto height = (float) designHeight * ((float) viewportHeight / (float) gridUnitsPerViewport);
        return juce::roundToInt (juce::jmin (height, (float) maxGridHeight));
    }

    /** The grid never grows taller than this: hundreds of thousands of plug-ins would take it past
        what an int holds, and far from the origin single-precision positions lose whole pixels.
        A grid that would be taller is squeezed to this height. */
    static constexpr int maxGridHeight = 1 << 24;
};
