#include "ShareLink.h"

namespace ShareLink
{
    namespace
    {
        // The service's bare domain (its hosts are it and the names under it, in any letter case),
        // its www host (replaced with exact case) and the host that serves its files directly.
        constexpr const char* domain = "dropbox.com";
        constexpr const char* wwwHost = "www.dropbox.com";
        constexpr const char* downloadHost = "dl.dropboxusercontent.com";

        /** The host name of an absolute address ("scheme://user@host:port/..."), in lower case and
        without a final dot; empty when the text has none. */
        juce::String getHostName (const juce::String& address)
        {
            const auto schemeEnd = address.indexOf ("://");

            if (schemeEnd <= 0)
                return {};

            auto authority = address.substring (schemeEnd + 3);
            const auto end = authority.indexOfAnyOf ("/?#\\");

            if (end >= 0)
                authority = authority.substring (0, end);

            auto host = authority.fromLastOccurrenceOf ("@", false, false);

            if (host.startsWithChar ('['))
                return {}; // an IPv6 address

            return host.upToFirstOccurrenceOf (":", false, false).trimCharactersAtEnd (".").toLowerCase();
        }

        /** True when the address's host is the service's domain or a name under it, in any letter
        case (its user-content download host is neither). */
        bool isOnService (const juce::String& address)
        {
            const auto host = getHostName (address);
            return host == domain || host.endsWith (juce::String (".") + domain);
        }
    }

    juce::String rewrite (const juce::String& address)
    {
        // Only the address's host counts: one that merely names the domain elsewhere (a signed
        // address's note in its query, a path) is someone else's file, fetched as written.
        if (! isOnService (address))
            return address;

        auto direct = address.replace (wwwHost, downloadHost);
        auto queryStart = direct.indexOfChar ('?');

        if (queryStart >= 0)
            direct = direct.substring (0, queryStart);

        return direct + "?dl=1";
    }
}
