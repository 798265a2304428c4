#include "MainComponentTestSeam.h"
#include "MainViewGeometry.h"

#include <gtest/gtest.h>

#include <cstring>

// The view keeps its pictures as resampled at the last paint and copies them at the next; every
// frame must come out exactly as when each picture is resampled at every paint.

namespace
{
    juce::Image loadDemoPicture (const juce::String& name)
    {
        auto image = juce::ImageFileFormat::loadFrom (juce::File (QUILLMOOR_TEST_DIR).getSiblingFile ("demo/pictures").getChildFile (name));
        EXPECT_TRUE (image.isValid()) << name;
        return image;
    }

    BannerInfo* makeBanner (const juce::String& picture)
    {
        auto* banner = new BannerInfo();
        banner->image = loadDemoPicture (picture);
        return banner;
    }

    /** The demo catalogue's pictures and texts, read from disk: PNG, JPEG and GIF, with and without
        an alpha channel, at sizes that are stretched up and down. */
    void fillWithDemo (MainComponent& view)
    {
        for (auto name : { "banner-winter-sale.png", "banner-fernwave.jpg", "banner-bundle.gif" })
            seam (view).mainBanners().add (makeBanner (name));

        for (auto name : { "footer-newsletter.png", "footer-support.jpg" })
            seam (view).footers().add (makeBanner (name));

        auto document = juce::JSON::parse (juce::File (QUILLMOOR_TEST_DIR).getSiblingFile ("demo/catalogue.json"));

        for (auto& entry : *document["Plugins"].getArray())
        {
            auto* plugin = new PluginInfo();
            plugin->name = entry["Name"].toString();
            plugin->description = entry["Description"].toString();
            plugin->image = loadDemoPicture (entry["Image URL"].toString().fromLastOccurrenceOf ("/", false, false));
            seam (view).grid().plugins.add (plugin);
        }

        view.resized();
    }

    /** RGB pixels laid out as those of the image a window paints into on Windows: 4 bytes to a
        pixel (the framework's own RGB images take 3), rows from the bottom up. The framework's
        software renderer paints into it as into any image. */
    class WindowsWindowPixels : public juce::ImagePixelData
    {
    public:
        WindowsWindowPixels (int w, int h)
            : juce::ImagePixelData (juce::Image::RGB, w, h), rowBytes (w * 4), pixels ((size_t) (w * 4 * h), true)
        {
        }

        std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
        {
            return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (this));
        }

        void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode) override
        {
            bitmap.data = pixels.get() + (height - 1 - y) * rowBytes + x * 4;
            bitmap.size = (size_t) ((y + 1) * rowBytes - x * 4);
            bitmap.pixelFormat = pixelFormat;
            bitmap.lineStride = -rowBytes;
            bitmap.pixelStride = 4;
        }

        juce::ImagePixelData::Ptr clone() override
        {
            auto* copy = new WindowsWindowPixels (width, height);
            std::memcpy (copy->pixels.get(), pixels.get(), (size_t) (rowBytes * height));
            return copy;
        }

        std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

    private:
        const int rowBytes;
        juce::HeapBlock<juce::uint8> pixels;
    };

    /** The whole view, its children included, as a window's peer paints it: into an image of the
        window's size in physical pixels, scaled to them, the view at an offset within the window;
        with windowsLayout, into RGB pixels laid out as a Windows window's. */
    juce::Image paintFrame (MainComponent& view, float scale, juce::Image::PixelFormat format, juce::Point<int> offset,
                            bool windowsLayout = false)
    {
        auto width = juce::roundToInt ((float) (view.getWidth() + offset.x) * scale);
        auto height = juce::roundToInt ((float) (view.getHeight() + offset.y) * scale);
        auto frame = windowsLayout ? juce::Image (new WindowsWindowPixels (width, height)) : juce::Image (format, width, height, true);
        juce::Graphics g (frame);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setOrigin (offset);
        view.paintEntireComponent (g, true);
        return frame;
    }

    int countDifferentPixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
            return -1;

        juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        int different = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                different += std::memcmp (da.getPixelPointer (x, y), db.getPixelPointer (x, y), (size_t) da.pixelStride) != 0 ? 1 : 0;

        return different;
    }

    struct Geometry
    {
        float scale;
        juce::Image::PixelFormat format;
        juce::Point<int> offset;
        bool windowsLayout = false;
    };

    /** Paints the view twice with its copies (made, then used) and once without, and expects the
        three frames to be identical; returns the bytes the copies held. */
    size_t expectSameFramesWithAndWithoutCopies (MainComponent& view, Geometry geometry, const std::string& where)
    {
        view.setKeepsResampledPictures (true);
        auto first = paintFrame (view, geometry.scale, geometry.format, geometry.offset, geometry.windowsLayout);
        auto second = paintFrame (view, geometry.scale, geometry.format, geometry.offset, geometry.windowsLayout);
        auto held = view.getBytesOfResampledPictures();

        view.setKeepsResampledPictures (false);
        auto resampled = paintFrame (view, geometry.scale, geometry.format, geometry.offset, geometry.windowsLayout);
        view.setKeepsResampledPictures (true);

        EXPECT_EQ (countDifferentPixels (first, resampled), 0) << where << ", first paint";
        EXPECT_EQ (countDifferentPixels (second, resampled), 0) << where << ", second paint";
        return held;
    }
}

