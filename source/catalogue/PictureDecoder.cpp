#include "PictureDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include <gif_lib.h>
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

    const char* describe (Failure failure) noexcept
    {
        // Short names only: the reasons a maker reads, with the limits in numbers, are worded
        // where the program reports them.
        switch (failure)
        {
            case Failure::none: return "decoded";
            case Failure::notAPicture: return "not a picture";
            case Failure::damaged: return "damaged";
            case Failure::tooLarge: return "too large";
            case Failure::overBudget: return "over budget";
            case Failure::tooMuchWork: return "too much work";
            case Failure::workBudgetSpent: return "work budget spent";
        }

        return "unknown";
    }

    Format recogniseFormat (const void* data, size_t numBytes) noexcept
    {
        if (data == nullptr || numBytes < 5)
            return Format::none;

        const auto* bytes = static_cast<const uint8*> (data);

        if (bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
            return Format::png;

        if (numBytes >= 24 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
            return Format::jpeg;

        if (bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F')
            return Format::gif;

        return Format::none;
    }

    const char* getFormatName (Format format) noexcept
    {
        switch (format)
        {
            case Format::png: return "PNG";
            case Format::jpeg: return "JPEG";
            case Format::gif: return "GIF";
            case Format::none: break;
        }

        return "";
    }

    std::optional<std::pair<juce::int64, juce::int64>> readDeclaredSize (const void* data, size_t numBytes) noexcept
    {
        const auto* bytes = static_cast<const uint8*> (data);
        auto bigEndian16 = [] (const uint8* p) { return (juce::int64) ((p[0] << 8) | p[1]); };
        auto littleEndian16 = [] (const uint8* p) { return (juce::int64) (p[0] | (p[1] << 8)); };
        auto bigEndian32 = [] (const uint8* p) { return ((juce::int64) p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; };

        switch (recogniseFormat (data, numBytes))
        {
            case Format::png:
                if (numBytes >= 24 && std::memcmp (bytes + 12, "IHDR", 4) == 0)
                    return std::make_pair (bigEndian32 (bytes + 16), bigEndian32 (bytes + 20));

                break;

            case Format::gif:
                return std::make_pair (littleEndian16 (bytes + 6), littleEndian16 (bytes + 8));

            case Format::jpeg:
                // Marker segments follow one another; a start-of-frame segment holds the size.
                for (size_t i = 2; i + 9 <= numBytes;)
                {
                    if (bytes[i] != 0xff)
                        break;

                    const auto marker = bytes[i + 1];

                    if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
                        return std::make_pair (bigEndian16 (bytes + i + 7), bigEndian16 (bytes + i + 5));

                    i += 2 + (size_t) bigEndian16 (bytes + i + 2);
                }

                break;

            case Format::none:
                break;
        }

        return {};
    }

    juce::int64 getPixelBytes (int width, int height) noexcept
    {
        return (juce::int64) width * height * bytesChargedPerPixel;
    }

    bool Budget::tryToTake (juce::int64 bytes, juce::int64 work) noexcept
    {
        if (bytes < 0 || work < 0 || bytes > remainingBytes || work > remainingWork)
            return false;

        remainingBytes -= bytes;
        remainingWork -= work;
        return true;
    }

    void Budget::giveBackBytes (juce::int64 bytes) noexcept
    {
        remainingBytes += bytes;
    }

    namespace
    {
        /** The checks every format makes once its headers give the picture's size and its work,
        before any pixel memory is allocated: the size limits, the work limit, then the budget,
        which is charged here with the pixels, the memory the decoder holds beside them
        (workingBytes) and the work. */
        Result admit (juce::int64 width, juce::int64 height, juce::int64 passes, juce::int64 workingBytes, Budget& budget) noexcept
        {
            if (! isAcceptableSize (width, height))
                return { {}, Failure::tooLarge };

            Result charge { {}, Failure::none, getPixelBytes ((int) width, (int) height) + workingBytes, width * height * passes };

            if (charge.workAsked > maxDecodingWork)
                charge.failure = Failure::tooMuchWork;
            else if (charge.bytesAsked > budget.getRemainingBytes())
                charge.failure = Failure::overBudget;
            else if (! budget.tryToTake (charge.bytesAsked, charge.workAsked))
                charge.failure = Failure::workBudgetSpent;

            return charge;
        }

        /** The result of a decode that failed after admit() charged the budget: the memory goes
        back, the work done stays charged. */
        Result giveBackAfter (Failure failure, juce::int64 bytes, Budget& budget) noexcept
        {
            budget.giveBackBytes (bytes);
            return { {}, failure };
        }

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

        Result decodePng (const uint8* bytes, size_t numBytes, Budget& budget)
        {
            png_image png;
            std::memset (&png, 0, sizeof (png));
            png.version = PNG_IMAGE_VERSION;

            // On failure libpng has already released what it allocated.
            if (png_image_begin_read_from_memory (&png, bytes, numBytes) == 0)
                return { {}, Failure::damaged };

            struct ReleaseOnReturn
            {
                png_image& image;
                ~ReleaseOnReturn() { png_image_free (&image); }
            } release { png };

            // 16-bit samples (libpng reads them as linear) cost more than twice as much a pixel.
            const auto passes = (png.format & PNG_FORMAT_FLAG_LINEAR) != 0 ? deepPngPasses : pngPasses;

            if (auto charge = admit (png.width, png.height, passes, 0, budget); charge.failure != Failure::none)
                return charge;

            const auto width = (int) png.width, height = (int) png.height;
            const auto charged = getPixelBytes (width, height);

            // An alpha channel or a transparent colour (tRNS) both make an image with alpha.
            const auto hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
            png.format = hasAlpha ? pngFormatOf<juce::PixelARGB>() : pngFormatOf<juce::PixelRGB>();

            // 16-bit samples without a gamma chunk are taken as sRGB, as 8-bit ones are, and scaled.
            png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;

            // libpng writes the rows straight into the picture, in the framework's byte order: no
            // second copy of the pixels and no pass over them beyond premultiplying the alpha.
            juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);

            {
                juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

                if (png_image_finish_read (&png, nullptr, data.data, (png_int_32) data.lineStride, nullptr) == 0)
                    return giveBackAfter (Failure::damaged, charged, budget);

                if (hasAlpha)
                    for (int y = 0; y < data.height; ++y)
                    {
                        auto* pixels = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));

                        for (int x = 0; x < data.width; ++x)
                            pixels[x].premultiply();
                    }
            }

            return { image, Failure::none };
        }

        //==============================================================================
        /*  JPEG, through libjpeg with an error manager that leaves by longjmp, as libjpeg requires of
        error_exit. A jump may only cross frames without destructors, so the two functions that set
        the jump point own no C++ objects; everything they change lives in the caller's JpegReader.
    */
        struct JpegErrorManager
        {
            jpeg_error_mgr base; // first, so that libjpeg's pointer to it leads back here
            std::jmp_buf jumpBuffer;
        };

        [[noreturn]] void leaveJpegDecoder (j_common_ptr info)
        {
            std::longjmp (reinterpret_cast<JpegErrorManager*> (info->err)->jumpBuffer, 1);
        }

        /** libjpeg's progress hook, with the scans charged for and a note of why it stopped the
        decoder. */
        struct JpegProgress
        {
            jpeg_progress_mgr base; // first, so that libjpeg's pointer to it leads back here
            juce::int64 scansCharged = 0;
            bool tooMuchWork = false;
        };

        /** Stops the decoder once it starts more scans than it was charged for. The scans are
        counted before decoding (countJpegScans), so this only catches what that count missed. */
        void onJpegProgress (j_common_ptr info)
        {
            if (! info->is_decompressor)
                return;

            auto* progress = reinterpret_cast<JpegProgress*> (info->progress);

            if (reinterpret_cast<j_decompress_ptr> (info)->input_scan_number > progress->scansCharged)
            {
                progress->tooMuchWork = true;
                leaveJpegDecoder (info);
            }
        }

        /** The number of scans in a JPEG, found by walking its markers as libjpeg does, without
        decoding anything: each scan starts with an SOS marker, and its entropy-coded data runs to
        the next marker (0xFF followed by neither a stuffed 0x00 nor a restart marker). */
        juce::int64 countJpegScans (const uint8* bytes, size_t numBytes) noexcept
        {
            juce::int64 scans = 0;
            size_t i = 2;

            while (i + 1 < numBytes)
            {
                if (bytes[i] != 0xff || bytes[i + 1] == 0xff)
                {
                    ++i; // stray bytes and fill bytes before a marker
                    continue;
                }

                const auto marker = bytes[i + 1];

                if (marker == 0xd9)
                    break; // the end of the picture

                if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
                {
                    i += 2; // markers without a length
                    continue;
                }

                if (i + 3 >= numBytes)
                    break;

                i += 2 + (size_t) ((bytes[i + 2] << 8) | bytes[i + 3]);

                if (marker == 0xda)
                {
                    ++scans;

                    while (i + 1 < numBytes && ! (bytes[i] == 0xff && bytes[i + 1] != 0 && (bytes[i + 1] < 0xd0 || bytes[i + 1] > 0xd7)))
                        ++i;
                }
            }

            return scans;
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
                std::memset (&progress.base, 0, sizeof (progress.base));
                progress.base.progress_monitor = onJpegProgress;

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
            JpegProgress progress;
            bool created = false;

            JUCE_DECLARE_NON_COPYABLE (JpegReader)
        };

        bool readJpegHeader (JpegReader& reader, const uint8* bytes, size_t numBytes)
        {
            if (setjmp (reader.errors.jumpBuffer) != 0)
                return false;

            jpeg_create_decompress (&reader.info);
            reader.created = true;

            jpeg_mem_src (&reader.info, bytes, (unsigned long) numBytes);

            if (jpeg_read_header (&reader.info, TRUE) != JPEG_HEADER_OK)
                return false;

            reader.info.out_color_space = jpegColourSpace;
            return true;
        }

        /** Starts the decompression; for a progressive picture this reads every scan. */
        bool startJpegDecompress (JpegReader& reader)
        {
            if (setjmp (reader.errors.jumpBuffer) != 0)
                return false;

            return jpeg_start_decompress (&reader.info)
                   && reader.info.output_components == 3
                   && reader.info.output_width == reader.info.image_width
                   && reader.info.output_height == reader.info.image_height;
        }

        bool readJpegRows (JpegReader& reader, juce::Image::BitmapData& data)
        {
            if (setjmp (reader.errors.jumpBuffer) != 0)
                return false;

            // Each row is decoded straight into the picture.
            for (int y = 0; y < data.height; ++y)
            {
                JSAMPROW row = data.getLinePointer (y);

                if (jpeg_read_scanlines (&reader.info, &row, 1) != 1)
                    return false;

                if constexpr (! jpegWritesFrameworkOrder)
                    for (int x = 0; x < data.width; ++x)
                        std::swap (row[x * 3], row[x * 3 + 2]);
            }

            // Every row has arrived: what may follow the last one (the end marker) is not needed.
            return true;
        }

        /** The memory libjpeg holds for a JPEG's coefficients while it decodes: the whole picture's
        worth, 128 bytes a block of each component (rounded up to whole sampling units), when the
        picture comes in more than one scan (progressive, or its components in scans of their own),
        and nothing when one scan brings every component. Known once the header has been read. */
        juce::int64 getCoefficientBytes (const jpeg_decompress_struct& info) noexcept
        {
            if (! info.progressive_mode && info.comps_in_scan >= info.num_components)
                return 0;

            juce::int64 bytes = 0;

            for (int i = 0; i < info.num_components; ++i)
            {
                const auto& component = info.comp_info[i];
                auto roundUp = [] (juce::int64 n, juce::int64 unit) { return unit > 0 ? (n + unit - 1) / unit * unit : n; };
                bytes += roundUp (component.width_in_blocks, component.h_samp_factor)
                         * roundUp (component.height_in_blocks, component.v_samp_factor) * (juce::int64) sizeof (JBLOCK);
            }

            return bytes;
        }

        Result decodeJpeg (const uint8* bytes, size_t numBytes, Budget& budget)
        {
            JpegReader reader;

            if (! readJpegHeader (reader, bytes, numBytes))
                return { {}, Failure::damaged };

            const auto width = (int) reader.info.image_width, height = (int) reader.info.image_height;

            if (! isAcceptableSize (reader.info.image_width, reader.info.image_height))
                return { {}, Failure::tooLarge };

            const auto scans = countJpegScans (bytes, numBytes);

            if (scans > maxJpegScans)
                return { {}, Failure::tooMuchWork };

            // A multi-scan picture keeps all its coefficients while its scans are read: charged with
            // its pixels, and the most libjpeg may allocate, so that it fails rather than take more.
            const auto coefficientBytes = getCoefficientBytes (reader.info);

            if (auto charge = admit (width, height, juce::jmax ((juce::int64) 1, scans) + jpegOutputPasses, coefficientBytes, budget);
                charge.failure != Failure::none)
                return charge;

            reader.progress.scansCharged = juce::jmax ((juce::int64) 1, scans);
            reader.info.progress = &reader.progress.base;
            reader.info.mem->max_memory_to_use = (long) (coefficientBytes + jpegWorkingMemory);

            const auto charged = getPixelBytes (width, height);
            auto failed = [&] { return giveBackAfter (reader.progress.tooMuchWork ? Failure::tooMuchWork : Failure::damaged, charged + coefficientBytes, budget); };

            if (! startJpegDecompress (reader))
                return failed();

            juce::Image image (juce::Image::RGB, width, height, false);

            {
                juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

                if (! readJpegRows (reader, data))
                    return failed();
            }

            // The coefficients go with the decoder; the picture keeps its pixels.
            budget.giveBackBytes (coefficientBytes);
            return { image, Failure::none };
        }

        //==============================================================================
        /*  GIF, through giflib: the first picture of the file, decoded at the size its image descriptor
        states, with the transparent colour of a graphic control extension before it. The screen and
        image descriptors are read and checked before any pixel memory exists; then the picture is
        decoded one row at a time straight into the image.
    */
        struct GifSource
        {
            const uint8* data;
            size_t size, position = 0;

            static int read (GifFileType* file, GifByteType* destination, int count)
            {
                auto& source = *static_cast<GifSource*> (file->UserData);
                const auto available = (int) juce::jmin ((size_t) juce::jmax (0, count), source.size - source.position);
                std::memcpy (destination, source.data + source.position, (size_t) available);
                source.position += (size_t) available;
                return available;
            }
        };

        struct GifFile
        {
            GifFileType* file = nullptr;

            GifFile() = default;

            ~GifFile()
            {
                if (file != nullptr)
                    DGifCloseFile (file, nullptr);
            }

            JUCE_DECLARE_NON_COPYABLE (GifFile)
        };

        // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th from 2,
        // every 2nd from 1.
        constexpr int interlacePassStart[] = { 0, 4, 2, 1 };
        constexpr int interlacePassStep[] = { 8, 8, 4, 2 };

        Result decodeGif (const uint8* bytes, size_t numBytes, Budget& budget)
        {
            if (numBytes < 6 || (std::memcmp (bytes, "GIF87a", 6) != 0 && std::memcmp (bytes, "GIF89a", 6) != 0))
                return { {}, Failure::damaged };

            GifSource source { bytes, numBytes };
            GifFile gif;

            // Reads the screen descriptor and the global colour table.
            if ((gif.file = DGifOpen (&source, GifSource::read, nullptr)) == nullptr)
                return { {}, Failure::damaged };

            if (! isAcceptableSize (gif.file->SWidth, gif.file->SHeight))
                return { {}, Failure::tooLarge };

            int transparentIndex = -1;

            for (;;)
            {
                GifRecordType record;

                if (DGifGetRecordType (gif.file, &record) == GIF_ERROR || record == TERMINATE_RECORD_TYPE)
                    return { {}, Failure::damaged }; // no picture in the file

                if (record == IMAGE_DESC_RECORD_TYPE)
                    break;

                if (record == EXTENSION_RECORD_TYPE)
                {
                    int code = 0;
                    GifByteType* block = nullptr;

                    if (DGifGetExtension (gif.file, &code, &block) == GIF_ERROR)
                        return { {}, Failure::damaged };

                    // Graphic control: length, flags, delay (2 bytes), transparent colour index.
                    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
                        transparentIndex = (block[1] & 1) != 0 ? block[4] : -1;

                    while (block != nullptr)
                        if (DGifGetExtensionNext (gif.file, &block) == GIF_ERROR)
                            return { {}, Failure::damaged };
                }
            }

            // Reads the image descriptor and the local colour table; nothing of the pixels yet.
            if (DGifGetImageDesc (gif.file) == GIF_ERROR)
                return { {}, Failure::damaged };

            const auto width = gif.file->Image.Width, height = gif.file->Image.Height;

            if (auto charge = admit (width, height, gifPasses, 0, budget); charge.failure != Failure::none)
                return charge;

            const auto charged = getPixelBytes (width, height);

            // Indices beyond a short palette show black; a local palette covers the global one.
            juce::PixelARGB palette[256];

            for (auto& colour : palette)
                colour.setARGB (0xff, 0, 0, 0);

            for (auto* map : { gif.file->SColorMap, gif.file->Image.ColorMap })
                if (map != nullptr)
                    for (int i = 0; i < juce::jmin (map->ColorCount, 256); ++i)
                        palette[i].setARGB (0xff, map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);

            if (transparentIndex >= 0)
                palette[transparentIndex].setARGB (0, 0, 0, 0);

            // Cleared: rows an early end code leaves out stay clear, as viewers show them.
            juce::Image image (transparentIndex >= 0 ? juce::Image::ARGB : juce::Image::RGB, width, height, true);

            {
                juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
                const bool hasAlpha = pixels.pixelFormat == juce::Image::ARGB;
                const bool interlaced = gif.file->Image.Interlace;
                std::vector<GifPixelType> indices ((size_t) width);
                int pass = 0, y = 0;

                for (int row = 0; row < height; ++row)
                {
                    if (DGifGetLine (gif.file, indices.data(), width) == GIF_ERROR)
                    {
                        // An end code before the last pixel ends the picture there; anything else
                        // (data cut short, a broken code) is damage.
                        if (gif.file->Error == D_GIF_ERR_EOF_TOO_SOON)
                            break;

                        return giveBackAfter (Failure::damaged, charged, budget);
                    }

                    auto* line = pixels.getLinePointer (y);

                    // Palette colours are opaque or wholly clear, so they are premultiplied as they are.
                    for (int x = 0; x < width; ++x)
                    {
                        if (hasAlpha)
                            *reinterpret_cast<juce::PixelARGB*> (line + x * pixels.pixelStride) = palette[indices[(size_t) x]];
                        else
                            reinterpret_cast<juce::PixelRGB*> (line + x * pixels.pixelStride)->set (palette[indices[(size_t) x]]);
                    }

                    y += interlaced ? interlacePassStep[pass] : 1;

                    while (interlaced && y >= height && pass < 3)
                    {
                        ++pass;
                        y = interlacePassStart[pass];
                    }
                }
            }

            return { image, Failure::none };
        }
    }

    //==============================================================================
    Result decode (const void* data, size_t numBytes, Budget& budget)
    {
        const auto* bytes = static_cast<const uint8*> (data);

        switch (recogniseFormat (data, numBytes))
        {
            case Format::png: return decodePng (bytes, numBytes, budget);
            case Format::jpeg: return decodeJpeg (bytes, numBytes, budget);
            case Format::gif: return decodeGif (bytes, numBytes, budget);
            case Format::none: break;
        }

        return { {}, Failure::notAPicture };
    }

    juce::Image decode (const void* data, size_t numBytes)
    {
        Budget budget;
        return decode (data, numBytes, budget).image;
    }
}
