#pragma once

#include <juce_graphics/juce_graphics.h>

/** One place where a picture is drawn, which keeps the picture as the renderer drew it there, in
    the pixels of the image being painted, and at later paints with the same picture, transform,
    clip and kind of image puts those pixels down again instead of resampling.

    The copy holds exactly what the framework's software renderer draws: it is made by the renderer
    itself, with the very transform and clip of the paint and into pixels that lie where the paint's
    pixels lie. The renderer works out each pixel of a row from where the row's run starts and ends
    in those pixels (in fixed point, from the transform's inverse), and pulls a picture's right edge
    in by 1/256 of a pixel where it meets the right edge of the clip's bounds; so a copy made in any
    other place, or under another clip, can differ by a level here and there. Where the copy cannot
    be made or put back exactly (another renderer, a scale that is no power of two, a picture whose
    edges fall between pixels, a translucent brush) the picture is resampled at every paint as the
    framework does.

    Opaque pixels are put down by copying them: the renderer would blend them with the same result
    (an opaque pixel replaces what lies under it), at several times the cost. So is a wholly opaque
    picture drawn at its own size, straight from the picture. */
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

    // What the copy was made from and for.
    juce::Image source;
    bool sourceIsOpaque = false;
    juce::AffineTransform deviceTransform;
    juce::RectangleList<int> clip;
    juce::Image::PixelFormat format = juce::Image::UnknownFormat;

    // The copy: its opaque part, in the painted image's own format, and the rest (the translucent
    // columns on the right, or all of it), each with its place in the painted image's pixels.
    juce::Image opaquePart, translucentPart;
    juce::Point<int> opaqueAt, translucentAt;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResampledPicture)
};
