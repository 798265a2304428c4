// libFuzzer target: any bytes, as a downloaded picture body, through the picture decoder.
#include "PictureDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto image = PictureDecoder::decode (data, size);

    if (! image.isValid())
        return 0;

    // Whatever comes out must be within the decoder's own bounds, in one of the two formats it
    // makes, and every row of it must be readable (AddressSanitizer checks the reads).
    if (! PictureDecoder::isAcceptableSize (image.getWidth(), image.getHeight())
        || (image.getFormat() != juce::Image::ARGB && image.getFormat() != juce::Image::RGB))
        __builtin_trap();

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto rowBytes = (size_t) pixels.width * (size_t) pixels.pixelStride;
    juce::uint8 sum = 0;

    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* row = pixels.getLinePointer (y);

        for (size_t i = 0; i < rowBytes; i += 64)
            sum = (juce::uint8) (sum + row[i]);

        sum = (juce::uint8) (sum + row[rowBytes - 1]);
    }

    // Keeps the reads from being optimised away.
    volatile auto keep = sum;
    (void) keep;
    return 0;
}
