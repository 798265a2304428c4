#pragma once

#include "LargestDrawnSizes.h"
#include "PictureDecoder.h"

/** Pictures kept no larger than they are ever drawn.

    A catalogue's pictures are decoded whole, and charged whole to the budget they are decoded
    against. A picture at least twice as wide or twice as high as the largest its kind is ever
    drawn (LargestDrawnSizes) is then reduced to that size by area averaging, the picture as decoded
    is let go, and the budget gets the difference back before the next picture is decoded: what a
    catalogue holds is its pictures at the size they are drawn, and one picture being decoded.

    Below twice its largest drawn size a picture is kept as it was made: it takes at most four times
    the memory it is drawn with, and a picture made for the screen at hand is never resampled
    twice (the demo's pictures are drawn exactly as before). A picture reduced for the screens there
    were when it was decoded is drawn enlarged on a larger screen connected later.
*/
namespace PictureReduction
{
    /** How many times its largest drawn size a picture's width or height must be for it to be
        reduced. */
    constexpr int reducedFromFactor = 2;

    /** The decoding work a reduction is charged, in passes over the decoded picture's pixels (see
        PictureDecoder): it takes up to about 4 ns a pixel here (a picture reduced to about half its
        height; 1 to 2 ns reduced to a fifth), less than a pass's 6 ns. */
    constexpr int reductionPasses = 1;

    /** The size a picture of width x height is kept at where its kind is drawn at most at
        largestDrawn: its own size, unless a side is at least reducedFromFactor times the side
        drawn; then each side larger than the side drawn is brought down to it. A picture is
        stretched over its place, so each side follows its own. */
    juce::Point<int> getKeptSize (int width, int height, juce::Point<int> largestDrawn) noexcept;

    /** The picture reduced to width x height, each at most the picture's own, by area averaging:
        each pixel is the average of the part of the picture it covers, every source pixel weighed
        by its exact share of it (whole numbers throughout), rounded to the nearest level, halves
        up. Every channel alike, so a picture with alpha is averaged premultiplied, as the framework
        keeps it: a transparent pixel adds nothing to its neighbours' colour. The same pixel format. */
    juce::Image reduce (const juce::Image& picture, int width, int height);

    /** A decoded picture, charged to the budget, as a catalogue keeps it: reduced to its kept size
        when that is smaller, the budget charged for the reduced picture instead of the decoded one.
        The reduced picture and the reduction's work are charged before it is made, since for a
        moment both pictures exist; when the budget has no room for them, the picture is kept as
        decoded, which it is charged for already.
        Pass the picture in with std::move: the decoded one is let go before this returns. */
    juce::Image keep (juce::Image decoded, juce::Point<int> largestDrawn, PictureDecoder::Budget& budget);
}
