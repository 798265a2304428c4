#include "SoftwareRendererState.h"

#include <cstring>
#include <functional>

namespace
{
    /** Copies count pixels of a row, the given bytes of each, between layouts of other strides. */
    template <size_t bytes>
    void copyEachPixel (juce::uint8* target, int targetStride, const juce::uint8* source, int sourceStride, int count) noexcept
    {
        for (int x = 0; x < count; ++x, target += targetStride, source += sourceStride)
            std::memcpy (target, source, bytes);
    }
}

void SoftwareRendererState::copyPixels (const juce::Image& pixels, juce::Point<int> at, const juce::Image& destination,
                                        const juce::RectangleList<int>& clip)
{
    auto area = pixels.getBounds() + at;
    juce::Image::BitmapData from (pixels, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (destination, juce::Image::BitmapData::readWrite);

    // Images of one format can lay their pixels out apart: a window's image on Windows keeps RGB
    // pixels 4 bytes apart, the framework's own images 3. The renderer writes the same bytes of each
    // pixel either way, and leaves the rest alone.
    const auto bytesPerPixel = (size_t) juce::jmin (from.pixelStride, to.pixelStride);

    for (auto& rectangle : clip)
    {
        auto part = rectangle.getIntersection (area).getIntersection (destination.getBounds());

        for (int y = part.getY(); y < part.getBottom(); ++y)
        {
            auto* target = to.getPixelPointer (part.getX(), y);
            auto* source = from.getPixelPointer (part.getX() - at.x, y - at.y);

            if (from.pixelStride == to.pixelStride)
            {
                std::memcpy (target, source, (size_t) part.getWidth() * (size_t) from.pixelStride);
                continue;
            }

            if (bytesPerPixel == 3)
                copyEachPixel<3> (target, to.pixelStride, source, from.pixelStride, part.getWidth());
            else
                for (int x = 0; x < part.getWidth(); ++x, target += to.pixelStride, source += from.pixelStride)
                    std::memcpy (target, source, bytesPerPixel);
        }
    }
}

bool SoftwareRendererState::isSame (const juce::AffineTransform& a, const juce::AffineTransform& b) noexcept
{
    std::equal_to<float> same;
    return same (a.mat00, b.mat00) && same (a.mat01, b.mat01) && same (a.mat02, b.mat02)
           && same (a.mat10, b.mat10) && same (a.mat11, b.mat11) && same (a.mat12, b.mat12);
}

bool SoftwareRendererState::isSame (const juce::RectangleList<int>& a, const juce::RectangleList<int>& b) noexcept
{
    if (a.getNumRectangles() != b.getNumRectangles())
        return false;

    for (int i = 0; i < a.getNumRectangles(); ++i)
        if (a.getRectangle (i) != b.getRectangle (i))
            return false;

    return true;
}
