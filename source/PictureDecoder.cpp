#include "PictureDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#include <png.h>
#include <jpeglib.h>
#include <jerror.h>

namespace PictureDecoder
{
using juce::uint8;

bool isAcceptableSize (juce::int64 width, juce::int64 height) noexcept
{
    return width > 0 && height > 0
        && width <= maxSide && height <= maxSide
        && width * height <= maxPixels;
}

namespace
{
    //==============================================================================
    /*  PNG, through libpng's simplified API: it catches libpng's errors inside libpng itself, so a
        damaged file comes back as a failed call instead of a jump through our frames.
    */
    /** libpng's 8-bit format whose bytes lie in memory as the framework's pixel type keeps them. */
    template <typename Pixel>
    constexpr png_uint_32 pngFormatOf() noexcept
    {
        if constexpr (std::is_same_v<Pixel, juce::PixelARGB>)
        {
            using P = juce::PixelARGB;
            return P::indexA == 0 ? (P::indexR == 1 ? PNG_FORMAT_ARGB : PNG_FORMAT_ABGR)
                                  : (P::indexR == 0 ? PNG_FORMAT_RGBA : PNG_FORMAT_BGRA);
        }
        else
        {
            return juce::PixelRGB::indexR == 0 ? PNG_FORMAT_RGB : PNG_FORMAT_BGR;
        }
    }

    juce::Image decodePng (const uint8* bytes, size_t numBytes)
    {
        png_image png;
        std::memset (&png, 0, sizeof (png));
        png.version = PNG_IMAGE_VERSION;

        // On failure libpng has already released what it allocated.
        if (png_image_begin_read_from_memory (&png, bytes, numBytes) == 0)
            return {};

        struct ReleaseOnReturn
        {
            png_image& image;
            ~ReleaseOnReturn() { png_image_free (&image); }
        } release { png };

        if (! isAcceptableSize (png.width, png.height))
            return {};

        // An alpha channel or a transparent colour (tRNS) both make an image with alpha.
        const auto hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
        png.format = hasAlpha ? pngFormatOf<juce::PixelARGB>() : pngFormatOf<juce::PixelRGB>();

        // 16-bit samples without a gamma chunk are taken as sRGB, as 8-bit ones are, and scaled.
        png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;

        // libpng writes the rows straight into the picture, in the framework's byte order: no
        // second copy of the pixels and no pass over them beyond premultiplying the alpha.
        juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) png.width, (int) png.height, false);

        {
            juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

            if (png_image_finish_read (&png, nullptr, data.data, (png_int_32) data.lineStride, nullptr) == 0)
                return {};

            if (hasAlpha)
                for (int y = 0; y < data.height; ++y)
                {
                    auto* pixels = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));

