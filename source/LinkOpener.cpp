/*
 * Checks an address before it is handed to the launcher. Only http or https text within the byte
 * bound passes, and it must have a non-empty host and no control characters. openInDefaultBrowser
 * runs this check on the URL's full text and launches only when it passes.
 */
#include "LinkOpener.h"
#include "LinkLauncher.h"

namespace LinkOpener
{
    bool isOpenableAddress (const juce::String& addressText)
    {
        if (addressText.getNumBytesAsUTF8() > (size_t) maxAddressBytes)
            return false;

        for (auto scheme : { "http://", "https://" })
        {
            if (addressText.startsWithIgnoreCase (scheme))
            {
                auto rest = addressText.substring ((int) std::strlen (scheme));
                auto host = rest.upToFirstOccurrenceOf ("/", false, false)
                                .upToFirstOccurrenceOf ("?", false, false)
                                .upToFirstOccurrenceOf ("#", false, false);

                if (host.isEmpty())
                    return false;

                // Control characters have no place in an address a browser is asked to open.
                for (auto p = addressText.getCharPointer(); ! p.isEmpty(); ++p)
                    if (*p < 0x20 || *p == 0x7f)
                        return false;

                return true;
            }
        }

        return false;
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
