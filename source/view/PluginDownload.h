#pragma once

#include "Catalogue.h"

/** Which of a plug-in's download addresses its download icon opens: the one for the system the
    program runs on. One file per platform (native/PluginDownload_*.cpp), chosen by the build. */
namespace PluginDownload
{
    /** The record's address that a click on the plug-in's download icon opens. */
    juce::URL PluginInfo::*getAddressField() noexcept;
}
