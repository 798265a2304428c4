#pragma once

#include <juce_core/juce_core.h>

/** Opens web addresses in the user's default browser. Every click of the program goes through here.

    The addresses come from a downloaded catalogue, so they are outside input: only absolute http
    and https addresses are opened, and on Linux the address is handed to xdg-open as one argument
    without any shell, so no character in it can start a command.
*/
namespace LinkOpener
{
    /** The longest address opened, in bytes of UTF-8: far beyond any real page's address, and far
        below what the system lets a program be handed as an argument (about 128 KiB). */
    constexpr int maxAddressBytes = 32 * 1024;

    /** Why an address is not opened. */
    enum class Refusal
    {
        none,            // opened
        tooLong,         // beyond maxAddressBytes
        unseenCharacter, // a control, direction or invisible character, white space, or bytes that are not UTF-8
        notWeb,          // not an absolute http or https address
        noHostName,      // its host is empty or no host name, or its port not a number
        userInformation  // a user name (and perhaps a password) before the host: "user@host"
    };

    /** The longest address the Windows shell is handed, in UTF-16 units: the longest address its
        URL functions take (INTERNET_MAX_URL_LENGTH). The Windows build opens nothing longer, and
        the catalogue checker warns of longer links on every system. */
    constexpr int maxWindowsAddressLength = 2083;

    /** Whether the text is opened: an absolute http or https address whose host is a host name (in
        ASCII, or in Unicode a valid IDNA name: HttpFetch::toNetworkHostName), an IPv4 address or
        an IPv6 one in brackets, with a port of
        digits if any; without user information before the host (browsers take "user@" in front
        of a host as a disguise of the host after it); holding no control, direction or invisible character and no white space, in
        valid UTF-8; and at most maxAddressBytes long. */
    Refusal checkAddress (const juce::String& addressText);

    /** True when checkAddress finds nothing to refuse. */
    bool isOpenableAddress (const juce::String& addressText);

    /** Opens the address in the default browser, or does nothing when it may not be opened.
        Returns whether the launcher (xdg-open) was started: false also when it could not be run. */
    bool openInDefaultBrowser (const juce::URL& address);
}
