// libFuzzer target: any bytes, read as a catalogue text, into the three record lists.
#include "Catalogue.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The worker turns the body into text the same way: UTF-8, ending at the first NUL.
    auto text = juce::MemoryBlock (data, size).toString();

    juce::OwnedArray<BannerInfo> mainBanners, footers;
    juce::OwnedArray<PluginInfo> plugins;

    if (! parseCatalogue (text, mainBanners, footers, plugins))
    {
        if (! (mainBanners.isEmpty() && footers.isEmpty() && plugins.isEmpty()))
            __builtin_trap();
    }

    for (auto* plugin : plugins)
        if (plugin->image.isValid())
            __builtin_trap();

    return 0;
}
