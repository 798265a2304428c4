#pragma once

#include <juce_core/juce_core.h>

/** The file-sharing service's share links, which name a page about a file rather than the file. */
namespace ShareLink
{
    /** An address whose host is the service's domain or a name under it, in any letter case, is
        turned into the service's direct download, with its query replaced by "?dl=1"; any other
        address is returned unchanged, whatever its path or query mention. */
    juce::String rewrite (const juce::String& address);
}
