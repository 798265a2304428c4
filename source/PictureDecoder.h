#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <utility>

/** Turns a downloaded body into a picture, surviving whatever the body holds.

    The formats are tried in the order PNG, JPEG, GIF; each recognises the data by its first bytes
    (PNG: "PNG" after one byte, JPEG: FF D8 FF in a body of at least 24 bytes, GIF: "GIF"), and the
    first that recognises it decodes it. A body of fewer than 5 bytes is not looked at.

    Damaged data (cut short, a bad checksum, a broken header, invalid compressed data) gives an
    invalid image. So does a picture whose size is out of bounds, one that would cross the budget
    it is decoded against, and one whose decoding would take too long: all three are known from the
    headers, before any pixel memory is allocated, so a few hostile bytes can make a decoder neither
    allocate gigabytes nor work for minutes.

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

    /** What a budget charges for each pixel: the four bytes of ARGB, whatever format the picture is
        kept in (RGB keeps three), so that the budget is a plain upper bound. */
    constexpr juce::int64 bytesChargedPerPixel = 4;

    /** The decoded pictures of one catalogue, all together, 1 GiB: sixteen times what a catalogue
        of a hundred 1280 x 800 pictures needs, yet a dozen pictures of the largest size no longer
        take the machine's memory (they once took 3.1 GB). */
    constexpr juce::int64 maxBytesPerCatalogue = (juce::int64) 1024 * 1024 * 1024;

    /** The most work one picture may cost, counted as its pixels times its JPEG scans (each scan
        is a pass over the whole picture; PNG and GIF count one pass): 320 million. The costliest
        scans (refinements of a noisy picture) take about 6 ns a pixel here, so no picture takes
        much more than 2 s. A progressive JPEG of the usual ten scans passes up to 32 megapixels,
        one of a single scan at every size; a 64-megapixel picture of 500 scans once took 24 s. */
    constexpr juce::int64 maxDecodingWork = (juce::int64) 320 * 1000 * 1000;

    /** The most scans of one JPEG, however small: each scan has a cost of its own. */
    constexpr int maxJpegScans = 500;

    /** True when both sides are positive, neither exceeds maxSide and their product maxPixels. */
    bool isAcceptableSize (juce::int64 width, juce::int64 height) noexcept;

    /** Why a body gave no picture. */
    enum class Failure
    {
        none,        // decoded
        notAPicture, // neither PNG, JPEG nor GIF (or fewer than 5 bytes)
        damaged,     // recognised, but cut short or broken
        tooLarge,    // a side or the pixel count beyond the limits above
        overBudget,  // would take the budget's remaining bytes and more
        tooMuchWork  // more decoding work, or JPEG scans, than the limits above allow
    };

    /** The failure's short name, for test and debugging output. */
    const char* describe (Failure failure) noexcept;

    /** The formats a body can be decoded as. */
    enum class Format
    {
        none,
        png,
        jpeg,
        gif
    };

    /** The format the decoder takes the body for, by its first bytes (see above). */
    Format recogniseFormat (const void* data, size_t numBytes) noexcept;

    /** The format's name for people: "PNG", "JPEG", "GIF", or empty for none. */
    const char* getFormatName (Format) noexcept;

    /** The pixel size the body's header declares, when it holds one where the format keeps it
        (a PNG's IHDR, a GIF's screen, a JPEG's start of frame); nothing is decoded. */
    std::optional<std::pair<juce::int64, juce::int64>> readDeclaredSize (const void* data, size_t numBytes) noexcept;

    /** The decoded pixel memory that a group of pictures may take together (one catalogue's).
        Not thread-safe: one thread decodes against it. */
    class Budget
    {
    public:
        explicit Budget (juce::int64 bytes = maxBytesPerCatalogue) noexcept : remaining (bytes) {}

        /** Takes what a picture of this size is charged from the budget, if it is all there. */
        bool tryToTake (int width, int height) noexcept;

        /** Gives back what tryToTake took for a picture of this size (one that failed to decode). */
        void giveBack (int width, int height) noexcept;

        juce::int64 getRemainingBytes() const noexcept { return remaining; }

    private:
        juce::int64 remaining;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Budget)
    };

    /** A decoded picture, or the reason there is none. */
    struct Result
    {
        juce::Image image; // invalid unless failure is none
        Failure failure = Failure::none;
    };

    /** Decodes a PNG, JPEG or GIF body, charging its pixels to the budget. A picture that fails
        after its size was taken gives the size back. */
    Result decode (const void* data, size_t numBytes, Budget& budget);

    /** Decodes a PNG, JPEG or GIF body on its own, against a budget of its own. An invalid image on
        any failure. */
    juce::Image decode (const void* data, size_t numBytes);
}
