// Reads one catalogue file the way the catalogue worker reads a downloaded body, and prints how
// long the reading took and what it gave. Run it under /usr/bin/time -v for the peak memory.
// Not a test: cost is reported, not judged.
//   quillmoor_catalogue_cost <catalogue file>
#include "Catalogue.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: quillmoor_catalogue_cost <catalogue file>\n");
        return 2;
    }

    juce::MemoryBlock body;

    if (! juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).loadFileAsData (body))
    {
        std::fprintf (stderr, "cannot read %s\n", argv[1]);
        return 2;
    }

    juce::OwnedArray<BannerInfo> mainBanners, footers;
    juce::OwnedArray<PluginInfo> plugins;

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto accepted = parseCatalogue (body.toString(), mainBanners, footers, plugins);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;

    std::printf ("%s: %zu bytes, %s, %d main banners, %d footers, %d plug-ins, %.0f ms\n",
                 argv[1], body.getSize(), accepted ? "accepted" : "refused",
                 mainBanners.size(), footers.size(), plugins.size(), elapsed);
    return 0;
}
