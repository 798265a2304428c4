/*
 * Hands the address to the framework's URL launcher and returns whether that reports success.
 */
#include "LinkLauncher.h"

namespace LinkLauncher
{
    bool launch (const juce::String& address)
    {
        return juce::URL (address).launchInDefaultBrowser();
    }
}
