#include "ShareLink.h"

namespace ShareLink
{
    namespace
    {
        // The service's bare domain (looked for in any letter case), its www host (replaced with
        // exact case) and the host that serves its files directly.
        constexpr const char* domain = "dropbox.com";
        constexpr const char* wwwHost = "www.dropbox.com";
        constexpr const char* downloadHost = "dl.dropboxusercontent.com";
    }

    juce::String rewrite (const juce::String& address)
    {
        if (! address.containsIgnoreCase (domain))
            return address;

        auto direct = address.replace (wwwHost, downloadHost);
        auto queryStart = direct.indexOfChar ('?');

        if (queryStart >= 0)
            direct = direct.substring (0, queryStart);

        return direct + "?dl=1";
    }
}