TEST (ResampledPictures, FramesAreThoseOfResamplingAtEveryPaint)
{
    MainComponent view { unreachableRun() };
    fillWithDemo (view);

    const Geometry geometries[] = {
        { 1.0f, juce::Image::RGB, {} },  // a 24-bit X window
        { 1.0f, juce::Image::ARGB, {} }, // a 32-bit one
        { 2.0f, juce::Image::RGB, {} },
        { 2.0f, juce::Image::ARGB, { 3, 7 } },
        { 1.0f, juce::Image::RGB, { 5, 2 } },
        { 1.5f, juce::Image::RGB, {} },       // copies only where they land on whole pixels
        { 1.0f, juce::Image::RGB, {}, true }, // a window on Windows
        { 2.0f, juce::Image::RGB, { 3, 7 }, true },
    };

    // The opening size, a user's 3 : 2 sizes, the smallest, and sizes whose bands and cells do not
    // divide evenly.
    const juce::Point<int> sizes[] = { { 1280, 720 }, { 1200, 800 }, { 300, 200 }, { 1001, 667 }, { 1919, 1279 } };

    for (auto size : sizes)
    {
        view.setSize (size.x, size.y);

        for (auto geometry : geometries)
        {
            auto where = "size " + size.toString().toStdString() + ", scale " + std::to_string (geometry.scale)
                         + ", offset " + geometry.offset.toString().toStdString()
                         + (geometry.format == juce::Image::RGB ? ", RGB" : ", ARGB") + (geometry.windowsLayout ? " as on Windows" : "");
            auto held = expectSameFramesWithAndWithoutCopies (view, geometry, where);

            // Copies are really made and used at the scales that always allow them: there every
            // banner, footer and cell picture is stretched (the demo's banners are drawn 1 : 1 at
            // 1280 x 720 and need none).
            if (! juce::approximatelyEqual (geometry.scale, 1.5f))
            {
                EXPECT_GT (held, (size_t) 0) << where;
            }
        }
    }
}

TEST (ResampledPictures, FramesStayExactAcrossRotationsAndScrolling)
{
    MainComponent view { unreachableRun() };
    fillWithDemo (view);
    view.setSize (1280, 720);

    for (auto geometry : { Geometry { 1.0f, juce::Image::RGB, {} }, Geometry { 2.0f, juce::Image::ARGB, {} }, Geometry { 1.0f, juce::Image::RGB, {}, true } })
    {
        // Every pair of banner and footer the rotation shows, the copies carried over from one
        // rotation to the next.
        for (int rotation = 0; rotation < 6; ++rotation)
        {
            for (int tick = 0; tick < 101; ++tick)
                view.timerCallback();

            expectSameFramesWithAndWithoutCopies (view, geometry, "rotation " + std::to_string (rotation) + ", scale " + std::to_string (geometry.scale));
        }

        // The grid scrolled, its cells partly out of sight; and back.
        for (auto position : { 37, 200, 0 })
        {
            seam (view).viewport().setViewPosition (0, position);
            expectSameFramesWithAndWithoutCopies (view, geometry, "scrolled to " + std::to_string (position));
        }
    }
}

TEST (ResampledPictures, PicturesAreKeptWhileASpinnerTurns)
{
    // Without footers the footer band shows a turning spinner, so the bands are painted afresh at
    // every repaint: the logo and the banner are then kept as resampled, one copy for each.
    MainComponent view { unreachableRun() };
    fillWithDemo (view);
    seam (view).footers().clear();

    for (auto size : { juce::Point<int> (1200, 800), { 1001, 667 } })
    {
        view.setSize (size.x, size.y);

        for (auto geometry : { Geometry { 1.0f, juce::Image::RGB, {} }, Geometry { 2.0f, juce::Image::ARGB, { 3, 7 } } })
        {
            auto where = "size " + size.toString().toStdString() + ", scale " + std::to_string (geometry.scale);
            expectSameFramesWithAndWithoutCopies (view, geometry, where);

            paintFrame (view, geometry.scale, geometry.format, geometry.offset);
            auto bands = MainViewGeometry::forSize (size.x, size.y);
            auto banner = bands.getBannerBand().getWidth() * bands.getBannerBand().getHeight();
            EXPECT_GE (view.getBytesOfResampledPictures(), (size_t) (banner * geometry.scale * geometry.scale * 3)) << where;

            for (int tick = 0; tick < 3; ++tick)
            {
                view.timerCallback();
                expectSameFramesWithAndWithoutCopies (view, geometry, where + ", tick " + std::to_string (tick));
            }
        }
    }
}

TEST (ResampledPictures, KeptPixelsAreBoundedAndDroppedOnResize)
{
    MainComponent view { unreachableRun() };
    fillWithDemo (view);
    view.setSize (1200, 800);

    // The bands and the grid as painted, each pixel of the window once, in the format of the
    // image painted into; the pictures in them are not kept again on their own.
    paintFrame (view, 1.0f, juce::Image::RGB, {});
    auto atScale1 = view.getBytesOfResampledPictures();
    EXPECT_EQ (atScale1, (size_t) 1200 * 800 * 3);

    // Painting again, or at another scale, replaces what is kept rather than adding to it.
    paintFrame (view, 1.0f, juce::Image::RGB, {});
    EXPECT_EQ (view.getBytesOfResampledPictures(), atScale1);
    paintFrame (view, 2.0f, juce::Image::ARGB, {});
    EXPECT_EQ (view.getBytesOfResampledPictures(), (size_t) 2400 * 1600 * 4);
    paintFrame (view, 1.0f, juce::Image::RGB, {});
    EXPECT_EQ (view.getBytesOfResampledPictures(), atScale1);

    view.setSize (900, 600);
    EXPECT_EQ (view.getBytesOfResampledPictures(), (size_t) 0);
}
