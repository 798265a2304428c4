#include "PictureReduction.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

namespace
{
    using Size = juce::Point<int>;

    /** A pixel as stored, four channels: premultiplied ARGB, or RGB with an alpha of 255. */
    struct Stored
    {
        int a, r, g, b;
        bool operator== (const Stored& o) const { return a == o.a && r == o.r && g == o.g && b == o.b; }
    };

    std::ostream& operator<< (std::ostream& out, const Stored& p)
    {
        return out << "(" << p.a << ", " << p.r << ", " << p.g << ", " << p.b << ")";
    }

    /** An image of the given format whose stored pixels are these, row by row. */
    juce::Image makeImage (juce::Image::PixelFormat format, int width, int height, const std::vector<Stored>& pixels)
    {
        juce::Image image (format, width, height, false, juce::SoftwareImageType());
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                auto& p = pixels[(size_t) (y * width + x)];

                if (format == juce::Image::ARGB)
                    *reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y)) = juce::PixelARGB ((juce::uint8) p.a, (juce::uint8) p.r, (juce::uint8) p.g, (juce::uint8) p.b);
                else
                    reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x, y))->setARGB (255, (juce::uint8) p.r, (juce::uint8) p.g, (juce::uint8) p.b);
            }
        }

        return image;
    }

    std::vector<Stored> readPixels (const juce::Image& image)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        std::vector<Stored> pixels;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                juce::PixelARGB p;

                if (image.getFormat() == juce::Image::ARGB)
                    p = *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
                else
                    p.set (*reinterpret_cast<const juce::PixelRGB*> (data.getPixelPointer (x, y)));

                pixels.push_back ({ p.getAlpha(), p.getRed(), p.getGreen(), p.getBlue() });
            }
        }

        return pixels;
    }

    /** The exact area average, worked out over the whole plane: each destination pixel covers
        [X w / dw, (X + 1) w / dw) of the source's columns (and rows alike), each source pixel
        weighed by the area of it that lies there. Rounded to nearest, halves up. */
    std::vector<Stored> averageByArea (const std::vector<Stored>& pixels, int w, int h, int dw, int dh)
    {
        // In units of 1 / (dw * dh) of a source pixel's area: a source pixel is dw wide and dh
        // high, a destination pixel w wide and h high.
        auto overlap = [] (juce::int64 a0, juce::int64 a1, juce::int64 b0, juce::int64 b1) { return juce::jmax ((juce::int64) 0, juce::jmin (a1, b1) - juce::jmax (a0, b0)); };
        std::vector<Stored> result;

        for (int Y = 0; Y < dh; ++Y)
        {
            for (int X = 0; X < dw; ++X)
            {
                juce::int64 sums[4] = {};

                for (int y = 0; y < h; ++y)
                {
                    for (int x = 0; x < w; ++x)
                    {
                        auto area = overlap ((juce::int64) x * dw, (juce::int64) (x + 1) * dw, (juce::int64) X * w, (juce::int64) (X + 1) * w)
                                    * overlap ((juce::int64) y * dh, (juce::int64) (y + 1) * dh, (juce::int64) Y * h, (juce::int64) (Y + 1) * h);
                        auto& p = pixels[(size_t) (y * w + x)];
                        sums[0] += area * p.a;
                        sums[1] += area * p.r;
                        sums[2] += area * p.g;
                        sums[3] += area * p.b;
                    }
                }

                const auto whole = (juce::int64) w * h;
                auto rounded = [whole] (juce::int64 sum) { return (int) ((2 * sum + whole) / (2 * whole)); };
                result.push_back ({ rounded (sums[0]), rounded (sums[1]), rounded (sums[2]), rounded (sums[3]) });
            }
        }

        return result;
    }
}

