#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <utility>
#include <vector>

/** What one component's paint put down, kept in the pixels of the image being painted, and put
    down again at later paints while nothing it depends on has changed: the component's content (a
    signature its owner gives), the transform, the clip, the brush and the kind of image.

    Only for a paint that covers every pixel of its clip with opaque pixels before anything else
    (a fill with an opaque colour): then what it leaves does not depend on what was there before,
    and putting the kept pixels down is exactly what painting again would leave. The kept pixels are
    painted by the very same paint, into pixels that lie where the paint's pixels lie, under the
    same renderer state. Elsewhere (another renderer, a clip that is not made of rectangles) the
    paint runs as it is. */
class KeptPaint
{
public:
    KeptPaint() = default;

    /** Puts down the kept pixels or, when anything they depend on has changed, runs the paint:
        into pixels to be kept (intoKeptPixels true; what it draws need not be kept elsewhere too),
        or straight into the image being painted where nothing can be kept. */
    void paint (juce::Graphics&, const juce::Array<juce::int64>& contentSignature,
                const std::function<void (juce::Graphics&, bool intoKeptPixels)>& paintContent);

    void reset();
    size_t getBytesHeld() const noexcept;

private:
    juce::Array<juce::int64> signature;
    juce::AffineTransform transform;
    bool isOnlyTranslated = true;
    juce::RectangleList<int> clip;
    juce::Image::PixelFormat format = juce::Image::UnknownFormat;
    juce::Colour brush;
    int quality = -1;
    // The pixels of each of the clip's rectangles, with its place.
    std::vector<std::pair<juce::Image, juce::Point<int>>> kept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeptPaint)
};
