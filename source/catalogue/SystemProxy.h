#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

/** The proxy the system's own settings choose for a request, where the system has such settings
    and the HTTP library does not read them itself. One file per platform in source/native.
*/
namespace SystemProxy
{
    /** The proxy for a request of this address (http or https): an empty text for a direct
        connection, else the proxy's address as the HTTP library takes it ("http://host:port").
        Nothing when the decision is the HTTP library's own: where the system keeps its proxies in
        the environment, which the library reads, and wherever a proxy environment variable applies
        (http_proxy, https_proxy, all_proxy), which keeps precedence over the system's settings
        (no_proxy holds for the proxy given here too).
        May take a moment the first time automatic configuration is asked (a bounded wait);
        call it from a worker thread. */
    std::optional<std::string> forAddress (const juce::String& address);
}
