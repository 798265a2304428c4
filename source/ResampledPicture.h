#pragma once

#include <juce_graphics/juce_graphics.h>

/** One place where a picture is drawn stretched, which keeps the picture as resampled there, in
    the pixels of the image being painted, and at every later paint with the same picture, the same
    transform and the same scale copies those pixels instead of resampling again.

    The copy holds exactly what the framework's software renderer draws: it is made by the renderer
    itself, with the very transform of the paint and into pixels that lie where the paint's pixels
    lie. The renderer works out each pixel along a row from where the row starts and ends in those
    pixels (in fixed point, from the transform's inverse), so a copy made in any other place can
    differ by a level here and there. Where the copy cannot be made or drawn back exactly (another
    renderer, a scale that is no power of two, a picture whose edges fall between pixels) the
    picture is resampled at every paint as before. */
class ResampledPicture
{
public:
    ResampledPicture() = default;

    /** Draws the picture as juce::Graphics::drawImageTransformed (picture, transform) would. */
    void draw (juce::Graphics&, const juce::Image& picture, const juce::AffineTransform& transform);

    /** Draws the whole picture stretched to the area, as juce::Graphics::drawImage with integer
        rectangles does (nothing when the area lies outside the clip). */
    void drawWhole (juce::Graphics&, const juce::Image& picture, juce::Rectangle<int> area);

    /** Drops the copy. */
    void reset();

    /** Bytes held by the copy. */
    size_t getBytesHeld() const noexcept;

    /** Off: every draw resamples, as the framework would; the copy is dropped. */
    void setKeepsCopy (bool shouldKeep);

private:
    bool keepsCopy = true;
    juce::Image source, ready;
    juce::AffineTransform deviceTransform;
    juce::Rectangle<int> readyArea;
    juce::RectangleList<int> readyClip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResampledPicture)
};
