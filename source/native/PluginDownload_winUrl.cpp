#include "PluginDownload.h"

// On Windows the download icon opens the plug-in's Windows download ("WIN URL"); an empty one is a
// dead click, as an empty "MAC URL" is elsewhere.
juce::URL PluginInfo::*PluginDownload::getAddressField() noexcept
{
    return &PluginInfo::winUrl;
}
