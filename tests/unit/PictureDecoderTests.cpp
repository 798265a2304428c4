#include "PictureDecoder.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    juce::MemoryBlock load (const juce::String& fixture)
    {
        juce::MemoryBlock data;
        getFixture (fixture).loadFileAsData (data);
        return data;
    }

    juce::Image decode (const juce::MemoryBlock& data)
    {
        return PictureDecoder::decode (data.getData(), data.getSize());
    }

    /** The framework's own decoder for the format, on sound data. */
    juce::Image decodeWithFramework (const juce::String& fixture, const juce::MemoryBlock& data)
    {
        juce::MemoryInputStream stream (data, false);

        if (fixture.endsWith (".png"))  return juce::PNGImageFormat().decodeImage (stream);
        if (fixture.endsWith (".jpg"))  return juce::JPEGImageFormat().decodeImage (stream);
        return juce::GIFImageFormat().decodeImage (stream);
    }

    /** A pixel as stored: premultiplied ARGB, or RGB taken as opaque. */
    juce::PixelARGB getStoredPixel (const juce::Image::BitmapData& data, int x, int y)
    {
        juce::PixelARGB pixel;

        if (data.pixelFormat == juce::Image::ARGB)
            pixel = *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
        else
            pixel.set (*reinterpret_cast<const juce::PixelRGB*> (data.getPixelPointer (x, y)));

        return pixel;
    }

    /** The largest difference between two same-sized images' stored channels. */
    int getLargestDifference (const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        int largest = 0;

        for (int y = 0; y < a.getHeight(); ++y)
        {
            for (int x = 0; x < a.getWidth(); ++x)
            {
                auto pa = getStoredPixel (da, x, y), pb = getStoredPixel (db, x, y);

                for (auto [ca, cb] : { std::pair (pa.getAlpha(), pb.getAlpha()), std::pair (pa.getRed(), pb.getRed()),
                                       std::pair (pa.getGreen(), pb.getGreen()), std::pair (pa.getBlue(), pb.getBlue()) })
                    largest = juce::jmax (largest, std::abs ((int) ca - (int) cb));
            }
        }

        return largest;
    }
}

TEST (PictureDecoder, AcceptsSizesWithinBothLimits)
{
    struct Case { juce::int64 w, h; bool accepted; };

    const Case cases[] =
    {
        { 1, 1, true }, { 16384, 4096, true }, { 8192, 8192, true }, { 4096, 16384, true },
        { 16385, 1, false }, { 1, 16385, false }, { 16384, 4097, false }, { 8193, 8192, false },
        { 60000, 60000, false }, { 65535, 65535, false }, { 0, 10, false }, { 10, 0, false }, { -1, 10, false },
    };

    for (auto& c : cases)
        EXPECT_EQ (PictureDecoder::isAcceptableSize (c.w, c.h), c.accepted) << c.w << " x " << c.h;
}

// The framework's decoders are sound on sound data: ours must give the same picture, pixel for
// pixel, in the same pixel format (alpha exactly when the file has transparency, premultiplied).
TEST (PictureDecoder, DecodesSoundPicturesAsTheFrameworkDoes)
{
    struct Case { const char* fixture; int width, height; bool hasAlpha; int tolerance; };

    // We decode JPEG with the system's libjpeg. A framework built with its own bundled copy rounds
    // its inverse DCT differently: two conforming IDCTs may differ by one level per channel. With
    // the system's copy (Debian's JUCE) the reference is the same library, and must match exactly.
   #if JUCE_INCLUDE_JPEGLIB_CODE
    const int otherJpegLibrary = 1;
   #else
    const int otherJpegLibrary = 0;
   #endif

    const Case cases[] =
    {
        { "red.png",                 40, 30, false, 0 },
        { "alpha-gradient.png",      64, 48, true,  0 },
        { "half-blue.png",            8,  8, true,  0 },
        { "palette-transparent.png", 16, 16, true,  0 },
        { "grey.png",                32, 24, false, 0 },
        { "interlaced.png",          33, 17, false, 0 },
        { "noise.png",               64, 64, false, 0 },
        // 16-bit samples: the framework drops the low byte, we round.
        { "deep.png",                20, 20, false, 1 },
        // JPEG: exact against the same libjpeg, one level against another.
        { "green.jpg",               36, 20, false, otherJpegLibrary },
        { "progressive.jpg",         64, 48, false, otherJpegLibrary },
        { "grey.jpg",                40, 40, false, otherJpegLibrary },
        { "noise.jpg",               64, 64, false, otherJpegLibrary },
        { "blue.gif",                24, 12, false, 0 },
        { "interlaced.gif",          37, 23, false, 0 },
        { "transparent.gif",         20, 20, true,  0 },
        { "noise.gif",               64, 64, false, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.fixture);
        auto data = load (c.fixture);
        ASSERT_FALSE (data.isEmpty());

        auto ours = decode (data);
        auto theirs = decodeWithFramework (c.fixture, data);

        ASSERT_TRUE (ours.isValid());
        ASSERT_TRUE (theirs.isValid());
        EXPECT_EQ (ours.getWidth(), c.width);
        EXPECT_EQ (ours.getHeight(), c.height);
        EXPECT_EQ (ours.hasAlphaChannel(), c.hasAlpha);
        EXPECT_EQ (ours.getFormat(), theirs.getFormat());
        EXPECT_LE (getLargestDifference (ours, theirs), c.tolerance);
    }
}

