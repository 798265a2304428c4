#pragma once

#include <juce_core/juce_core.h>

/** Opens web addresses in the user's default browser. Every click of the program goes through here.

    The addresses come from a downloaded catalogue, so they are outside input: only absolute http
    and https addresses are opened, and on Linux the address is handed to xdg-open as one argument
    without any shell, so no character in it can start a command.
*/
namespace LinkOpener
{
    /** True when the text is an absolute http or https address with a host. */
    bool isOpenableAddress (const juce::String& addressText);

    /** Opens the address in the default browser, or does nothing when it may not be opened.
        Returns whether a browser launch was started. */
    bool openInDefaultBrowser (const juce::URL& address);
}
