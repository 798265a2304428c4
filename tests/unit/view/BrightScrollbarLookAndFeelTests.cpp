/*
 * Checks that the bright scrollbar look-and-feel paints a flat track and a single-colour thumb.
 * Each case draws one bar into a fresh RGB image through a shared lambda, then checks where the
 * track and thumb colours land.
 */
#include "BrightScrollbarLookAndFeel.h"
#include "ViewTestHelpers.h"

#include <gtest/gtest.h>

using namespace ViewTestHelpers;
using Rect = juce::Rectangle<int>;

TEST (BrightScrollbar, FlatTrackAndPlainThumb)
{
    BrightScrollbarLookAndFeel lookAndFeel;
    juce::ScrollBar vertical (true), horizontal (false);
    const auto track = juce::Colour (0xffececec), thumb = juce::Colour (0xff808080);

    auto draw = [&] (juce::ScrollBar& bar, int w, int h, int start, int size, bool over, bool down) {
        juce::Image image (juce::Image::RGB, w, h, true);
        juce::Graphics g (image);
        lookAndFeel.drawScrollbar (g, bar, 0, 0, w, h, bar.isVertical(), start, size, over, down);
        return image;
    };

    // A thumb of size 0 must paint only track, so every pixel of the 8 x 200 image keeps the track
    // colour.
    auto empty = draw (vertical, 8, 200, 40, 0, false, false);
    EXPECT_TRUE (findPixelsNotOfColour (empty, empty.getBounds(), track).isEmpty());

    // Hover and press must not change the thumb. In each state it fills rows 40 to 139 across the
    // full width. The track shows above and below it, so the track colour still spans all 200
    // rows.
    for (auto [over, down] : { std::pair<bool, bool> { false, false }, { true, false }, { true, true } })
    {
        auto image = draw (vertical, 8, 200, 40, 100, over, down);
        EXPECT_EQ (findColour (image, image.getBounds(), thumb), Rect (0, 40, 8, 100));
        EXPECT_EQ (findColour (image, image.getBounds(), track).getHeight(), 200);
        EXPECT_TRUE (findPixelsNotOfColour (image, { 0, 0, 8, 40 }, track).isEmpty());
    }

    // The horizontal bar swaps the axes: start 30 and size 50 give columns 30 to 79 over all 8
    // rows.
    auto sideways = draw (horizontal, 200, 8, 30, 50, false, false);
    EXPECT_EQ (findColour (sideways, sideways.getBounds(), thumb), Rect (30, 0, 50, 8));
}
