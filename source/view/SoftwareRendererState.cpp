#include "SoftwareRendererState.h"

#include <cstring>
#include <functional>

void SoftwareRendererState::copyPixels (const juce::Image& pixels, juce::Point<int> at, const juce::Image& destination,
                                        const juce::RectangleList<int>& clip)
{
    auto area = pixels.getBounds() + at;
    juce::Image::BitmapData from (pixels, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (destination, juce::Image::BitmapData::readWrite);

    for (auto& rectangle : clip)
    {
        auto part = rectangle.getIntersection (area).getIntersection (destination.getBounds());

        for (int y = part.getY(); y < part.getBottom(); ++y)
            std::memcpy (to.getPixelPointer (part.getX(), y), from.getPixelPointer (part.getX() - at.x, y - at.y),
                         (size_t) part.getWidth() * (size_t) from.pixelStride);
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
