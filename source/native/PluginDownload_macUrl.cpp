#include "PluginDownload.h"

// The catalogue offers a download for macOS ("MAC URL") and one for Windows ("WIN URL"): every
// system but Windows opens the macOS one.
juce::URL PluginInfo::*PluginDownload::getAddressField() noexcept
{
    return &PluginInfo::macUrl;
}
