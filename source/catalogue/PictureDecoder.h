#pragma once

#include <juce_graphics/juce_graphics.h>

#include <mutex>
#include <optional>
#include <utility>

/** Turns a downloaded body into a picture, surviving whatever the body holds.

    The formats are tried in the order PNG, JPEG, GIF; each recognises the data by its first bytes
    (PNG: "PNG" after one byte, JPEG: FF D8 FF in a body of at least 24 bytes, GIF: "GIF"), and the
    first that recognises it decodes it. A body of fewer than 5 bytes is not looked at.

    Damaged data (cut short, a bad checksum, a broken header, invalid compressed data) gives an
    invalid image. So does a picture whose size is out of bounds, one that would cross the budget
    it is decoded against (its memory or its work), and one whose decoding would take too long: all
    three are known from the headers, before any pixel memory is allocated, so a few hostile bytes can make a decoder neither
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
        take the machine's memory (they once took 3.1 GB). A catalogue keeps its pictures at the
        size they are drawn (PictureReduction), so this holds 500 pictures of 1024 x 1024 on a
        6K screen (6016 x 3384), where 256 of them once filled it whole. */
    constexpr juce::int64 maxBytesPerCatalogue = (juce::int64) 1024 * 1024 * 1024;

    /** Decoding work is counted in pixel passes: a picture's pixels times the passes its format
        makes over them, each pass costing at most about 6 ns a pixel here (measured on pictures of
        noise, the costliest to decode: refinement scans of a JPEG, an interlaced 16-bit PNG). */
    constexpr int jpegOutputPasses = 1; // a JPEG makes one pass a scan, and one more that turns its coefficients into pixels
    constexpr int pngPasses = 4;        // inflating, unfiltering, converting: up to 21 ns a pixel (8-bit RGBA of noise)
    constexpr int deepPngPasses = 9;    // 16-bit samples, scaled down through sRGB: up to 57 ns a pixel
    constexpr int gifPasses = 2;        // LZW and the palette: up to 12 ns a pixel
    // (A baseline JPEG of noise takes up to 10 ns a pixel: its one scan and the output pass.)

    /** The most work one picture may cost: 360 million pixel passes, about 2 s here. Every size
        of PNG with 8-bit samples passes, one with 16-bit ones up to 40 megapixels; a JPEG of up
        to four scans passes at every size, the usual ten scans up to 32 megapixels; a
        64-megapixel JPEG of 500 scans once took 24 s. */
    constexpr juce::int64 maxDecodingWork = (juce::int64) 360 * 1000 * 1000;

    /** The decoding work of all the pictures of a catalogue together: 7500 million pixel passes.
        500 plug-ins of 1024 x 1024 and four banners of 2560 x 1440 at 12 passes each, the 11 the
        most a real picture takes to decode (a progressive JPEG of libjpeg's ten scans; 16-bit PNG
        takes 9) and one to keep it at the size it is drawn (PictureReduction), come to 6470
        million, and 1000 million more are left for pictures that fail. The memory budget no
        longer stops such a catalogue first: its pictures are kept at the size they are drawn.
        At the costliest 6 ns a pass that is about 45 s here, however
        the pictures are made; real ones cost 1.3 to 4.5 ns a pass. Work is never given back, not
        even by a picture that fails after decoding: thirteen 16-bit PNGs cut short by one row once
        took 22 s while each gave its share back. 200 plug-ins of 1024 x 1024 16-bit PNG once lost
        31 pictures to 1600 million, and 500 progressive JPEGs of that size would have lost 84 to
        4800 million. */
    constexpr juce::int64 maxDecodingWorkPerCatalogue = (juce::int64) 7500 * 1000 * 1000;

    /** What a decoder steps over without making pixels of it costs work too: one pixel pass a byte
        of the chunks, extensions and marker segments the picture does not need (a PNG's text,
        profiles and unknown chunks, a GIF's comments and application data, a JPEG's APPn and COM
        segments and stray bytes), charged before they are read. Stepping over them costs up to
        about 6 ns a byte here (a GIF comment of one-byte blocks), so that a body of them, at most
        256 MiB, costs at most a picture's worth of work. */
    constexpr int passesPerSteppedOverByte = 1;

    /** What libpng may allocate while it decodes one picture (row buffers, the inflater, its own
        structures; about 1 MB at the largest width): beyond it the picture fails. No chunk is kept
        or inflated beside the image data, so a well-made picture needs far less. */
    constexpr juce::int64 pngWorkingMemory = (juce::int64) 8 * 1024 * 1024;

    /** The most scans of one JPEG, however small: each scan has a cost of its own. */
    constexpr int maxJpegScans = 500;

    /** What libjpeg may hold beside a JPEG's coefficients while it decodes (row buffers, tables,
        its own structures): its memory manager is told the coefficients' size plus this, and fails
        the picture beyond it, so that what the budget was charged is what the decoder may take. */
    constexpr juce::int64 jpegWorkingMemory = (juce::int64) 16 * 1024 * 1024;

    /** True when both sides are positive, neither exceeds maxSide and their product maxPixels. */
    bool isAcceptableSize (juce::int64 width, juce::int64 height) noexcept;

    /** Why a body gave no picture. */
    enum class Failure
    {
        none,           // decoded
        notAPicture,    // neither PNG, JPEG nor GIF (or fewer than 5 bytes)
        damaged,        // recognised, but cut short or broken
        tooLarge,       // a side or the pixel count beyond the limits above
        overBudget,     // would take the budget's remaining bytes and more
        tooMuchWork,    // more decoding work, or JPEG scans, than one picture may cost
        workBudgetSpent // more decoding work than the budget's remaining work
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

    /** What a picture of this size is charged for its pixels: bytesChargedPerPixel each. */
    juce::int64 getPixelBytes (int width, int height) noexcept;

    /** The memory and the decoding work that a group of pictures may take together (one
        catalogue's): their decoded pixels, what a decoder holds beside them, and the bodies held
        until they are decoded. Memory no longer held is given back; work never is, so that
        pictures which fail late cannot make the group's decoding last without end.
        Thread-safe: the pictures' bodies are charged as they arrive while another thread decodes. */
    class Budget
    {
    public:
        explicit Budget (juce::int64 bytes = maxBytesPerCatalogue, juce::int64 work = maxDecodingWorkPerCatalogue) noexcept
            : remainingBytes (bytes), remainingWork (work)
        {
        }

        /** Takes the bytes and the work, if both are there; otherwise takes nothing. */
        bool tryToTake (juce::int64 bytes, juce::int64 work) noexcept;

        /** As tryToTake, and says what was short: none, overBudget (the bytes) or workBudgetSpent. */
        Failure take (juce::int64 bytes, juce::int64 work) noexcept;

        /** Gives back memory taken by tryToTake that is no longer held. */
        void giveBackBytes (juce::int64 bytes) noexcept;

        juce::int64 getRemainingBytes() const noexcept;
        juce::int64 getRemainingWork() const noexcept;

    private:
        mutable std::mutex lock;
        juce::int64 remainingBytes, remainingWork; // guarded by lock

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Budget)
    };

    /** A decoded picture, or the reason there is none. */
    struct Result
    {
        juce::Image image; // invalid unless failure is none
        Failure failure = Failure::none;
        juce::int64 bytesAsked = 0, workAsked = 0; // what the picture was to be charged, once its headers told
    };

    /** Decodes a PNG, JPEG or GIF body, charging its memory (its pixels, and while it decodes a
        multi-scan JPEG's coefficients) and its decoding work to the budget. A picture that fails
        after it was charged gives the memory back and keeps the work charged. */
    Result decode (const void* data, size_t numBytes, Budget& budget);

    /** Decodes a PNG, JPEG or GIF body on its own, against a budget of its own. An invalid image on
        any failure. */
    juce::Image decode (const void* data, size_t numBytes);
}
