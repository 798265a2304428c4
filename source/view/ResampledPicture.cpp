#include "ResampledPicture.h"
#include "JuceCompatibility.h"
#include "SoftwareRendererState.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace
{
    bool isWhole (float value) noexcept
    {
        return std::abs (value) < 1.0e7f && std::equal_to<float>() (value, std::floor (value));
    }

    /** The renderer puts a picture down as it stands, without resampling, where the transform is
        this close to a plain translation: there is nothing to keep then. */
    bool isNearlyTranslation (const juce::AffineTransform& t) noexcept
    {
        constexpr float tolerance = 0.002f;
        return std::abs (t.mat01) < tolerance && std::abs (t.mat10) < tolerance
               && std::abs (t.mat00 - 1.0f) < tolerance && std::abs (t.mat11 - 1.0f) < tolerance;
    }

    /** The pixels the picture covers when its corners fall on whole pixels (every pixel then wholly
        covered, as the copy needs), else nothing. */
    std::optional<juce::Rectangle<int>> getWholePixelArea (const juce::AffineTransform& device, const juce::Image& picture)
    {
        std::equal_to<float> same;

        if (! same (device.mat01, 0.0f) || ! same (device.mat10, 0.0f) || device.mat00 <= 0.0f || device.mat11 <= 0.0f)
            return {};

        float left = 0.0f, top = 0.0f;
        auto right = (float) picture.getWidth(), bottom = (float) picture.getHeight();
        device.transformPoint (left, top);
        device.transformPoint (right, bottom);

        if (! (isWhole (left) && isWhole (top) && isWhole (right) && isWhole (bottom)))
            return {};

        return juce::Rectangle<int>::leftTopRightBottom ((int) left, (int) top, (int) right, (int) bottom);
    }

    /** True when every pixel of an ARGB picture is wholly opaque. */
    bool isOpaque (const juce::Image& image)
    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < data.height; ++y)
        {
            auto* pixel = reinterpret_cast<const juce::PixelARGB*> (data.getLinePointer (y));

            for (int x = 0; x < data.width; ++x)
                if (pixel[x].getAlpha() != 0xff)
                    return false;
        }

        return true;
    }

    /** The first column, from the left, that holds a pixel that is not wholly opaque; the width
        when there is none. */
    int findFirstTranslucentColumn (const juce::Image& image)
    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        auto first = data.width;

        for (int y = 0; y < data.height; ++y)
        {
            auto* pixel = reinterpret_cast<const juce::PixelARGB*> (data.getLinePointer (y));

            for (int x = 0; x < first; ++x)
                if (pixel[x].getAlpha() != 0xff)
                    first = x;
        }

        return first;
    }

    /** Where a transform that is a whole-pixel translation puts a picture's top-left corner. */
    std::optional<juce::Point<int>> getWholePlace (const juce::AffineTransform& t) noexcept
    {
        std::equal_to<float> same;

        if (! (same (t.mat00, 1.0f) && same (t.mat11, 1.0f) && same (t.mat01, 0.0f) && same (t.mat10, 0.0f)
               && isWhole (t.mat02) && isWhole (t.mat12)))
            return {};

        return juce::Point<int> ((int) t.mat02, (int) t.mat12);
    }

}

void ResampledPicture::setKeepsCopy (bool shouldKeep)
{
    keepsCopy = shouldKeep;

    if (! keepsCopy)
        reset();
}

void ResampledPicture::reset()
{
    source = {};
    sourceIsOpaque = false;
    deviceTransform = {};
    clip.clear();
    format = juce::Image::UnknownFormat;
    opaquePart = {};
    translucentPart = {};
}

size_t ResampledPicture::getBytesHeld() const noexcept
{
    auto bytesOf = [] (const juce::Image& image) -> size_t {
        if (image.isNull())
            return 0;

        juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        return (size_t) data.lineStride * (size_t) data.height;
    };

    return bytesOf (opaquePart) + bytesOf (translucentPart);
}

void ResampledPicture::drawWhole (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> area)
{
    if (picture.isValid() && g.clipRegionIntersects (area))
        draw (g, picture, juce::AffineTransform::scale ((float) area.getWidth() / (float) picture.getWidth(), (float) area.getHeight() / (float) picture.getHeight()).translated ((float) area.getX(), (float) area.getY()));
}