// Each reduced pixel is the exact average of what it covers, rounded halves up, for whole and
// fractional ratios, in both formats, and a pixel with alpha is averaged premultiplied: a
// transparent neighbour thins an edge out without darkening its colour.
TEST (PictureReduction, EachPixelIsTheExactAverageOfWhatItCovers)
{
    using F = juce::Image::PixelFormat;

    struct Case
    {
        const char* what;
        F format;
        int w, h;
        std::vector<Stored> pixels;
        int dw, dh;
        std::vector<Stored> expected;
    };

    const Stored red { 255, 255, 0, 0 }, clear { 0, 0, 0, 0 }, white { 255, 255, 255, 255 }, halfBlack { 128, 0, 0, 0 };

    const Case cases[] = {
        { "4 x 4 to 2 x 2: each the mean of its block",
          F::ARGB,
          4,
          4,
          { { 255, 10, 20, 30 }, { 255, 11, 21, 31 }, { 255, 100, 0, 0 }, { 255, 200, 0, 0 }, { 255, 12, 22, 32 }, { 255, 13, 23, 33 }, { 255, 0, 100, 0 }, { 255, 0, 201, 0 }, { 255, 0, 0, 0 }, { 255, 0, 0, 0 }, { 255, 1, 2, 3 }, { 255, 1, 2, 3 }, { 255, 0, 0, 0 }, { 255, 0, 0, 1 }, { 255, 1, 2, 3 }, { 255, 1, 2, 4 } },
          2,
          2,
          { { 255, 12, 22, 32 }, { 255, 75, 75, 0 }, { 255, 0, 0, 0 }, { 255, 1, 2, 3 } } },
        { "halves round up", F::ARGB, 4, 1, { { 255, 0, 0, 0 }, { 255, 1, 0, 1 }, { 255, 0, 1, 0 }, { 255, 0, 0, 0 } }, 2, 1, { { 255, 1, 0, 1 }, { 255, 0, 1, 0 } } },
        { "3 to 2: two thirds and one third", F::ARGB, 3, 1, { { 255, 0, 0, 0 }, { 255, 90, 30, 3 }, { 255, 255, 255, 255 } }, 2, 1, { { 255, 30, 10, 1 }, { 255, 200, 180, 171 } } },
        { "RGB stays RGB", F::RGB, 4, 2, { { 255, 0, 0, 0 }, { 255, 4, 8, 12 }, { 255, 1, 1, 1 }, { 255, 3, 3, 3 }, { 255, 8, 4, 0 }, { 255, 0, 0, 0 }, { 255, 5, 5, 5 }, { 255, 7, 7, 7 } }, 2, 1, { { 255, 3, 3, 3 }, { 255, 4, 4, 4 } } },
        { "red beside transparent: half as opaque, still pure red", F::ARGB, 2, 1, { red, clear }, 1, 1, { { 128, 128, 0, 0 } } },
        { "white beside half-transparent black", F::ARGB, 2, 1, { white, halfBlack }, 1, 1, { { 192, 128, 128, 128 } } },
        { "the same size is a copy", F::ARGB, 2, 2, { red, clear, white, halfBlack }, 2, 2, { red, clear, white, halfBlack } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto reduced = PictureReduction::reduce (makeImage (c.format, c.w, c.h, c.pixels), c.dw, c.dh);
        ASSERT_EQ (reduced.getBounds(), juce::Rectangle<int> (c.dw, c.dh));
        EXPECT_EQ (reduced.getFormat(), c.format);
        EXPECT_EQ (readPixels (reduced), c.expected);
        EXPECT_EQ (readPixels (reduced), averageByArea (c.pixels, c.w, c.h, c.dw, c.dh)) << "the table and the plane disagree";
    }

    // Unpremultiplied, the half-transparent red edge keeps its colour.
    auto edge = PictureReduction::reduce (makeImage (F::ARGB, 2, 1, { red, clear }), 1, 1).getPixelAt (0, 0);
    EXPECT_EQ (edge.getRed(), 255);
    EXPECT_EQ (edge.getGreen(), 0);
}

// Pictures of noise reduced by whole and fractional ratios, tall and wide, come out as the exact
// area average, and every pixel of a premultiplied picture stays sound (no colour above its alpha).
TEST (PictureReduction, NoiseOfAnySizeReducesToTheExactAreaAverage)
{
    std::mt19937 random (31);
    const std::pair<Size, Size> sizes[] = {
        { { 7, 5 }, { 3, 2 } },
        { { 17, 13 }, { 5, 4 } },
        { { 100, 37 }, { 33, 10 } },
        { { 64, 64 }, { 32, 32 } },
        { { 1000, 1 }, { 3, 1 } },
        { { 1, 300 }, { 1, 7 } },
        { { 61, 59 }, { 60, 1 } },
        { { 9, 9 }, { 1, 1 } },
    };

    for (auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        for (auto [from, to] : sizes)
        {
            SCOPED_TRACE (juce::String (from.x) + " x " + juce::String (from.y) + " to " + juce::String (to.x) + " x " + juce::String (to.y)
                          + (format == juce::Image::ARGB ? " ARGB" : " RGB"));
            std::vector<Stored> pixels;

            for (int i = 0; i < from.x * from.y; ++i)
            {
                const auto a = format == juce::Image::ARGB ? (int) (random() % 256) : 255;
                auto channel = [&] { return (int) (random() % (unsigned) (a + 1)); };
                const auto r = channel(), g = channel(), b = channel();
                pixels.push_back ({ a, r, g, b });
            }

            auto reduced = readPixels (PictureReduction::reduce (makeImage (format, from.x, from.y, pixels), to.x, to.y));
            EXPECT_EQ (reduced, averageByArea (pixels, from.x, from.y, to.x, to.y));
            EXPECT_TRUE (std::all_of (reduced.begin(), reduced.end(), [] (const Stored& p) { return p.r <= p.a && p.g <= p.a && p.b <= p.a; }));
        }
    }
}

// The rounding stays exact for pictures as large as are decoded (62 megapixels, one channel here,
// whose average's divisor has no exact inverse): an average of exactly a half rounds up, one a
// 62-millionth below it down.
TEST (PictureReduction, RoundingIsExactForTheLargestPictures)
{
    juce::Image picture (juce::Image::SingleChannel, 12345, 5000, false, juce::SoftwareImageType());

    auto fill = [&] (int upperHalf, int lowerHalf, int lastPixel) {
        juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < data.height; ++y)
            std::fill (data.getLinePointer (y), data.getLinePointer (y) + data.width, (juce::uint8) (y < data.height / 2 ? upperHalf : lowerHalf));

        *data.getPixelPointer (data.width - 1, data.height - 1) = (juce::uint8) lastPixel;
    };

    auto reducedLevel = [&] {
        auto reduced = PictureReduction::reduce (picture, 1, 1);
        const juce::Image::BitmapData data (reduced, juce::Image::BitmapData::readOnly);
        return (int) *data.getPixelPointer (0, 0);
    };

    const std::tuple<int, int, int, int, const char*> cases[] = {
        { 200, 200, 200, 200, "every pixel 200" },
        { 0, 1, 1, 1, "exactly a half" },
        { 0, 1, 0, 0, "a 62-millionth below a half" },
        { 0, 0, 255, 0, "one pixel of 255" },
        { 254, 255, 255, 255, "exactly 254.5" },
    };

    for (auto [upper, lower, last, expected, what] : cases)
    {
        fill (upper, lower, last);
        EXPECT_EQ (reducedLevel(), expected) << what;
    }
}

