/*
 * Copies one image's pixels into another image at an offset, clipped row by row to a list of
 * rectangles.
 */
#include "SoftwareRendererState.h"

#include <cstring>

void SoftwareRendererState::copyPixels (const juce::Image& pixels, juce::Point<int> at, const juce::Image& destination,
                                        const juce::RectangleList<int>& clip)
{
    auto area = pixels.getBounds() + at;
    juce::Image::BitmapData from (pixels, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (destination, juce::Image::BitmapData::readWrite);

    for (auto& rectangle : clip)
    {
        // Each rectangle is cut to the placed pixels and to the destination, so no row reads or
        // writes outside either image, and an empty part copies no row.
        auto part = rectangle.getIntersection (area).getIntersection (destination.getBounds());

        for (int y = part.getY(); y < part.getBottom(); ++y)
            std::memcpy (to.getPixelPointer (part.getX(), y), from.getPixelPointer (part.getX() - at.x, y - at.y),
                         (size_t) part.getWidth() * (size_t) from.pixelStride);
    }
}
