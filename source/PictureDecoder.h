#pragma once

#include <juce_graphics/juce_graphics.h>

/** Turns a downloaded body into a picture, surviving whatever the body holds.

    The formats are tried in the order PNG, JPEG, GIF; each recognises the data by its first bytes
    (PNG: "PNG" after one byte, JPEG: FF D8 FF in a body of at least 24 bytes, GIF: "GIF"), and the
    first that recognises it decodes it. A body of fewer than 5 bytes is not looked at.

    Damaged data (cut short, a bad checksum, a broken header, invalid compressed data) gives an
    invalid image. So does a picture whose declared size is out of bounds: the size is read from
    the header before any pixel memory is allocated, so a few hostile bytes cannot make a decoder
    allocate gigabytes.

    Every decoder here is local to the call: nothing static, nothing shared between threads.
*/
namespace PictureDecoder
{
    /** The longest side accepted, in pixels. */
    constexpr int maxSide = 16384;

    /** The most pixels accepted in one picture: 64 megapixels, 256 MB as ARGB (a decode briefly
        needs about twice that). Four times a full 8K frame and more than any banner needs, yet
        small enough that a handful of hostile pictures cannot exhaust a desktop's memory. */
    constexpr juce::int64 maxPixels = (juce::int64) 64 * 1024 * 1024;

    /** True when both sides are positive, neither exceeds maxSide and their product maxPixels. */
    bool isAcceptableSize (juce::int64 width, juce::int64 height) noexcept;

    /** Decodes a PNG, JPEG or GIF body. An invalid image for anything else. */
    juce::Image decode (const void* data, size_t numBytes);
}
