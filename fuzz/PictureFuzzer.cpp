// libFuzzer target: any bytes, as a downloaded picture body, through the picture decoder.
#include "PictureDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // A budget of 64 MiB: a damaged size may take at most that, and what it took comes back on
    // failure.
    constexpr juce::int64 budgetBytes = 64 * 1024 * 1024;
    PictureDecoder::Budget budget (budgetBytes);
    auto result = PictureDecoder::decode (data, size, budget);
    auto& image = result.image;

    if (image.isValid() != (result.failure == PictureDecoder::Failure::none))
        __builtin_trap();

    if (! image.isValid())
    {
        if (budget.getRemainingBytes() != budgetBytes)
            __builtin_trap();

        return 0;
    }

    // Whatever comes out must be within the decoder's bounds, charged to the budget, in one of the
    // two formats it makes, and every row of it must be readable (AddressSanitizer checks the reads).
    if (image.getWidth() > 16384 || image.getHeight() > 16384
        || budget.getRemainingBytes() != budgetBytes - (juce::int64) image.getWidth() * image.getHeight() * 4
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
