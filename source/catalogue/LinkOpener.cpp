#include "LinkOpener.h"
#include "HttpFetch.h"
#include "LinkLauncher.h"
#include "UnsafeCharacters.h"

namespace LinkOpener
{
    namespace
    {
        /** The longest port: ports go up to 65535. */
        constexpr int maxPortDigits = 5;

        /** Nothing in the address that a browser should not be handed or a user could not see:
            no control, direction or invisible character, no white space, and UTF-8 throughout. */
        bool holdsOnlyVisibleCharacters (const juce::String& addressText)
        {
            bool visible = true;

            UnsafeCharacters::forEachCharacter (addressText.toRawUTF8(), addressText.getNumBytesAsUTF8(), [&] (juce::juce_wchar c) {
                visible = visible && c != UnsafeCharacters::replacementMark
                          && ! UnsafeCharacters::isControl (c) && ! UnsafeCharacters::isInvisibleOrDirectional (c)
                          && ! UnsafeCharacters::isSpace (c);
            });

            return visible;
        }

        /** A host name's label: ASCII letters, digits, '-' and '_', or any other character that is
            visible (an internationalised name's letters, in Unicode, which IDNA then judges). */
        bool isHostNameCharacter (juce::juce_wchar c)
        {
            return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        }

        /** The host of an address's authority (host[:port]): a name of dot-separated labels
            (a last dot allowed), an IPv4 address (a name of digits) or an IPv6 address in
            brackets; a port, when there is one, of digits. */
        bool isHostWithPort (const juce::String& hostAndPort)
        {
            juce::String host, port;

            if (hostAndPort.startsWithChar ('['))
            {
                host = hostAndPort.upToFirstOccurrenceOf ("]", false, false).substring (1);
                auto rest = hostAndPort.fromFirstOccurrenceOf ("]", false, false);

                if (! hostAndPort.containsChar (']') || host.isEmpty() || ! host.containsOnly ("0123456789abcdefABCDEF:."))
                    return false;

                if (rest.isNotEmpty() && ! rest.startsWithChar (':'))
                    return false;

                port = rest.substring (1);
            }
            else
            {
                host = hostAndPort.upToFirstOccurrenceOf (":", false, false);
                port = hostAndPort.fromFirstOccurrenceOf (":", false, false);
                auto labels = juce::StringArray::fromTokens (host.endsWithChar ('.') ? host.dropLastCharacters (1) : host, ".", {});

                if (host.isEmpty() || host == ".")
                    return false;

                for (auto& label : labels)
                {
                    if (label.isEmpty())
                        return false;

                    for (auto p = label.getCharPointer(); ! p.isEmpty(); ++p)
                        if (! isHostNameCharacter (*p))
                            return false;
                }

                // A name in Unicode must be one that IDNA reads as the labels shown, as the fetch
                // requires of a picture's host: a browser would otherwise open another host.
                if (HttpFetch::toNetworkHostName (host).isEmpty())
                    return false;
            }

            return port.containsOnly ("0123456789") && port.length() <= maxPortDigits;
        }
    }

    Refusal checkAddress (const juce::String& addressText)
    {
        if (addressText.getNumBytesAsUTF8() > (size_t) maxAddressBytes)
            return Refusal::tooLong;

        if (! holdsOnlyVisibleCharacters (addressText))
            return Refusal::unseenCharacter;

        if (! HttpFetch::isWebAddress (addressText))
            return Refusal::notWeb;

        // The authority ends where the path, the query or the fragment begins; browsers take a
        // backslash for a slash there.
        auto rest = addressText.fromFirstOccurrenceOf ("://", false, false);
        auto authority = rest.substring (0, rest.indexOfAnyOf ("/?#\\") >= 0 ? rest.indexOfAnyOf ("/?#\\") : rest.length());

        // "https://www.quillmoor.example@evil.example/" leads to evil.example: a link that names a
        // user before its host is a disguise, whatever its host.
        if (authority.containsChar ('@'))
            return Refusal::userInformation;

        return isHostWithPort (authority) ? Refusal::none : Refusal::noHostName;
    }

    bool isOpenableAddress (const juce::String& addressText)
    {
        return checkAddress (addressText) == Refusal::none;
    }

    bool openInDefaultBrowser (const juce::URL& address)
    {
        // The text exactly as the catalogue gave it.
        auto text = address.toString (true);

        if (! isOpenableAddress (text))
            return false;

        return LinkLauncher::launch (text);
    }
}