// A picture is reduced only from twice its largest drawn size on a side, and then each side larger
// than drawn comes down to it: the demo's pictures are kept as they are on the screens its window
// tests use, and a 1024 x 1024 picture on a 4K screen takes a sixth of its memory.
TEST (PictureReduction, OnlyPicturesTwiceAsLargeAsDrawnAreReduced)
{
    const auto fullHd = LargestDrawnSizes::forScreen (1920, 1080), uhd = LargestDrawnSizes::forScreen (3840, 2160);
    const auto scaled = LargestDrawnSizes::forScreen (3200, 1800);

    struct Case
    {
        const char* what;
        Size picture, largestDrawn, kept;
    };

    const Case cases[] = {
        { "the demo's plug-in picture, 1920 x 1080", { 256, 256 }, fullHd.pluginPicture, { 256, 256 } },
        { "the demo's plug-in picture, 3200 x 1800", { 256, 256 }, scaled.pluginPicture, { 256, 256 } },
        { "the demo's banner, 1920 x 1080", { 1280, 135 }, fullHd.mainBanner, { 1280, 135 } },
        { "the demo's footer, 1920 x 1080", { 1280, 90 }, fullHd.footer, { 1280, 90 } },
        { "1024 x 1024, 4K", { 1024, 1024 }, uhd.pluginPicture, { 386, 326 } },
        { "a 2560 x 800 banner, 4K", { 2560, 800 }, uhd.mainBanner, { 2560, 800 } },
        { "a 2560 x 800 banner, 1920 x 1080", { 2560, 800 }, fullHd.mainBanner, { 1922, 204 } },
        { "just under twice on both sides", { 387, 327 }, { 194, 164 }, { 387, 327 } },
        { "twice the width", { 388, 100 }, { 194, 164 }, { 194, 100 } },
        { "twice the height, the width a little larger", { 200, 328 }, { 194, 164 }, { 194, 164 } },
        { "tall and narrow", { 100, 4000 }, { 194, 164 }, { 100, 164 } },
        { "the largest picture", { 16384, 4096 }, { 194, 164 }, { 194, 164 } },
        { "no screen known", { 16384, 4096 }, { 0, 0 }, { 16384, 4096 } },
    };

    for (auto& c : cases)
        EXPECT_EQ (PictureReduction::getKeptSize (c.picture.x, c.picture.y, c.largestDrawn), c.kept) << c.what;
}

