#pragma once

#include <juce_core/juce_core.h>

/** The platform's way of handing an address to the default browser: one file per platform
    (native/LinkLauncher_*.cpp), chosen by the build. LinkOpener checks the address first. */
namespace LinkLauncher
{
    /** Starts the browser on the address, passed as one argument and never through a shell.
        Returns whether the launcher was started. */
    bool launch (const juce::String& address);
}
