// What one repaint of the populated window costs, painted into an ARGB image as the window's peer
// paints it: the whole window (its own background, the view's bands and the grid inside its
// viewport, as it repaints five times a second) and the grid alone, clipped to what the viewport
// shows. And what decoding costs: every picture of the catalogue (the catalogue worker's share of
// the time to content beside the downloads) and the two compiled-in pictures (before the window
// shows).
//   quillmoor_paint_benchmark <catalogue.json> [--resample-every-paint] [Google Benchmark flags]
//   quillmoor_paint_benchmark <catalogue.json> [--resample-every-paint] --profile view|view2|grid|decode|compiled-in <count>
//   quillmoor_paint_benchmark <catalogue.json> --save <picture.png>   (the window as painted)
//   quillmoor_paint_benchmark <catalogue.json> --memory   (bytes the view's resampled copies hold)
// view2 is the window painted at display scale 2, into an image of twice its size, as the peer of a
// HiDPI desktop paints it. --resample-every-paint turns the view's copies of its resampled pictures
// off, so that every paint resamples every picture again.
// The catalogue names its pictures relative to itself, as the demo catalogue does.
// --profile paints (or decodes every picture) count times without the harness, for valgrind's
// callgrind: only profiledWork is measured (--toggle-collect=profiledWork).
#include "MainComponentTestSeam.h"
#include "PictureDecoder.h"

#include <BinaryData.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
    std::vector<juce::MemoryBlock> pictureFiles;

    juce::Image loadPicture (const juce::File& folder, const juce::URL& address)
    {
        juce::MemoryBlock bytes;

        if (! folder.getChildFile (address.toString (false)).loadFileAsData (bytes))
            return {};

        return PictureDecoder::decode (bytes.getData(), bytes.getSize());
    }

    /** Installs a catalogue in the installer's view as the hand-off does. False if it is none. */
    bool populate (MainComponent& view, const juce::File& catalogue)
    {
        auto pictures = catalogue.getParentDirectory();
        juce::OwnedArray<BannerInfo> banners, footers;
        juce::OwnedArray<PluginInfo> plugins;

        if (! parseCatalogue (catalogue.loadFileAsString(), banners, footers, plugins))
            return false;

        for (auto* b : banners) b->image = loadPicture (pictures, b->imageUrl);
        for (auto* f : footers) f->image = loadPicture (pictures, f->imageUrl);
        for (auto* p : plugins) p->image = loadPicture (pictures, p->imageUrl);

        auto keepFile = [&] (const juce::URL& address) {
            pictureFiles.emplace_back();
            pictures.getChildFile (address.toString (false)).loadFileAsData (pictureFiles.back());
        };

        for (auto* b : banners) keepFile (b->imageUrl);
        for (auto* f : footers) keepFile (f->imageUrl);
        for (auto* p : plugins) keepFile (p->imageUrl);

        while (banners.size() > 0) seam (view).mainBanners().add (banners.removeAndReturn (0));
        while (footers.size() > 0) seam (view).footers().add (footers.removeAndReturn (0));
        while (plugins.size() > 0) seam (view).grid().plugins.add (plugins.removeAndReturn (0));

        view.resized();
        return true;
    }

    /** A document window made as the installer makes its own (native title bar, so the view fills
        it), but kept off the desktop: what the peer paints into its image is this component tree. */
    struct Window : public juce::DocumentWindow
    {
        Window()
            : DocumentWindow ("Quillmoor Installer",
                              juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                              DocumentWindow::allButtons, false)
        {
            setUsingNativeTitleBar (true);
            setContentOwned (new MainComponent (unreachableRun()), false);
            setSize (1280, 720);
        }

        void closeButtonPressed() override {}
    };

    struct Scene
    {
        std::unique_ptr<Window> window;
        MainComponent* view = nullptr;
        juce::Image viewImage, viewImage2, gridImage;

        // What the window's peer does at each repaint.
        void paintView()
        {
            juce::Graphics g (viewImage);
            window->paintEntireComponent (g, true);
        }

        // The same at display scale 2.
        void paintView2()
        {
            juce::Graphics g (viewImage2);
            g.addTransform (juce::AffineTransform::scale (2.0f));
            window->paintEntireComponent (g, true);
        }

        // The grid as its viewport shows it, scrolled to the top: its paint is clipped to the band.
        void paintGrid()
        {
            juce::Graphics g (gridImage);
            seam (*view).grid().paint (g);
        }
    };

    Scene* scene = nullptr;

    // What the view's constructor spends on its two compiled-in pictures, before the window shows:
    // the framework's decoder, which ImageCache::getFromMemory uses (without the cache here).
    void decodeEmbeddedPictures (benchmark::State& state)
    {
        for (auto _ : state)
        {
            auto logo = juce::ImageFileFormat::loadFrom (BinaryData::temp_binary_data_2, BinaryData::temp_binary_data_2Size);
            auto icon = juce::ImageFileFormat::loadFrom (BinaryData::temp_binary_data_1, BinaryData::temp_binary_data_1Size);
            benchmark::DoNotOptimize (logo);
            benchmark::DoNotOptimize (icon);
        }
    }

    void decodePictures (benchmark::State& state)
    {
        for (auto _ : state)
            for (auto& bytes : pictureFiles)
            {
                auto picture = PictureDecoder::decode (bytes.getData(), bytes.getSize());
                benchmark::DoNotOptimize (picture);
            }
    }

    void viewRepaint (benchmark::State& state)
    {
        for (auto _ : state)
            scene->paintView();
    }

    void viewRepaint2 (benchmark::State& state)
    {
        for (auto _ : state)
            scene->paintView2();
    }

    void gridRepaint (benchmark::State& state)
    {
        for (auto _ : state)
            scene->paintGrid();
    }
}