// Keeping a reduced picture charges the budget for it instead of the decoded one, which is let go
// at once, and for the reduction's work; a picture kept as decoded leaves the budget as it was, and
// so does a reduction the budget has no room or no work left for.
TEST (PictureReduction, TheBudgetIsChargedForThePictureAsItIsKept)
{
    const auto decodedBytes = PictureDecoder::getPixelBytes (400, 300), reducedBytes = PictureDecoder::getPixelBytes (100, 100);
    const auto reductionWork = (juce::int64) 400 * 300 * PictureReduction::reductionPasses;

    struct Case
    {
        const char* what;
        Size largestDrawn;
        juce::int64 roomBeside, workLeft; // the budget's bytes beside the decoded picture, and its work
        Size kept;
        juce::int64 bytesLeft, workLeftAfter;
    };

    const Case cases[] = {
        { "just room and work for the reduction", { 100, 100 }, reducedBytes, reductionWork, { 100, 100 }, decodedBytes, 0 },
        { "less than twice as large", { 201, 151 }, 1000, reductionWork, { 400, 300 }, 1000, reductionWork },
        { "no room for the reduced picture beside it", { 100, 100 }, reducedBytes - 1, reductionWork, { 400, 300 }, reducedBytes - 1, reductionWork },
        { "no work left for the reduction", { 100, 100 }, reducedBytes, reductionWork - 1, { 400, 300 }, reducedBytes, reductionWork - 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PictureDecoder::Budget budget (decodedBytes + c.roomBeside, c.workLeft);
        ASSERT_TRUE (budget.tryToTake (decodedBytes, 0));
        auto decoded = makeImage (juce::Image::ARGB, 400, 300, std::vector<Stored> (400 * 300, { 255, 1, 2, 3 }));
        const juce::Image elsewhere (decoded);

        auto kept = PictureReduction::keep (std::move (decoded), c.largestDrawn, budget);
        EXPECT_EQ (kept.getBounds(), juce::Rectangle<int> (c.kept.x, c.kept.y));
        EXPECT_EQ (kept.getPixelAt (50, 50), juce::Colour (0xff010203));
        EXPECT_EQ (budget.getRemainingBytes(), c.bytesLeft);
        EXPECT_EQ (budget.getRemainingWork(), c.workLeftAfter);
        EXPECT_EQ (kept == elsewhere, c.kept == Size (400, 300));
        EXPECT_EQ (elsewhere.getReferenceCount(), kept == elsewhere ? 2 : 1) << "the decoded picture is still held";
    }

    PictureDecoder::Budget untouched (1000);
    EXPECT_FALSE (PictureReduction::keep ({}, { 100, 100 }, untouched).isValid());
    EXPECT_EQ (untouched.getRemainingBytes(), 1000);
}
