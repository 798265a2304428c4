#include "PictureDecoder.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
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

    Failure Budget::take (juce::int64 bytes, juce::int64 work) noexcept
    {
        const std::lock_guard<std::mutex> hold (lock);

        if (bytes < 0 || bytes > remainingBytes)
            return Failure::overBudget;

        if (work < 0 || work > remainingWork)
            return Failure::workBudgetSpent;

        remainingBytes -= bytes;
        remainingWork -= work;
        return Failure::none;
    }

    bool Budget::tryToTake (juce::int64 bytes, juce::int64 work) noexcept
    {
        return take (bytes, work) == Failure::none;
    }

    void Budget::giveBackBytes (juce::int64 bytes) noexcept
    {
        const std::lock_guard<std::mutex> hold (lock);
        remainingBytes += bytes;
    }

    juce::int64 Budget::getRemainingBytes() const noexcept
    {
        const std::lock_guard<std::mutex> hold (lock);
        return remainingBytes;
    }

    juce::int64 Budget::getRemainingWork() const noexcept
    {
        const std::lock_guard<std::mutex> hold (lock);
        return remainingWork;
    }

    namespace
    {
        /** Charges the bytes a decoder will step over (passesPerSteppedOverByte each) before it
        reads them: a picture that then fails keeps them charged, as it does its pixels' work.
        Returns the work charged, or nothing when the budget's remaining work is less. */
        std::optional<juce::int64> chargeSteppedOver (juce::int64 steppedOverBytes, Budget& budget) noexcept
        {
            const auto work = steppedOverBytes * passesPerSteppedOverByte;

            if (! budget.tryToTake (0, work))
                return {};

            return work;
        }

        /** The checks every format makes once its headers give the picture's size and its work,
        before any pixel memory is allocated: the size limits, the work limit, then the budget,
        which is charged here with the pixels, the memory the decoder holds beside them
        (workingBytes) and the work. The work already charged for the bytes stepped over counts
        towards the picture's limit. */
        Result admit (juce::int64 width, juce::int64 height, juce::int64 passes, juce::int64 workingBytes, Budget& budget,
                      juce::int64 steppedOverWork = 0) noexcept
        {
            if (! isAcceptableSize (width, height))
                return { {}, Failure::tooLarge };

            const auto pixelWork = width * height * passes;
            Result charge { {}, Failure::none, getPixelBytes ((int) width, (int) height) + workingBytes, pixelWork + steppedOverWork };

            charge.failure = charge.workAsked > maxDecodingWork ? Failure::tooMuchWork : budget.take (charge.bytesAsked, pixelWork);

            return charge;
        }

        /** The failure of a picture whose stepped-over bytes are more than the budget's remaining work. */
        Result steppedOverBeyondBudget (juce::int64 steppedOverBytes) noexcept
        {
            return { {}, Failure::workBudgetSpent, 0, steppedOverBytes * passesPerSteppedOverByte };
        }

        /** The result of a decode that failed after admit() charged the budget: the memory goes
        back, the work done stays charged. */
        Result giveBackAfter (Failure failure, juce::int64 bytes, Budget& budget) noexcept
        {
            budget.giveBackBytes (bytes);
            return { {}, failure };
        }

        //==============================================================================
        /*  PNG, through libpng's own reading API, so that what it does with a chunk is ours to say:
        only the chunks that make the pixels (IHDR, PLTE, tRNS, IDAT) and the two that set their
        gamma (gAMA, sRGB) are read; every other chunk, text, profiles, palettes of suggestion,
        Exif and chunks libpng does not know, is stepped over unread and never inflated. Its errors
        leave by longjmp, as libpng requires of an error handler; a jump may only cross frames
        without destructors, so the functions that set the jump point own no C++ objects and
        change only the caller's PngReader.
    */
        struct PngSource
        {
            const uint8* data;
            size_t size, position = 0;
        };

        [[noreturn]] void leavePngDecoder (png_structp png, png_const_charp)
        {
            png_longjmp (png, 1);
        }

        void ignorePngWarning (png_structp, png_const_charp) {}

        void readPngBytes (png_structp png, png_bytep destination, size_t count)
        {
            auto& source = *static_cast<PngSource*> (png_get_io_ptr (png));

            if (count > source.size - source.position)
                png_error (png, "cut short");

            std::memcpy (destination, source.data + source.position, count);
            source.position += count;
        }

        /** The largest ancillary chunk libpng may allocate for: the chunks still read (gAMA,
        sRGB, tRNS) take a few hundred bytes at most. */
        constexpr png_alloc_size_t pngChunkMemory = 64 * 1024;

        /** libpng's allocations, held to pngWorkingMemory: each block carries its size in front. */
        struct PngMemory
        {
            static constexpr size_t header = alignof (std::max_align_t);
            juce::int64 used = 0;

            static png_voidp allocate (png_structp png, png_alloc_size_t size)
            {
                auto& memory = *static_cast<PngMemory*> (png_get_mem_ptr (png));

                if ((juce::int64) size > pngWorkingMemory - memory.used)
                    return nullptr; // libpng reports it as its error, or does without

                auto* block = static_cast<uint8*> (std::malloc (size + header));

                if (block == nullptr)
                    return nullptr;

                std::memcpy (block, &size, sizeof (size));
                memory.used += (juce::int64) size;
                return block + header;
            }

            static void release (png_structp png, png_voidp pointer)
            {
                if (pointer == nullptr)
                    return;

                auto* block = static_cast<uint8*> (pointer) - header;
                png_alloc_size_t size;
                std::memcpy (&size, block, sizeof (size));
                static_cast<PngMemory*> (png_get_mem_ptr (png))->used -= (juce::int64) size;
                std::free (block);
            }
        };

        /** The bytes of the chunks before the image data that libpng steps over unread (all but the
        few readPngHeader reads), as their lengths say. */
        juce::int64 countPngBytesSteppedOver (const uint8* bytes, size_t numBytes) noexcept
        {
            juce::int64 steppedOver = 0;
            const auto end = (juce::int64) numBytes;

            for (juce::int64 i = 8; i + 8 <= end;)
            {
                const auto length = ((juce::int64) bytes[i] << 24) | (bytes[i + 1] << 16) | (bytes[i + 2] << 8) | bytes[i + 3];
                const auto* type = bytes + i + 4;

                if (std::memcmp (type, "IDAT", 4) == 0)
                    break;

                const auto chunkEnd = juce::jmin (end, i + 12 + length);

                if (std::memcmp (type, "IHDR", 4) != 0 && std::memcmp (type, "PLTE", 4) != 0 && std::memcmp (type, "tRNS", 4) != 0
                    && std::memcmp (type, "gAMA", 4) != 0 && std::memcmp (type, "sRGB", 4) != 0)
                    steppedOver += chunkEnd - i;

                i = chunkEnd;
            }

            return steppedOver;
        }

        struct PngReader
        {
            explicit PngReader (const uint8* bytes, size_t numBytes) : source { bytes, numBytes }
            {
                png = png_create_read_struct_2 (PNG_LIBPNG_VER_STRING, nullptr, leavePngDecoder, ignorePngWarning,
                                                &memory, PngMemory::allocate, PngMemory::release);

                if (png != nullptr)
                    info = png_create_info_struct (png);
            }

            ~PngReader()
            {
                if (png != nullptr)
                    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
            }

            PngSource source;
            PngMemory memory;
            png_structp png = nullptr;
            png_infop info = nullptr;

            JUCE_DECLARE_NON_COPYABLE (PngReader)
        };

        /** Reads the chunks before the image data, stepping over every one the pixels do not need. */
        bool readPngHeader (PngReader& reader)
        {
            if (setjmp (png_jmpbuf (reader.png)) != 0)
                return false;

            auto* png = reader.png;
            png_set_read_fn (png, &reader.source, readPngBytes);
            png_set_benign_errors (png, 1);

            // A negative count means every chunk libpng knows beside the critical ones and tRNS, and
            // every unknown one: none of them is read. Then the two that change the pixels' gamma.
            static const png_byte gammaChunks[] = { 'g', 'A', 'M', 'A', '\0', 's', 'R', 'G', 'B', '\0' };
            png_set_keep_unknown_chunks (png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
            png_set_keep_unknown_chunks (png, PNG_HANDLE_CHUNK_AS_DEFAULT, gammaChunks, 2);

            // libpng's own limits behind that: no ancillary chunk kept, none larger than it needs,
            // no side beyond ours.
            png_set_chunk_cache_max (png, 1);
            png_set_chunk_malloc_max (png, pngChunkMemory);
            png_set_user_limits (png, (png_uint_32) maxSide, (png_uint_32) maxSide);

            png_read_info (png, reader.info);
            return true;
        }

        /** Sets the rows libpng writes: 8 bits a sample, RGB, with alpha when the file has
        transparency, in the framework's byte order, gamma-corrected to sRGB as a viewer shows
        them. 16-bit samples without a gamma chunk are taken as sRGB, as 8-bit ones are. */
        bool setPngOutput (PngReader& reader, bool hasAlpha, png_uint_32 format)
        {
            if (setjmp (png_jmpbuf (reader.png)) != 0)
                return false;

            auto* png = reader.png;
            auto* info = reader.info;
            png_set_expand (png); // palettes, grey below 8 bits, tRNS as alpha
            png_set_scale_16 (png);
            png_set_gray_to_rgb (png);
            png_set_alpha_mode (png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);

            if ((format & PNG_FORMAT_FLAG_BGR) != 0)
                png_set_bgr (png);

            if ((format & PNG_FORMAT_FLAG_AFIRST) != 0)
                png_set_swap_alpha (png);

            png_set_interlace_handling (png);
            png_read_update_info (png, info);

            return png_get_bit_depth (png, info) == 8
                   && png_get_channels (png, info) == (hasAlpha ? 4 : 3)
                   && png_get_rowbytes (png, info) == (size_t) png_get_image_width (png, info) * (hasAlpha ? 4 : 3);
        }

        /** Decodes every row straight into the picture (each pass of an interlaced one). */
        bool readPngRows (PngReader& reader, png_bytepp rows)
        {
            if (setjmp (png_jmpbuf (reader.png)) != 0)
                return false;

            png_read_image (reader.png, rows);

            // Every row has arrived: what may follow the image data is not needed.
            return true;
        }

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
            // A size out of bounds is told from the header as it stands, before libpng reads it.
            if (auto declared = readDeclaredSize (bytes, numBytes); declared && ! isAcceptableSize (declared->first, declared->second))
                return { {}, Failure::tooLarge };

            const auto steppedOver = countPngBytesSteppedOver (bytes, numBytes);
            const auto steppedOverWork = chargeSteppedOver (steppedOver, budget);

            if (! steppedOverWork)
                return steppedOverBeyondBudget (steppedOver);

            PngReader reader (bytes, numBytes);

            if (reader.info == nullptr || ! readPngHeader (reader))
                return { {}, Failure::damaged };

            const auto width = (int) png_get_image_width (reader.png, reader.info);
            const auto height = (int) png_get_image_height (reader.png, reader.info);
            const auto colourType = png_get_color_type (reader.png, reader.info);

            // 16-bit samples, scaled down through sRGB, cost more than twice as much a pixel.
            const auto passes = png_get_bit_depth (reader.png, reader.info) == 16 ? deepPngPasses : pngPasses;

            if (auto charge = admit (width, height, passes, 0, budget, *steppedOverWork); charge.failure != Failure::none)
                return charge;

            const auto charged = getPixelBytes (width, height);

            // An alpha channel or a transparent colour (tRNS) both make an image with alpha.
            const auto hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid (reader.png, reader.info, PNG_INFO_tRNS) != 0;

            if (! setPngOutput (reader, hasAlpha, hasAlpha ? pngFormatOf<juce::PixelARGB>() : pngFormatOf<juce::PixelRGB>()))
                return giveBackAfter (Failure::damaged, charged, budget);

            // libpng writes the rows straight into the picture, in the framework's byte order: no
            // second copy of the pixels and no pass over them beyond premultiplying the alpha.
            juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);

            {
                juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
                std::vector<png_bytep> rows ((size_t) height);

                for (int y = 0; y < height; ++y)
                    rows[(size_t) y] = data.getLinePointer (y);

                if (! readPngRows (reader, rows.data()))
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
        counted before decoding (walkJpegMarkers), so this only catches what that count missed. */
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

        /** What walking a JPEG's markers finds: its scans, and the bytes libjpeg steps over. */
        struct JpegMarkers
        {
            juce::int64 scans = 0, steppedOver = 0;
        };

        /** Walks a JPEG's markers as libjpeg does, without decoding anything: each scan starts with
        an SOS marker, and its entropy-coded data runs to the next marker (0xFF followed by neither
        a stuffed 0x00 nor a restart marker). Application segments (APPn), comments (COM), the
        reserved JPGn ones and stray bytes between markers are what libjpeg steps over. */
        JpegMarkers walkJpegMarkers (const uint8* bytes, size_t numBytes) noexcept
        {
            JpegMarkers found;
            size_t i = 2;

            while (i + 1 < numBytes)
            {
                if (bytes[i] != 0xff || bytes[i + 1] == 0xff)
                {
                    ++i; // stray bytes and fill bytes before a marker
                    ++found.steppedOver;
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

                const auto segmentEnd = juce::jmin (numBytes, i + 2 + (size_t) ((bytes[i + 2] << 8) | bytes[i + 3]));

                if (marker >= 0xe0 && marker != 0xff)
                    found.steppedOver += (juce::int64) (segmentEnd - i);

                i = segmentEnd;

                if (marker == 0xda)
                {
                    ++found.scans;

                    while (i + 1 < numBytes && ! (bytes[i] == 0xff && bytes[i + 1] != 0 && (bytes[i + 1] < 0xd0 || bytes[i + 1] > 0xd7)))
                        ++i;
                }
            }

            return found;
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
            // libjpeg steps over the segments it does not need as it reads the header: charged first.
            const auto markers = walkJpegMarkers (bytes, numBytes);
            const auto steppedOverWork = chargeSteppedOver (markers.steppedOver, budget);

            if (! steppedOverWork)
                return steppedOverBeyondBudget (markers.steppedOver);

            JpegReader reader;

            if (! readJpegHeader (reader, bytes, numBytes))
                return { {}, Failure::damaged };

            const auto width = (int) reader.info.image_width, height = (int) reader.info.image_height;

            if (! isAcceptableSize (reader.info.image_width, reader.info.image_height))
                return { {}, Failure::tooLarge };

            const auto scans = markers.scans;

            if (scans > maxJpegScans)
                return { {}, Failure::tooMuchWork };

            // A multi-scan picture keeps all its coefficients while its scans are read: charged with
            // its pixels, and the most libjpeg may allocate, so that it fails rather than take more.
            const auto coefficientBytes = getCoefficientBytes (reader.info);

            if (auto charge = admit (width, height, juce::jmax ((juce::int64) 1, scans) + jpegOutputPasses, coefficientBytes, budget, *steppedOverWork);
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

        /** The bytes of the extensions before the first picture that are stepped over (all but the
        graphic control one, which says the transparent colour), walked as giflib reads them: the
        screen, its colour table, then each extension's label and blocks up to the image. */
        juce::int64 countGifBytesSteppedOver (const uint8* bytes, size_t numBytes) noexcept
        {
            if (numBytes < 13)
                return 0;

            size_t i = 13;

            if ((bytes[10] & 0x80) != 0)
                i += (size_t) 3 << ((bytes[10] & 7) + 1);

            juce::int64 steppedOver = 0;

            while (i + 1 < numBytes && bytes[i] == 0x21)
            {
                const auto start = i;
                const bool needed = bytes[i + 1] == 0xf9;
                i += 2;

                while (i < numBytes && bytes[i] != 0)
                    i += (size_t) bytes[i] + 1;

                i = juce::jmin (numBytes, i + 1);

                if (! needed)
                    steppedOver += (juce::int64) (i - start);
            }

            return steppedOver;
        }

        Result decodeGif (const uint8* bytes, size_t numBytes, Budget& budget)
        {
            if (numBytes < 6 || (std::memcmp (bytes, "GIF87a", 6) != 0 && std::memcmp (bytes, "GIF89a", 6) != 0))
                return { {}, Failure::damaged };

            const auto steppedOver = countGifBytesSteppedOver (bytes, numBytes);
            const auto steppedOverWork = chargeSteppedOver (steppedOver, budget);

            if (! steppedOverWork)
                return steppedOverBeyondBudget (steppedOver);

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

            if (auto charge = admit (width, height, gifPasses, 0, budget, *steppedOverWork); charge.failure != Failure::none)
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
