// What one repaint of the populated window costs, painted headless into an image: the whole view
// (bands and the grid inside its viewport, as the window paints it five times a second) and the
// grid alone, clipped to what the viewport shows. And what decoding the catalogue's pictures
// costs, the catalogue worker's share of the time to content beside the downloads.
//   quillmoor_paint_benchmark <catalogue.json> [Google Benchmark flags]
//   quillmoor_paint_benchmark <catalogue.json> --profile view|grid|decode <count>
// The catalogue names its pictures relative to itself, as the demo catalogue does.
// --profile paints (or decodes every picture) count times without the harness, for valgrind's
// callgrind: only profiledWork is measured (--toggle-collect=profiledWork).
#include "MainComponent.h"
#include "PictureDecoder.h"

#include <benchmark/benchmark.h>

#include <cstring>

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

    /** The installer's view at its opening size with a catalogue installed, as the hand-off leaves it. */
    std::unique_ptr<MainComponent> makePopulatedView (const juce::File& catalogue)
    {
        auto pictures = catalogue.getParentDirectory();
        auto view = std::make_unique<MainComponent>();
        juce::OwnedArray<BannerInfo> banners, footers;
        juce::OwnedArray<PluginInfo> plugins;

        if (! parseCatalogue (catalogue.loadFileAsString(), banners, footers, plugins))
            return nullptr;

        for (auto* b : banners)  b->image = loadPicture (pictures, b->imageUrl);
        for (auto* f : footers)  f->image = loadPicture (pictures, f->imageUrl);
        for (auto* p : plugins)  p->image = loadPicture (pictures, p->imageUrl);

        auto keepFile = [&] (const juce::URL& address)
        {
            pictureFiles.emplace_back();
            pictures.getChildFile (address.toString (false)).loadFileAsData (pictureFiles.back());
        };

        for (auto* b : banners)  keepFile (b->imageUrl);
        for (auto* f : footers)  keepFile (f->imageUrl);
        for (auto* p : plugins)  keepFile (p->imageUrl);

        while (banners.size() > 0)  view->mainBanners.add (banners.removeAndReturn (0));
        while (footers.size() > 0)  view->footers.add (footers.removeAndReturn (0));
        while (plugins.size() > 0)  view->pluginList->plugins.add (plugins.removeAndReturn (0));

        view->resized();
        return view;
    }

    struct Scene
    {
        std::unique_ptr<MainComponent> view;
        juce::Image viewImage, gridImage;

        void paintView()
        {
            juce::Graphics g (viewImage);
            view->paintEntireComponent (g, false);
        }

        // The grid as its viewport shows it, scrolled to the top: its paint is clipped to the band.
        void paintGrid()
        {
            juce::Graphics g (gridImage);
            view->pluginList->paint (g);
        }
    };

    Scene* scene = nullptr;

    void decodePictures (benchmark::State& state)
    {
        for (auto _ : state)
            for (auto& bytes : pictureFiles)
                benchmark::DoNotOptimize (PictureDecoder::decode (bytes.getData(), bytes.getSize()));
    }

    void viewRepaint (benchmark::State& state)
    {
        for (auto _ : state)
            scene->paintView();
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
        else if (std::strcmp (what, "grid") == 0)
            s.paintGrid();
        else
            for (auto& bytes : pictureFiles)
                PictureDecoder::decode (bytes.getData(), bytes.getSize());
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: quillmoor_paint_benchmark <catalogue.json> [flags]\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File catalogue (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    Scene s;
    s.view = makePopulatedView (catalogue);

    if (s.view == nullptr)
    {
        std::fprintf (stderr, "paint benchmark: %s is no catalogue\n", argv[1]);
        return 2;
    }

    s.viewImage = juce::Image (juce::Image::RGB, s.view->getWidth(), s.view->getHeight(), true);
    s.gridImage = juce::Image (juce::Image::RGB, s.view->viewport.getWidth(), s.view->viewport.getHeight(), true);
    scene = &s;

    if (argc >= 5 && std::strcmp (argv[2], "--profile") == 0)
    {
        s.paintView();   // the first paint loads the fonts; not measured
        profiledWork (s, argv[3], juce::jmax (1, std::atoi (argv[4])));
        s.view = nullptr;
        return 0;
    }

    benchmark::RegisterBenchmark ("view repaint", viewRepaint)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("grid repaint", gridRepaint)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("decode pictures", decodePictures)->Unit (benchmark::kMicrosecond);

    int benchmarkArgc = argc - 1;
    std::vector<char*> benchmarkArgv { argv[0] };
    benchmarkArgv.insert (benchmarkArgv.end(), argv + 2, argv + argc);
    benchmark::Initialize (&benchmarkArgc, benchmarkArgv.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    s.view = nullptr;
    return 0;
}