                    for (int x = 0; x < data.width; ++x)
                        pixels[x].premultiply();
                }
        }

        return image;
    }

    //==============================================================================
    /*  JPEG, through libjpeg with an error manager that leaves by longjmp, as libjpeg requires of
        error_exit. A jump may only cross frames without destructors, so the two functions that set
        the jump point own no C++ objects; everything they change lives in the caller's JpegReader.
    */
    struct JpegErrorManager
    {
        jpeg_error_mgr base;   // first, so that libjpeg's pointer to it leads back here
        std::jmp_buf jumpBuffer;
    };

    [[noreturn]] void leaveJpegDecoder (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<JpegErrorManager*> (info->err)->jumpBuffer, 1);
    }

    /** A progressive JPEG may hold any number of scans, each a pass over the whole picture: a small
        file of thousands of tiny scans would keep the decoder busy for minutes. Real files have
        about ten; this is the bound libjpeg-turbo's own tools use. */
    constexpr int maxJpegScans = 500;

    void onJpegProgress (j_common_ptr info)
    {
        if (info->is_decompressor
             && reinterpret_cast<j_decompress_ptr> (info)->input_scan_number > maxJpegScans)
            leaveJpegDecoder (info);
    }

    void onJpegMessage (j_common_ptr info, int level)
    {
        // A body that ends early would be finished with grey; treat it as the damage it is. Other
        // warnings (stray bytes between markers and the like) are tolerated, as viewers do.
        if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
            leaveJpegDecoder (info);
    }

    void ignoreJpegOutput (j_common_ptr) {}

    // Rows come out in the framework's byte order where libjpeg can write it (libjpeg-turbo's
    // extended colour spaces); otherwise red and blue are swapped in each row afterwards.
    constexpr bool frameworkKeepsRgb = juce::PixelRGB::indexR == 0;
   #ifdef JCS_EXTENSIONS
    constexpr J_COLOR_SPACE jpegColourSpace = frameworkKeepsRgb ? JCS_RGB : JCS_EXT_BGR;
    constexpr bool jpegWritesFrameworkOrder = true;
   #else
    constexpr J_COLOR_SPACE jpegColourSpace = JCS_RGB;
    constexpr bool jpegWritesFrameworkOrder = frameworkKeepsRgb;
   #endif

    struct JpegReader
    {
        JpegReader()
        {
            std::memset (&info, 0, sizeof (info));
            std::memset (&errors, 0, sizeof (errors));
            std::memset (&progress, 0, sizeof (progress));
            progress.progress_monitor = onJpegProgress;

            info.err = jpeg_std_error (&errors.base);
            errors.base.error_exit = leaveJpegDecoder;
            errors.base.emit_message = onJpegMessage;
            errors.base.output_message = ignoreJpegOutput;
        }

        ~JpegReader()
        {
            if (created)
                jpeg_destroy_decompress (&info);
        }

        jpeg_decompress_struct info;
        JpegErrorManager errors;
        jpeg_progress_mgr progress;
        bool created = false;

        JUCE_DECLARE_NON_COPYABLE (JpegReader)
    };

    bool readJpegHeader (JpegReader& reader, const uint8* bytes, size_t numBytes)
    {
        if (setjmp (reader.errors.jumpBuffer) != 0)
            return false;

        jpeg_create_decompress (&reader.info);
        reader.created = true;
        reader.info.progress = &reader.progress;

        jpeg_mem_src (&reader.info, bytes, (unsigned long) numBytes);

        if (jpeg_read_header (&reader.info, TRUE) != JPEG_HEADER_OK)
            return false;

        reader.info.out_color_space = jpegColourSpace;
        return true;
    }

    bool readJpegPixels (JpegReader& reader, juce::Image::BitmapData& data)
    {
        if (setjmp (reader.errors.jumpBuffer) != 0)
            return false;

        if (! jpeg_start_decompress (&reader.info))
            return false;

        const auto width = (int) reader.info.output_width;
        const auto height = (int) reader.info.output_height;

        if (reader.info.output_components != 3 || width != data.width || height != data.height)
            return false;

        // Each row is decoded straight into the picture.
        for (int y = 0; y < height; ++y)
        {
            JSAMPROW row = data.getLinePointer (y);

            if (jpeg_read_scanlines (&reader.info, &row, 1) != 1)
                return false;

            if constexpr (! jpegWritesFrameworkOrder)
                for (int x = 0; x < width; ++x)
                    std::swap (row[x * 3], row[x * 3 + 2]);
        }

        // Every row has arrived: what may follow the last one (the end marker) is not needed.
        return true;
    }

    juce::Image decodeJpeg (const uint8* bytes, size_t numBytes)
    {
        JpegReader reader;

        if (! readJpegHeader (reader, bytes, numBytes)
             || ! isAcceptableSize (reader.info.image_width, reader.info.image_height))
            return {};

        juce::Image image (juce::Image::RGB, (int) reader.info.image_width, (int) reader.info.image_height, false);

        {
            juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

            if (! readJpegPixels (reader, data))
                return {};
        }

        return image;
    }

    //==============================================================================
    /*  GIF: the first picture of the file, decoded at the size its image descriptor states, with the
        transparent colour of a graphic control extension before it. Written here rather than taken
        from the framework, whose loader trusts the stream's code size and code chains and writes
        past its tables on damaged data.
    */
    constexpr int interlacePassStart[] = { 0, 4, 2, 1 };
    constexpr int interlacePassStep[]  = { 8, 8, 4, 2 };

    class GifReader
    {
    public:
        GifReader (const uint8* bytes, size_t numBytes) noexcept
            : data (bytes), size (numBytes)
        {
            // Indices beyond a short palette show black.
            for (auto& colour : palette)
                colour.setARGB (0xff, 0, 0, 0);
        }

        juce::Image read()
        {
            uint8 header[13];

            if (! readBytes (header, sizeof (header))
                 || (std::memcmp (header, "GIF87a", 6) != 0 && std::memcmp (header, "GIF89a", 6) != 0)
                 || ! isAcceptableSize (readLittleEndian16 (header + 6), readLittleEndian16 (header + 8)))
                return {};

            if ((header[10] & 0x80) != 0 && ! readPalette (header[10] & 7))
                return {};

            int transparentIndex = -1;

            for (;;)
            {
                int introducer = readByte();

                if (introducer < 0 || introducer == ';')
                    return {};   // no picture in the file

                if (introducer == '!')
                {
                    if (! readExtension (transparentIndex))
                        return {};
                }
                else if (introducer == ',')
                {
                    return readFrame (transparentIndex);
                }
                // Any other byte is skipped, as stray bytes between blocks usually are.
            }
        }

    private:
        static constexpr int maxCodes = 4096;

        const uint8* data;
        size_t size, position = 0;
        juce::PixelARGB palette[256];

        // The LZW string table: each code is its prefix code plus one last byte.
        juce::uint16 prefix[maxCodes];
        uint8 suffix[maxCodes], firstByte[maxCodes];
        uint8 stringBuffer[maxCodes];

        // The sub-block bit reader.
        juce::uint32 bitBuffer = 0;
        int numBits = 0, bytesLeftInBlock = 0;
        bool blocksEnded = false, ranOutOfData = false;

        static int readLittleEndian16 (const uint8* p) noexcept   { return p[0] | (p[1] << 8); }

        int readByte() noexcept
        {
            if (position >= size)
            {
                ranOutOfData = true;
                return -1;
            }

            return data[position++];
        }

        bool readBytes (uint8* dest, size_t count) noexcept
        {
            if (size - position < count)
            {
                ranOutOfData = true;
                return false;
            }

            std::memcpy (dest, data + position, count);
            position += count;
            return true;
        }

        bool readPalette (int sizeBits) noexcept
        {
            const int numColours = 2 << sizeBits;
            uint8 rgb[3 * 256];

            if (! readBytes (rgb, (size_t) numColours * 3))
                return false;

            for (int i = 0; i < numColours; ++i)
                palette[i].setARGB (0xff, rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);

            return true;
        }

        bool readExtension (int& transparentIndex) noexcept
        {
            const int label = readByte();

            if (label < 0)
                return false;

            for (bool first = true;; first = false)
            {
                const int blockSize = readByte();
                uint8 block[255];

                if (blockSize < 0 || ! readBytes (block, (size_t) blockSize))
                    return false;

                if (blockSize == 0)
                    return true;

                // Graphic control: flags, delay (2 bytes), transparent colour index.
                if (first && label == 0xf9 && blockSize >= 4)
                    transparentIndex = (block[0] & 1) != 0 ? block[3] : -1;
            }
        }

        juce::Image readFrame (int transparentIndex)
        {
            uint8 descriptor[9];

            if (! readBytes (descriptor, sizeof (descriptor)))
                return {};

            const int width = readLittleEndian16 (descriptor + 4);
            const int height = readLittleEndian16 (descriptor + 6);
            const bool interlaced = (descriptor[8] & 0x40) != 0;

            if (! isAcceptableSize (width, height))
                return {};

            if ((descriptor[8] & 0x80) != 0 && ! readPalette (descriptor[8] & 7))
                return {};

            const int minCodeSize = readByte();

            // Palette indices are bytes: a wider code size is no GIF.
            if (minCodeSize < 1 || minCodeSize > 8)
                return {};

            if (transparentIndex >= 0)
                palette[transparentIndex].setARGB (0, 0, 0, 0);

            juce::Image image (transparentIndex >= 0 ? juce::Image::ARGB : juce::Image::RGB, width, height, true);

            {
                juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

                if (! decodePixels (pixels, minCodeSize, interlaced))
                    return {};
            }

            return image;
        }

        /** Takes the next code from the image's data sub-blocks; -1 when they end. */
        int readCode (int codeSize) noexcept
        {
            while (numBits < codeSize)
            {
                if (bytesLeftInBlock == 0)
                {
                    const int blockSize = blocksEnded ? -1 : readByte();

                    if (blockSize <= 0)
                    {
                        blocksEnded = true;
                        return -1;
                    }

                    bytesLeftInBlock = blockSize;
                }

                const int next = readByte();

                if (next < 0)
                    return -1;

                bitBuffer |= (juce::uint32) next << numBits;
                numBits += 8;
                --bytesLeftInBlock;
            }

            const int code = (int) (bitBuffer & ((1u << codeSize) - 1));
            bitBuffer >>= codeSize;
            numBits -= codeSize;
            return code;
        }

        /** Decodes the LZW data into the frame. False when the data is damaged or runs out before
            the frame is complete; an end code or the end of the sub-blocks before that leaves the
            rest of the frame clear, as viewers do. */
        bool decodePixels (juce::Image::BitmapData& pixels, int minCodeSize, bool interlaced) noexcept
        {
            const int clearCode = 1 << minCodeSize;
            const int endCode = clearCode + 1;
            const int width = pixels.width, height = pixels.height;
            const bool hasAlpha = pixels.pixelFormat == juce::Image::ARGB;
            auto* row = pixels.getLinePointer (0);

            for (int i = 0; i < clearCode; ++i)
            {
                prefix[i] = 0;
                suffix[i] = firstByte[i] = (uint8) i;
            }

            int codeSize = minCodeSize + 1;
            int nextCode = clearCode + 2;
            int previous = -1;

            int x = 0, y = 0, pass = 0, yStep = interlaced ? 8 : 1;
            bool frameComplete = false;

            auto emit = [&] (uint8 index)
            {
                // Palette colours are opaque or wholly clear, so they are premultiplied as they are.
                if (hasAlpha)
                    *reinterpret_cast<juce::PixelARGB*> (row + x * pixels.pixelStride) = palette[index];
                else
                    reinterpret_cast<juce::PixelRGB*> (row + x * pixels.pixelStride)->set (palette[index]);

                if (++x < width)
                    return;

                x = 0;
                y += yStep;

                // Interlaced rows come in four passes: every 8th from 0, every 8th from 4,
                // every 4th from 2, every 2nd from 1.
                while (y >= height && interlaced && pass < 3)
                {
                    ++pass;
                    y = interlacePassStart[pass];
                    yStep = interlacePassStep[pass];
                }

                frameComplete = y >= height;

                if (! frameComplete)
                    row = pixels.getLinePointer (y);
            };

            while (! frameComplete)
            {
                const int code = readCode (codeSize);

                if (code < 0)
                    return ! ranOutOfData;

                if (code == endCode)
                    return true;

                if (code == clearCode)
                {
                    codeSize = minCodeSize + 1;
                    nextCode = clearCode + 2;
                    previous = -1;
                    continue;
                }

                if (previous < 0)
                {
                    if (code > clearCode)
                        return false;

                    emit ((uint8) code);
                    previous = code;
                    continue;
                }

                if (code > nextCode || (code == nextCode && nextCode >= maxCodes))
                    return false;

                // The string for a code not yet in the table is the previous one plus its own first byte.
                const uint8 first = code < nextCode ? firstByte[code] : firstByte[previous];

                if (nextCode < maxCodes)
                {
                    prefix[nextCode] = (juce::uint16) previous;
                    suffix[nextCode] = first;
                    firstByte[nextCode] = firstByte[previous];
                    ++nextCode;

                    if (nextCode == (1 << codeSize) && codeSize < 12)
                        ++codeSize;
                }

                // Each entry's prefix is an older entry, so the walk ends within maxCodes steps.
                int length = 0;

                for (int c = code; ; c = prefix[c])
                {
                    stringBuffer[length++] = suffix[c];

                    if (c < clearCode)
                        break;
                }

                while (length > 0 && ! frameComplete)
                    emit (stringBuffer[--length]);

                previous = code;
            }

            return true;
        }

        JUCE_DECLARE_NON_COPYABLE (GifReader)
    };

    juce::Image decodeGif (const uint8* bytes, size_t numBytes)
    {
        // About 30 KB of tables: on the heap rather than on a worker's stack.
        auto reader = std::make_unique<GifReader> (bytes, numBytes);
        return reader->read();
    }
}

//==============================================================================
juce::Image decode (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes < 5)
        return {};

    const auto* bytes = static_cast<const uint8*> (data);

    if (bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return decodePng (bytes, numBytes);

    if (numBytes >= 24 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return decodeJpeg (bytes, numBytes);

    if (bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F')
        return decodeGif (bytes, numBytes);

    return {};
}
}