TEST (PictureDecoder, KnownColoursComeOutRight)
{
    auto red = decode (load ("red.png"));
    EXPECT_EQ (red.getPixelAt (20, 15), juce::Colour (0xffff0000));

    auto blue = decode (load ("blue.gif"));
    EXPECT_EQ (blue.getPixelAt (0, 11), juce::Colour (0xff0000ff));

    // Transparent corner, opaque centre.
    auto circle = decode (load ("transparent.gif"));
    EXPECT_EQ (circle.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (circle.getPixelAt (10, 10), juce::Colour (0xff00ff00));

    auto palette = decode (load ("palette-transparent.png"));
    EXPECT_EQ (palette.getPixelAt (2, 2).getAlpha(), 0);
    EXPECT_EQ (palette.getPixelAt (12, 12), juce::Colour (0xffff8000));

    // Half-transparent pure blue: stored premultiplied (blue no more than alpha), read back whole.
    auto halfBlue = decode (load ("half-blue.png"));
    const juce::Image::BitmapData pixels (halfBlue, juce::Image::BitmapData::readOnly);
    auto stored = *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (3, 3));
    EXPECT_NEAR (stored.getAlpha(), 128, 1);
    EXPECT_NEAR (stored.getBlue(), stored.getAlpha(), 1);
    EXPECT_LE (stored.getBlue(), stored.getAlpha());
    EXPECT_EQ (stored.getRed(), 0);
    EXPECT_NEAR (halfBlue.getPixelAt (3, 3).getBlue(), 255, 2);
}

TEST (PictureDecoder, DamagedAndOutsizedPicturesGiveInvalidImages)
{
    const char* fixtures[] =
    {
        "truncated.png", "bad-crc.png", "header-only.png", "huge.png",
        "truncated.jpg", "huge.jpg", "corrupt-table.jpg", "many-scans.jpg",
        "truncated.gif", "huge.gif", "huge-frame.gif",
        "red.bmp", "four-bytes.bin", "five-bytes.bin",
    };

    for (auto* fixture : fixtures)
    {
        auto data = load (fixture);
        ASSERT_TRUE (getFixture (fixture).existsAsFile()) << fixture;
        EXPECT_FALSE (decode (data).isValid()) << fixture;
    }

    // Recognised by their first bytes, then refused by their decoder; or too short to be looked at.
    const std::string shortBodies[] =
    {
        std::string ("\x89PNG\r", 5),
        std::string ("GIF89", 5),
        std::string ("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13),   // a 1 x 1 screen and nothing more
        std::string ("\xff\xd8\xff\xe0 short JPEG", 16),               // under the 24 bytes JPEG needs
    };

    for (auto& body : shortBodies)
        EXPECT_FALSE (PictureDecoder::decode (body.data(), body.size()).isValid()) << body.size() << " bytes";

    EXPECT_FALSE (PictureDecoder::decode (nullptr, 100).isValid());
}

// Every way of cutting a picture short and every single damaged byte: the decoder must come back
// each time. A cut picture is either refused or still has its own size; a damaged one may come
// out any size within the limits (a damaged size field is just another size).
TEST (PictureDecoder, SurvivesEveryCutAndEveryDamagedByte)
{
    for (auto* fixture : { "red.png", "interlaced.png", "green.jpg", "progressive.jpg", "interlaced.gif", "transparent.gif", "noise.gif" })
    {
        SCOPED_TRACE (fixture);
        auto original = load (fixture);
        auto sound = decode (original);
        ASSERT_TRUE (sound.isValid());

        for (size_t length = 0; length < original.getSize(); ++length)
        {
            auto image = decode (juce::MemoryBlock (original.getData(), length));

            if (image.isValid())
            {
                EXPECT_EQ (image.getBounds(), sound.getBounds()) << "cut at " << length;
            }
        }

        for (size_t i = 0; i < original.getSize(); ++i)
        {
            for (juce::uint8 flip : { (juce::uint8) 0xff, (juce::uint8) 0x01, (juce::uint8) 0x80 })
            {
                auto damaged = original;
                static_cast<juce::uint8*> (damaged.getData())[i] ^= flip;
                auto image = decode (damaged);

                if (image.isValid())
                {
                    EXPECT_TRUE (PictureDecoder::isAcceptableSize (image.getWidth(), image.getHeight()))
                        << "byte " << i << " ^ " << (int) flip;
                }
            }
        }
    }
}

// Cut short anywhere inside its pixel data, a picture is refused rather than shown half grey.
TEST (PictureDecoder, PicturesCutInTheirPixelDataAreRefused)
{
    for (auto* fixture : { "noise.png", "noise.jpg", "noise.gif" })
    {
        auto original = load (fixture);

        for (auto fraction : { 0.3, 0.5, 0.8 })
        {
            juce::MemoryBlock cut (original.getData(), (size_t) ((double) original.getSize() * fraction));
            EXPECT_FALSE (decode (cut).isValid()) << fixture << " cut at " << fraction;
        }
    }
}