void ResampledPicture::draw (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform)
{
    auto* found = keepsCopy && picture.isValid() && ! g.isClipEmpty() ? SoftwareRendererState::find (g) : nullptr;
    auto* rectangles = found != nullptr ? SoftwareRendererState::findClipRectangles (*found) : nullptr;

    // Pixels are put down as they stand only under a clip of rectangles, with an opaque brush.
    if (rectangles == nullptr || ! found->fillType.isColour() || found->fillType.colour.getAlpha() != 0xff)
    {
        g.drawImageTransformed (picture, transform);
        return;
    }

    auto& state = *found;
    auto device = state.transform.getTransformWith (transform);
    const auto& paintClip = *rectangles;
    auto paintFormat = state.image.getFormat();

    // A copy goes back by a plain copy of pixels, which needs a transform that is exactly a
    // whole-pixel translation in the painted image: true at scales that are powers of two.
    auto placeAt = [&] (juce::Point<int> topLeft) {
        return juce::AffineTransform::translation ((float) topLeft.x, (float) topLeft.y)
            .followedBy (state.transform.getTransform().inverted());
    };

    auto isExactPlace = [&] (juce::Point<int> topLeft) {
        return SoftwareRendererState::isSame (state.transform.getTransformWith (placeAt (topLeft)),
                                              juce::AffineTransform::translation ((float) topLeft.x, (float) topLeft.y));
    };

    auto putDown = [&] (const juce::Image& pixels, juce::Point<int> at, bool opaque) {
        if (opaque && pixels.getFormat() == paintFormat)
            SoftwareRendererState::copyPixels (pixels, at, state.image, paintClip);
        else
            g.drawImageTransformed (pixels, placeAt (at));
    };

    if (isNearlyTranslation (device))
    {
        // No resampling: the renderer puts the picture down as it stands, rounded to whole pixels.
        // Where that place is exact, an opaque picture of the painted image's format is copied.
        auto at = getWholePlace (device);

        if (JuceCompatibility::getPixelDataAddress (source) != JuceCompatibility::getPixelDataAddress (picture))
        {
            reset();
            source = picture;
            sourceIsOpaque = picture.getFormat() == juce::Image::RGB || (picture.getFormat() == juce::Image::ARGB && isOpaque (picture));
        }

        if (at.has_value() && sourceIsOpaque && picture.getFormat() == paintFormat)
            SoftwareRendererState::copyPixels (picture, *at, state.image, paintClip);
        else
            g.drawImageTransformed (picture, transform);

        return;
    }

    auto area = getWholePixelArea (device, picture);

    if (! area.has_value() || ! isExactPlace (area->getPosition()) || paintClip.getBounds().getX() < 0
        || paintClip.getBounds().getY() < 0)
    {
        g.drawImageTransformed (picture, transform);
        return;
    }

    if (JuceCompatibility::getPixelDataAddress (source) != JuceCompatibility::getPixelDataAddress (picture) || ! SoftwareRendererState::isSame (deviceTransform, device) || ! SoftwareRendererState::isSame (clip, paintClip)
        || format != paintFormat || (opaquePart.isNull() && translucentPart.isNull()))
    {
        reset();

        auto bounds = paintClip.getBounds();
        auto target = area->getIntersection (bounds);

        if (target.isEmpty() || (juce::int64) bounds.getRight() * bounds.getBottom() * 4 > SoftwareRendererState::maxCanvasBytes
            || ! isExactPlace (target.getPosition()))
        {
            g.drawImageTransformed (picture, transform);
            return;
        }

        // Resampled by the renderer with the paint's own transform and clip, into pixels at the
        // paint's own coordinates, over transparent black: each pixel is exactly what the renderer
        // blends at the paint. Only the picture's rows are ever touched.
        juce::Image canvas (juce::Image::ARGB, bounds.getRight(), bounds.getBottom(), false, juce::SoftwareImageType());
        canvas.clear (target);

        {
            juce::Graphics canvasGraphics (canvas);
            canvasGraphics.setImageResamplingQuality (state.interpolationQuality);
            canvasGraphics.getInternalContext().clipToRectangleList (paintClip);
            canvasGraphics.drawImageTransformed (picture, device);
        }

        auto copy = canvas.getClippedImage (target).createCopy();

        // A picture that meets the right edge of the clip's bounds has its last column pulled in by
        // the renderer, so it is translucent there however opaque the picture.
        auto opaqueWidth = findFirstTranslucentColumn (copy);

        if (opaqueWidth > 0 && isExactPlace (target.getPosition() + juce::Point<int> (opaqueWidth, 0)))
        {
            auto opaque = opaqueWidth < copy.getWidth() ? copy.getClippedImage ({ 0, 0, opaqueWidth, copy.getHeight() }).createCopy() : copy;
            opaquePart = opaque.convertedToFormat (paintFormat);
            opaqueAt = target.getPosition();

            if (opaqueWidth < copy.getWidth())
            {
                translucentPart = copy.getClippedImage ({ opaqueWidth, 0, copy.getWidth() - opaqueWidth, copy.getHeight() }).createCopy();
                translucentAt = target.getPosition() + juce::Point<int> (opaqueWidth, 0);
            }
        }
        else
        {
            translucentPart = copy;
            translucentAt = target.getPosition();
        }

        source = picture;
        deviceTransform = device;
        clip = paintClip;
        format = paintFormat;
    }

    if (opaquePart.isValid())
        putDown (opaquePart, opaqueAt, true);

    if (translucentPart.isValid())
        putDown (translucentPart, translucentAt, false);
}
