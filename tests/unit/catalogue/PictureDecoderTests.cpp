#include "CatalogueLoader.h"
#include "PictureDecoder.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <set>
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

        if (fixture.endsWith (".png")) return juce::PNGImageFormat().decodeImage (stream);
        if (fixture.endsWith (".jpg")) return juce::JPEGImageFormat().decodeImage (stream);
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
    struct Case
    {
        juce::int64 w, h;
        bool accepted;
    };

    const Case cases[] = {
        { 1, 1, true },
        { 16384, 4096, true },
        { 8192, 8192, true },
        { 4096, 16384, true },
        { 16385, 1, false },
        { 1, 16385, false },
        { 16384, 4097, false },
        { 8193, 8192, false },
        { 60000, 60000, false },
        { 65535, 65535, false },
        { 0, 10, false },
        { 10, 0, false },
        { -1, 10, false },
    };

    for (auto& c : cases)
        EXPECT_EQ (PictureDecoder::isAcceptableSize (c.w, c.h), c.accepted) << c.w << " x " << c.h;
}

// The framework's decoders are sound on sound data: ours must give the same picture, pixel for
// pixel, in the same pixel format (alpha exactly when the file has transparency, premultiplied).
TEST (PictureDecoder, DecodesSoundPicturesAsTheFrameworkDoes)
{
    struct Case
    {
        const char* fixture;
        int width, height;
        bool hasAlpha;
        int tolerance;
    };

    // We decode JPEG with the system's libjpeg. A framework built with its own bundled copy rounds
    // its inverse DCT differently: two conforming IDCTs may differ by one level per channel. With
    // the system's copy (Debian's JUCE) the reference is the same library, and must match exactly.
#if JUCE_INCLUDE_JPEGLIB_CODE
    const int otherJpegLibrary = 1;
#else
    const int otherJpegLibrary = 0;
#endif

    const Case cases[] = {
        { "red.png", 40, 30, false, 0 },
        { "alpha-gradient.png", 64, 48, true, 0 },
        { "half-blue.png", 8, 8, true, 0 },
        { "palette-transparent.png", 16, 16, true, 0 },
        { "grey.png", 32, 24, false, 0 },
        { "interlaced.png", 33, 17, false, 0 },
        { "noise.png", 64, 64, false, 0 },
        // 16-bit samples: the framework drops the low byte, we round.
        { "deep.png", 20, 20, false, 1 },
        // JPEG: exact against the same libjpeg, one level against another.
        { "green.jpg", 36, 20, false, otherJpegLibrary },
        { "progressive.jpg", 64, 48, false, otherJpegLibrary },
        { "grey.jpg", 40, 40, false, otherJpegLibrary },
        { "noise.jpg", 64, 64, false, otherJpegLibrary },
        { "blue.gif", 24, 12, false, 0 },
        { "interlaced.gif", 37, 23, false, 0 },
        { "transparent.gif", 20, 20, true, 0 },
        { "two-frames.gif", 20, 20, false, 0 },
        { "noise.gif", 64, 64, false, 0 },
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

    // Lossy: within a few steps of pure green.
    auto green = decode (load ("green.jpg")).getPixelAt (18, 10);
    EXPECT_LE (green.getRed(), 4);
    EXPECT_GE (green.getGreen(), 251);
    EXPECT_LE (green.getBlue(), 4);

    // The first of two frames.
    EXPECT_EQ (decode (load ("two-frames.gif")).getPixelAt (19, 19), juce::Colour (0xffff0000));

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

// Each picture the decoder refuses, with the reason it gives.
TEST (PictureDecoder, RefusedPicturesSayWhy)
{
    using F = PictureDecoder::Failure;

    const std::pair<const char*, F> cases[] = {
        { "truncated.png", F::damaged },
        { "bad-crc.png", F::damaged },
        { "header-only.png", F::damaged },
        { "truncated.jpg", F::damaged },
        { "corrupt-table.jpg", F::damaged },
        { "truncated.gif", F::damaged },
        { "huge.png", F::tooLarge }, // 60000 x 60000
        { "huge.jpg", F::tooLarge },
        { "huge.gif", F::tooLarge },               // 65535 x 65535, screen and picture
        { "huge-frame.gif", F::tooLarge },         // a small screen, a 65535 x 65535 picture
        { "many-scans.jpg", F::tooMuchWork },      // 64 x 48, 606 scans: too many scans
        { "big-500-scans.jpg", F::tooMuchWork },   // 16000 x 4096, 500 scans: once 24 s
        { "big-progressive.jpg", F::tooMuchWork }, // 16000 x 4096, 10 scans: too many pixels for 10
        { "big-16-bit-cut.png", F::tooMuchWork },  // 16384 x 4096 at 16 bits, its last row missing: once 1.7 s each
        { "red.bmp", F::notAPicture },
        { "four-bytes.bin", F::notAPicture },
        { "five-bytes.bin", F::notAPicture },
    };

    for (auto& [fixture, failure] : cases)
    {
        SCOPED_TRACE (fixture);
        ASSERT_TRUE (getFixture (fixture).existsAsFile());
        auto data = load (fixture);
        PictureDecoder::Budget budget;
        auto result = PictureDecoder::decode (data.getData(), data.getSize(), budget);
        EXPECT_FALSE (result.image.isValid());
        EXPECT_EQ (result.failure, failure) << PictureDecoder::describe (result.failure);
        EXPECT_EQ (budget.getRemainingBytes(), 1024 * 1024 * 1024) << "what a refused picture took is given back";
    }

    // Cut short inside the pixel data, at other places than the truncated fixtures' half: refused
    // rather than shown half grey.
    for (auto* fixture : { "noise.png", "noise.jpg", "noise.gif" })
    {
        auto original = load (fixture);

        for (auto fraction : { 0.3, 0.8 })
        {
            juce::MemoryBlock cut (original.getData(), (size_t) ((double) original.getSize() * fraction));
            PictureDecoder::Budget budget;
            EXPECT_EQ (PictureDecoder::decode (cut.getData(), cut.getSize(), budget).failure, F::damaged)
                << fixture << " cut at " << fraction;
        }
    }

    // Recognised by their first bytes, then refused by their decoder; or too short to be looked at.
    const std::pair<std::string, F> shortBodies[] = {
        { std::string ("\x89PNG\r", 5), F::damaged },
        { std::string ("GIF89", 5), F::damaged },
        { std::string ("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13), F::damaged }, // a 1 x 1 screen and nothing more
        { std::string ("\xff\xd8\xff\xe0 short JPEG", 16), F::notAPicture },    // under the 24 bytes JPEG needs
        { std::string ("\x89PN", 4), F::notAPicture },
    };

    for (auto& [body, failure] : shortBodies)
    {
        PictureDecoder::Budget budget;
        EXPECT_EQ (PictureDecoder::decode (body.data(), body.size(), budget).failure, failure) << body.size() << " bytes";
    }

    PictureDecoder::Budget budget;
    EXPECT_EQ (PictureDecoder::decode (nullptr, 100, budget).failure, F::notAPicture);

    // A report tells the reasons apart.
    std::set<std::string> wordings;

    for (auto f : { F::none, F::notAPicture, F::damaged, F::tooLarge, F::overBudget, F::tooMuchWork, F::workBudgetSpent })
        wordings.insert (PictureDecoder::describe (f));

    EXPECT_EQ (wordings.size(), 7u);
}

// The budget is charged from the header, before any pixel exists: four bytes a pixel, so a picture
// fits exactly or is refused, and one that then fails to decode gives its share back.
TEST (PictureDecoder, PicturesAreChargedToTheirBudgetAndRefusedBeyondIt)
{
    using F = PictureDecoder::Failure;
    auto red = load ("red.png"); // 40 x 30: 4800 bytes

    PictureDecoder::Budget exact (4800);
    EXPECT_EQ (PictureDecoder::decode (red.getData(), red.getSize(), exact).failure, F::none);
    EXPECT_EQ (exact.getRemainingBytes(), 0);
    EXPECT_EQ (PictureDecoder::decode (red.getData(), red.getSize(), exact).failure, F::overBudget);

    // Refused before decoding, whatever the format: a GIF's and a JPEG's headers tell the size too.
    for (auto* fixture : { "red.png", "blue.gif", "green.jpg" })
    {
        auto data = load (fixture);
        PictureDecoder::Budget small (100);
        EXPECT_EQ (PictureDecoder::decode (data.getData(), data.getSize(), small).failure, F::overBudget) << fixture;
        EXPECT_EQ (small.getRemainingBytes(), 100);
    }

    // The largest picture, 256 MiB as ARGB: four fit in the catalogue's budget, a fifth does not.
    PictureDecoder::Budget catalogue;

    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (catalogue.tryToTake (PictureDecoder::getPixelBytes (16384, 4096), 0)) << i;

    EXPECT_FALSE (catalogue.tryToTake (PictureDecoder::getPixelBytes (16384, 4096), 0));
    EXPECT_EQ (catalogue.getRemainingBytes(), 0);

    // A progressive JPEG holds its coefficients, 128 bytes an 8 x 8 block of each component, while
    // its scans are read: charged with its pixels, given back once it is decoded. At 4:4:4 that is
    // six bytes a pixel beside the four of the picture.
    auto progressive = load ("progressive-4-scans-444.jpg"); // 64 x 48: 12288 bytes of pixels, 18432 of coefficients
    PictureDecoder::Budget tooSmall (12288 + 18432 - 1), exactly (12288 + 18432);
    EXPECT_EQ (PictureDecoder::decode (progressive.getData(), progressive.getSize(), tooSmall).failure, F::overBudget);
    EXPECT_EQ (tooSmall.getRemainingBytes(), 12288 + 18432 - 1);
    EXPECT_EQ (PictureDecoder::decode (progressive.getData(), progressive.getSize(), exactly).failure, F::none);
    EXPECT_EQ (exactly.getRemainingBytes(), 18432);

    // At the largest size 640 MiB: once 604 MB of peak memory against 256 MiB charged. Two fit in
    // the catalogue's budget one after the other, not three (bench/ measures the peak).
    auto big4Scans = load ("big-4-scans-444.jpg");
    PictureDecoder::Budget lessThanOne (640 * 1024 * 1024 - 1);
    EXPECT_EQ (PictureDecoder::decode (big4Scans.getData(), big4Scans.getSize(), lessThanOne).failure, F::overBudget);

    // And decoded: within a budget of its size exactly, then refused by what is left.
    auto big = load ("big-16384x4096.png");
    PictureDecoder::Budget budget (256 * 1024 * 1024);
    auto result = PictureDecoder::decode (big.getData(), big.getSize(), budget);
    ASSERT_EQ (result.failure, F::none);
    EXPECT_EQ (result.image.getBounds(), juce::Rectangle<int> (0, 0, 16384, 4096));
    EXPECT_EQ (result.image.getPixelAt (16383, 4095), juce::Colour (0xff336699));
    EXPECT_EQ (budget.getRemainingBytes(), 0);
    result = {};

    EXPECT_EQ (PictureDecoder::decode (big.getData(), big.getSize(), budget).failure, F::overBudget);
}

// Decoding work is charged from the headers and never given back, not even by a picture that fails
// after it was charged: however a catalogue's pictures are made, its decoding stays within the
// catalogue's work (about 45 s here), where thirteen damaged 16-bit PNGs once took 22 s each giving
// its share back.
TEST (PictureDecoder, ACataloguesDecodingWorkIsChargedOnceAndNeverGivenBack)
{
    using F = PictureDecoder::Failure;

    // 16384 x 2048 at 16 bits, cut after its first rows: 302 million pixel passes each, damaged at once.
    auto damaged = load ("big-16-bit-first-rows.png");
    const auto workEach = (juce::int64) 16384 * 2048 * PictureDecoder::deepPngPasses;
    const auto admitted = (int) (PictureDecoder::maxDecodingWorkPerCatalogue / workEach);
    ASSERT_EQ (admitted, 24);

    PictureDecoder::Budget catalogue;
    juce::Array<F> failures;

    for (int i = 0; i < admitted + 3; ++i)
        failures.add (PictureDecoder::decode (damaged.getData(), damaged.getSize(), catalogue).failure);

    for (int i = 0; i < admitted + 3; ++i)
        EXPECT_EQ (failures[i], i < admitted ? F::damaged : F::workBudgetSpent) << i;

    EXPECT_EQ (catalogue.getRemainingBytes(), PictureDecoder::maxBytesPerCatalogue) << "memory is given back";
    EXPECT_EQ (catalogue.getRemainingWork(), PictureDecoder::maxDecodingWorkPerCatalogue - admitted * workEach);

    // Sound pictures are charged their work too, and refused once it is spent, whatever their size.
    auto red = load ("red.png");
    PictureDecoder::Budget forTwo (1024 * 1024, 2 * 40 * 30 * PictureDecoder::pngPasses);

    for (auto expected : { F::none, F::none, F::workBudgetSpent })
        EXPECT_EQ (PictureDecoder::decode (red.getData(), red.getSize(), forTwo).failure, expected);

    EXPECT_EQ (forTwo.getRemainingWork(), 0);
}

// What a picture holds beside its pixels (text, profiles, Exif, comments, application data, chunks
// no one knows) is stepped over without being read, inflated or kept, and costs its bytes in work:
// a 1 x 1 PNG whose text inflated to 7.9 GB once took 7.4 GB of memory and 30 s to decode.
TEST (PictureDecoder, DataBesideThePixelsIsSteppedOverUnreadAndChargedByTheByte)
{
    using F = PictureDecoder::Failure;

    // Each picture is the plain one with the data added before its pixels.
    const std::pair<const char*, const char*> cases[] = {
        { "ancillary-chunks.png", "red.png" },      // zTXt, iTXt, iCCP inflating to 7.9 MB each; sPLT, eXIf, tEXt, unknown
        { "big-text-chunks.png", "one-pixel.png" }, // 1,000 zTXt chunks inflating to 7.9 MB each
        { "ancillary-blocks.gif", "blue.gif" },     // comment and application extensions, of one-byte blocks too
        { "ancillary-markers.jpg", "green.jpg" },   // APP0 to APP15, COM and stray bytes
    };

    for (auto& [fixture, plain] : cases)
    {
        SCOPED_TRACE (fixture);
        auto data = load (fixture), plainData = load (plain);
        ASSERT_FALSE (data.isEmpty());

        PictureDecoder::Budget budget, plainBudget;
        auto result = PictureDecoder::decode (data.getData(), data.getSize(), budget);
        auto plainResult = PictureDecoder::decode (plainData.getData(), plainData.getSize(), plainBudget);
        ASSERT_EQ (result.failure, F::none) << PictureDecoder::describe (result.failure);
        ASSERT_EQ (plainResult.failure, F::none);
        EXPECT_EQ (result.image.getBounds(), plainResult.image.getBounds());
        EXPECT_EQ (getLargestDifference (result.image, plainResult.image), 0);

        // Each added byte, and nothing else, is charged its pass, before the picture is read.
        const auto addedWork = (juce::int64) (data.getSize() - plainData.getSize()) * PictureDecoder::passesPerSteppedOverByte;
        EXPECT_EQ (plainBudget.getRemainingWork() - budget.getRemainingWork(), addedWork);

        PictureDecoder::Budget tooLittleWork (1024 * 1024, addedWork - 1);
        EXPECT_EQ (PictureDecoder::decode (data.getData(), data.getSize(), tooLittleWork).failure, F::workBudgetSpent);
        EXPECT_EQ (tooLittleWork.getRemainingWork(), addedWork - 1);
    }
}

// Every way of cutting a picture short and every single damaged byte. A cut picture is refused, or
// is the whole picture when nothing it needs was cut (a GIF's trailer, a JPEG's end marker). A
// damaged one may come out another size (a damaged size field is just another size), but within
// the limits and the budget, and charged to it exactly.
TEST (PictureDecoder, EveryCutIsRefusedOrWholeAndEveryDamagedByteStaysWithinTheBudget)
{
    constexpr juce::int64 budgetBytes = 1024 * 1024;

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
                ASSERT_EQ (image.getBounds(), sound.getBounds()) << "cut at " << length;
                EXPECT_EQ (getLargestDifference (image, sound), 0) << "cut at " << length;
            }
        }

        for (size_t i = 0; i < original.getSize(); ++i)
        {
            for (juce::uint8 flip : { (juce::uint8) 0xff, (juce::uint8) 0x01, (juce::uint8) 0x80 })
            {
                auto damaged = original;
                static_cast<juce::uint8*> (damaged.getData())[i] ^= flip;
                PictureDecoder::Budget budget (budgetBytes);
                auto result = PictureDecoder::decode (damaged.getData(), damaged.getSize(), budget);
                auto& image = result.image;

                if (image.isValid())
                {
                    EXPECT_EQ (result.failure, PictureDecoder::Failure::none);
                    EXPECT_LE (image.getWidth(), 16384);
                    EXPECT_LE (image.getHeight(), 16384);
                    EXPECT_EQ (budget.getRemainingBytes(), budgetBytes - (juce::int64) image.getWidth() * image.getHeight() * 4)
                        << "byte " << i << " ^ " << (int) flip;
                }
                else
                {
                    EXPECT_NE (result.failure, PictureDecoder::Failure::none);
                    EXPECT_EQ (budget.getRemainingBytes(), budgetBytes) << "byte " << i << " ^ " << (int) flip;
                }
            }
        }
    }
}

TEST (ImageFetch, DecodesPngSuiteFilesOrRefusesTheCorruptOnes)
{
    auto suite = juce::File (QUILLMOOR_CORPORA_DIR).getChildFile ("pngsuite/png");
    auto files = suite.findChildFiles (juce::File::findFiles, false, "*.png");
    ASSERT_GT (files.size(), 150);

    TestServer server (juce::Array<juce::File> { suite });
    ASSERT_TRUE (server.isListening()) << server.getStartupProblem();

    // PngSuite's names tell the size: sNN is NN x NN; cdf, cdh and cds are 8 x 32, 32 x 8 and 8 x 8;
    // all others are 32 x 32. Names starting with x are deliberately corrupt.
    auto expectedSize = [] (const juce::String& name) -> juce::Point<int> {
        if (name.startsWith ("s") && name.substring (1, 3).containsOnly ("0123456789"))
            return { name.substring (1, 3).getIntValue(), name.substring (1, 3).getIntValue() };

        if (name.startsWith ("cdf")) return { 8, 32 };
        if (name.startsWith ("cdh")) return { 32, 8 };
        if (name.startsWith ("cds")) return { 8, 8 };
        return { 32, 32 };
    };

    for (auto& file : files)
    {
        auto name = file.getFileName();
        auto image = CatalogueLoader::loadPicture (juce::URL (server.getUrl ("/" + name)));

        if (name.startsWith ("x"))
        {
            EXPECT_FALSE (image.isValid()) << name;
        }
        else
        {
            ASSERT_TRUE (image.isValid()) << name;
            EXPECT_EQ (juce::Point<int> (image.getWidth(), image.getHeight()), expectedSize (name)) << name;
        }
    }

    EXPECT_EQ (server.getRequests().size(), files.size());
}

// An interlaced picture is the same picture as its plain twin, whatever its depth: 16-bit ones once
// came out scrambled.
TEST (PictureDecoder, InterlacedPngSuitePicturesMatchTheirPlainTwins)
{
    auto suite = juce::File (QUILLMOOR_CORPORA_DIR).getChildFile ("pngsuite/png");
    auto interlaced = suite.findChildFiles (juce::File::findFiles, false, "basi*.png");
    ASSERT_GE (interlaced.size(), 15);

    for (auto& file : interlaced)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock data, plainData;
        ASSERT_TRUE (file.loadFileAsData (data));
        ASSERT_TRUE (suite.getChildFile (file.getFileName().replace ("basi", "basn")).loadFileAsData (plainData));

        auto image = decode (data), plain = decode (plainData);
        ASSERT_TRUE (image.isValid());
        ASSERT_TRUE (plain.isValid());
        EXPECT_EQ (getLargestDifference (image, plain), 0);
    }
}
