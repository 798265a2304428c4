#include "ResampledPicture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace
{
    /*  The software renderer's own state: the transform from the painting code's coordinates to
        the pixels of the image it paints, and the resampling quality. The renderer keeps them in
        its state stack, which only classes derived from it may name. */
    struct SoftwareRendererState : juce::LowLevelGraphicsSoftwareRenderer
    {
        static auto& get (juce::LowLevelGraphicsSoftwareRenderer& renderer)
        {
            auto stack = &SoftwareRendererState::stack;
            return *((renderer.*stack).operator->());
        }
    };

    using ClipRectangles = juce::RenderingHelpers::ClipRegions<juce::RenderingHelpers::SoftwareRendererSavedState>::RectangleListRegion;

    bool areSame (const juce::RectangleList<int>& a, const juce::RectangleList<int>& b) noexcept
    {
        if (a.getNumRectangles() != b.getNumRectangles())
            return false;

        for (int i = 0; i < a.getNumRectangles(); ++i)
            if (a.getRectangle (i) != b.getRectangle (i))
                return false;

        return true;
    }

    bool isWhole (float value) noexcept
    {
        return std::abs (value) < 1.0e7f && std::equal_to<float>() (value, std::floor (value));
    }

    bool areSame (const juce::AffineTransform& a, const juce::AffineTransform& b) noexcept
    {
        std::equal_to<float> same;
        return same (a.mat00, b.mat00) && same (a.mat01, b.mat01) && same (a.mat02, b.mat02)
               && same (a.mat10, b.mat10) && same (a.mat11, b.mat11) && same (a.mat12, b.mat12);
    }

    /** The renderer copies pixels, without resampling, where the transform is this close to a
        plain translation; nothing is gained by keeping a copy there. */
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

    /** The largest image made only to resample a picture into (only the picture's own pixels in
        it are ever touched: the rest costs address space only). */
    constexpr juce::int64 maxCanvasBytes = (juce::int64) 256 * 1024 * 1024;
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
    ready = {};
    deviceTransform = {};
    readyClip.clear();
    readyArea = {};
}

size_t ResampledPicture::getBytesHeld() const noexcept
{
    return ready.isValid() ? (size_t) ready.getWidth() * (size_t) ready.getHeight() * 4 : 0;
}

void ResampledPicture::drawWhole (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> area)
{
    if (picture.isValid() && g.clipRegionIntersects (area))
        draw (g, picture, juce::AffineTransform::scale ((float) area.getWidth() / (float) picture.getWidth(), (float) area.getHeight() / (float) picture.getHeight()).translated ((float) area.getX(), (float) area.getY()));
}

void ResampledPicture::draw (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());

    if (! keepsCopy || renderer == nullptr || ! picture.isValid() || g.isClipEmpty())
    {
        g.drawImageTransformed (picture, transform);
        return;
    }

    auto& state = SoftwareRendererState::get (*renderer);
    auto device = state.transform.getTransformWith (transform);
    auto area = getWholePixelArea (device, picture);

    // The copy goes back by a plain copy of pixels, which needs a transform that is exactly a
    // whole-pixel translation: true at scales that are powers of two.
    auto placeAt = [&] (juce::Point<int> topLeft) {
        return juce::AffineTransform::translation ((float) topLeft.x, (float) topLeft.y)
            .followedBy (state.transform.getTransform().inverted());
    };

    auto isExactCopy = [&] (juce::Point<int> topLeft) {
        return areSame (state.transform.getTransformWith (placeAt (topLeft)),
                        juce::AffineTransform::translation ((float) topLeft.x, (float) topLeft.y));
    };

    /*  The renderer draws each row of the picture in runs that the clip cuts it into, working out
        each pixel of a run from where the run starts and ends; and it pulls the picture's right edge
        in by 1/256 of a pixel where it reaches the right edge of the clip's bounds. So the copy is
        made under the very clip of the paint, and is good for paints under that clip only. */
    auto* rectangles = dynamic_cast<const ClipRectangles*> (state.clip.get());

    if (isNearlyTranslation (device) || ! area.has_value() || ! isExactCopy (area->getPosition())
        || rectangles == nullptr || rectangles->clip.getBounds().getX() < 0 || rectangles->clip.getBounds().getY() < 0)
    {
        g.drawImageTransformed (picture, transform);
        return;
    }

    const auto& clip = rectangles->clip;

    if (source.getPixelData() != picture.getPixelData() || ! areSame (deviceTransform, device) || ! areSame (readyClip, clip))
    {
        reset();

        auto bounds = clip.getBounds();
        auto target = area->getIntersection (bounds);

        if (target.isEmpty() || (juce::int64) bounds.getRight() * bounds.getBottom() * 4 > maxCanvasBytes
            || ! isExactCopy (target.getPosition()))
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
            canvasGraphics.getInternalContext().clipToRectangleList (clip);
            canvasGraphics.drawImageTransformed (picture, device);
        }

        ready = juce::Image (juce::Image::ARGB, target.getWidth(), target.getHeight(), false, juce::SoftwareImageType());
        juce::Image::BitmapData from (canvas, target.getX(), target.getY(), target.getWidth(), target.getHeight(),
                                      juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (ready, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < target.getHeight(); ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) target.getWidth() * (size_t) from.pixelStride);

        source = picture;
        deviceTransform = device;
        readyArea = target;
        readyClip = clip;
    }

    g.drawImageTransformed (ready, placeAt (readyArea.getPosition()));
}
