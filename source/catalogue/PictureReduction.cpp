#include "PictureReduction.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace PictureReduction
{
    namespace
    {
        /** The source pixels one destination pixel covers along a side, in units in which a source
            pixel is as long as the destination's side has pixels and a destination pixel as long
            as the source's side has pixels, so that every share is a whole number: the first and
            the last source pixel with the parts of them it covers, and the whole ones between. */
        struct Span
        {
            int first, last;
            std::uint32_t firstShare, lastShare; // lastShare counts only when last > first
        };

        /** The spans of a side of `from` pixels reduced to `to` (at most `from`): each covers
            `from` units, a whole source pixel `to` of them. */
        std::vector<Span> getSpans (int from, int to)
        {
            std::vector<Span> spans;
            spans.reserve ((size_t) to);

            for (int j = 0; j < to; ++j)
            {
                const auto start = (std::int64_t) j * from, end = start + from;
                const auto first = (int) (start / to), last = (int) ((end - 1) / to);
                spans.push_back ({ first, last,
                                   (std::uint32_t) (std::min (end, (std::int64_t) (first + 1) * to) - start),
                                   (std::uint32_t) (end - (std::int64_t) last * to) });
            }

            return spans;
        }

        /** sum / divisor rounded to the nearest whole number, halves up: floor ((2 sum + divisor) /
            (2 divisor)), by a multiplication with the inverse. It is exact for a divisor of at most
            2^26 (PictureDecoder::maxPixels): a quotient that is not whole lies at least
            1 / (2 divisor), 7.4e-9, from the next whole number, while the double arithmetic is off
            by less than 1e-13, so adding 1e-9 puts a whole quotient that came out a little low back
            on its number and moves no other across one. */
        inline std::uint8_t divideRounded (std::uint64_t sum, std::uint64_t divisor, double inverseOfTwice) noexcept
        {
            return (std::uint8_t) (std::uint32_t) ((double) (2 * sum + divisor) * inverseOfTwice + 1.0e-9);
        }

        /** The reduction for pixels of `channels` bytes each (the framework's ARGB, RGB or single
            channel). Row by row of the result: the source rows it covers are summed by column,
            then each result pixel's columns; whole rows and columns are added as they are and
            multiplied by their share once. A result pixel's sum is at most 255 times the source's
            pixels: Sum holds that (32 bits, which is quicker, up to 16 megapixels). */
        template <int channels, typename Sum>
        void reduceRows (const juce::Image::BitmapData& source, juce::Image::BitmapData& target)
        {
            const auto rows = getSpans (source.height, target.height);
            const auto columns = getSpans (source.width, target.width);
            const auto wholeRow = (std::uint32_t) target.height;
            const auto wholeColumn = (Sum) target.width;
            constexpr auto stride = (size_t) channels;
            const auto values = (size_t) source.width * stride;

            // Each at most 255 times the source's height.
            std::vector<std::uint32_t> columnSums (values), between (values);

            const auto divisor = (std::uint64_t) source.width * (std::uint64_t) source.height;
            const auto inverseOfTwice = 1.0 / (double) (2 * divisor);

            for (int y = 0; y < target.height; ++y)
            {
                const auto& span = rows[(size_t) y];
                const auto* firstLine = source.getLinePointer (span.first);

                if (span.last == span.first)
                {
                    for (size_t i = 0; i < values; ++i)
                        columnSums[i] = span.firstShare * firstLine[i];
                }
                else
                {
                    std::fill (between.begin(), between.end(), 0u);

                    for (int row = span.first + 1; row < span.last; ++row)
                    {
                        const auto* line = source.getLinePointer (row);

                        for (size_t i = 0; i < values; ++i)
                            between[i] += line[i];
                    }

                    const auto* lastLine = source.getLinePointer (span.last);

                    for (size_t i = 0; i < values; ++i)
                        columnSums[i] = span.firstShare * firstLine[i] + span.lastShare * lastLine[i] + wholeRow * between[i];
                }

                auto* out = target.getLinePointer (y);

                for (const auto& column : columns)
                {
                    const auto* first = columnSums.data() + (size_t) column.first * stride;
                    const auto* last = columnSums.data() + (size_t) column.last * stride;
                    Sum sums[stride];

                    for (int c = 0; c < channels; ++c)
                        sums[c] = (Sum) column.firstShare * first[c];

                    if (column.last > column.first)
                    {
                        Sum middle[stride] = {};

                        for (auto* p = first + stride; p < last; p += stride)
                            for (int c = 0; c < channels; ++c)
                                middle[c] += p[c];

                        for (int c = 0; c < channels; ++c)
                            sums[c] += (Sum) column.lastShare * last[c] + wholeColumn * middle[c];
                    }

                    for (int c = 0; c < channels; ++c)
                        *out++ = divideRounded (sums[c], divisor, inverseOfTwice);
                }
            }
        }
    }

    juce::Point<int> getKeptSize (int width, int height, juce::Point<int> largestDrawn) noexcept
    {
        const juce::Point<int> own (width, height);

        if (largestDrawn.x <= 0 || largestDrawn.y <= 0)
            return own;

        if ((juce::int64) width < (juce::int64) reducedFromFactor * largestDrawn.x
            && (juce::int64) height < (juce::int64) reducedFromFactor * largestDrawn.y)
            return own;

        return { juce::jmin (width, largestDrawn.x), juce::jmin (height, largestDrawn.y) };
    }

    juce::Image reduce (const juce::Image& picture, int width, int height)
    {
        jassert (0 < width && width <= picture.getWidth() && 0 < height && height <= picture.getHeight());

        // Beyond the largest picture decoded the rounding is no longer exact (divideRounded).
        if ((juce::int64) picture.getWidth() * picture.getHeight() > PictureDecoder::maxPixels)
            return {};

        juce::Image reduced (picture.getFormat(), width, height, false);
        const juce::Image::BitmapData source (picture, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData target (reduced, juce::Image::BitmapData::writeOnly);
        jassert (source.pixelStride == target.pixelStride);

        const auto isSmall = (std::uint64_t) source.width * (std::uint64_t) source.height * 255 <= std::numeric_limits<std::uint32_t>::max();

        switch (source.pixelStride)
        {
            case 4: isSmall ? reduceRows<4, std::uint32_t> (source, target) : reduceRows<4, std::uint64_t> (source, target); break;
            case 3: isSmall ? reduceRows<3, std::uint32_t> (source, target) : reduceRows<3, std::uint64_t> (source, target); break;
            case 1: isSmall ? reduceRows<1, std::uint32_t> (source, target) : reduceRows<1, std::uint64_t> (source, target); break;
            default: jassertfalse; return {};
        }

        return reduced;
    }

    juce::Image keep (juce::Image decoded, juce::Point<int> largestDrawn, PictureDecoder::Budget& budget)
    {
        if (! decoded.isValid())
            return decoded;

        const auto width = decoded.getWidth(), height = decoded.getHeight();
        const auto size = getKeptSize (width, height, largestDrawn);

        if (size == juce::Point<int> (width, height)
            || ! budget.tryToTake (PictureDecoder::getPixelBytes (size.x, size.y), (juce::int64) width * height * reductionPasses))
            return decoded;

        auto reduced = reduce (decoded, size.x, size.y);

        if (! reduced.isValid())
        {
            budget.giveBackBytes (PictureDecoder::getPixelBytes (size.x, size.y));
            return decoded;
        }

        decoded = {};
        budget.giveBackBytes (PictureDecoder::getPixelBytes (width, height));
        return reduced;
    }
}