// Not inlined, so that callgrind can measure exactly these calls.
extern "C" __attribute__ ((noinline)) void profiledWork (Scene& s, const char* what, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (std::strcmp (what, "view") == 0)
            s.paintView();
        else if (std::strcmp (what, "view2") == 0)
            s.paintView2();
        else if (std::strcmp (what, "grid") == 0)
            s.paintGrid();
        else if (std::strcmp (what, "compiled-in") == 0)
        {
            juce::ImageFileFormat::loadFrom (BinaryData::temp_binary_data_2, BinaryData::temp_binary_data_2Size);
            juce::ImageFileFormat::loadFrom (BinaryData::temp_binary_data_1, BinaryData::temp_binary_data_1Size);
        }
        else
            for (auto& bytes : pictureFiles)
                PictureDecoder::decode (bytes.getData(), bytes.getSize());
    }
}

int main (int argc, char** argv)
{
    // Taken out of the arguments before the others are looked at.
    bool resampleEveryPaint = false;

    for (int i = 2; i < argc; ++i)
        if (std::strcmp (argv[i], "--resample-every-paint") == 0)
        {
            resampleEveryPaint = true;
            std::copy (argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }

    if (argc < 2)
    {
        std::fprintf (stderr, "usage: quillmoor_paint_benchmark <catalogue.json> [flags]\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File catalogue (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    Scene s;
    s.window = std::make_unique<Window>();
    s.view = dynamic_cast<MainComponent*> (s.window->getContentComponent());

    if (s.view == nullptr || s.view->getBounds() != s.window->getLocalBounds())
    {
        std::fprintf (stderr, "paint benchmark: the view does not fill the window\n");
        return 2;
    }

    if (! populate (*s.view, catalogue))
    {
        std::fprintf (stderr, "paint benchmark: %s is no catalogue\n", argv[1]);
        return 2;
    }

    s.view->setKeepsResampledPictures (! resampleEveryPaint);

    // The peer's image under an X server: ARGB.
    s.viewImage = juce::Image (juce::Image::ARGB, s.window->getWidth(), s.window->getHeight(), true);
    s.viewImage2 = juce::Image (juce::Image::ARGB, s.window->getWidth() * 2, s.window->getHeight() * 2, true);
    s.gridImage = juce::Image (juce::Image::ARGB, seam (*s.view).viewport().getWidth(), seam (*s.view).viewport().getHeight(), true);
    scene = &s;

    if (argc >= 4 && std::strcmp (argv[2], "--save") == 0)
    {
        s.paintView();
        juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));
        juce::FileOutputStream out (file);
        return out.openedOk() && out.setPosition (0) && out.truncate().wasOk()
                       && juce::PNGImageFormat().writeImageToStream (s.viewImage, out)
                   ? 0
                   : 1;
    }

    if (argc >= 3 && std::strcmp (argv[2], "--memory") == 0)
    {
        s.paintView();
        auto atScale1 = s.view->getBytesOfResampledPictures();
        s.paintView2();
        std::printf ("scale1 %zu\nscale2 %zu\n", atScale1, s.view->getBytesOfResampledPictures());
        s.window = nullptr;
        return 0;
    }

    if (argc >= 5 && std::strcmp (argv[2], "--profile") == 0)
    {
        // The first paint loads the fonts and makes the copies of the resampled pictures; not
        // measured: the window repaints five times a second, and every paint after is like the next.
        s.paintView();

        if (std::strcmp (argv[3], "view2") == 0)
            s.paintView2();
        else if (std::strcmp (argv[3], "grid") == 0)
            s.paintGrid();
        profiledWork (s, argv[3], juce::jmax (1, std::atoi (argv[4])));
        s.window = nullptr;
        return 0;
    }

    benchmark::RegisterBenchmark ("window repaint", viewRepaint)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("window repaint at scale 2", viewRepaint2)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("grid repaint", gridRepaint)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("decode pictures", decodePictures)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("decode compiled-in pictures", decodeEmbeddedPictures)->Unit (benchmark::kMicrosecond);

    int benchmarkArgc = argc - 1;
    std::vector<char*> benchmarkArgv { argv[0] };
    benchmarkArgv.insert (benchmarkArgv.end(), argv + 2, argv + argc);
    benchmark::Initialize (&benchmarkArgc, benchmarkArgv.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    s.window = nullptr;
    return 0;
}
