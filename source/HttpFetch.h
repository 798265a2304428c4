#pragma once

#include <juce_core/juce_core.h>

/** One plain HTTP GET of an address, read whole into memory.

    The request adds no headers, follows up to 5 redirects, sets no time-out and checks the server's
    certificate. The response status is not examined: whatever body arrives is returned.
*/
namespace HttpFetch
{
    /** The largest body accepted, 256 MiB: several times any catalogue or picture the program
        shows, yet small enough that a server sending without end cannot exhaust the memory. */
    constexpr size_t maxBodySize = (size_t) 256 * 1024 * 1024;

    /** Fetches the address's full text (its query included) into body, which is emptied first.

        Returns false when no response arrived at all: an empty or unusable address, a refused
        connection, a host that cannot be found, a failed secure connection; and when the body
        grows beyond maxBodySize, which ends the transfer there and leaves the body empty. Returns
        true as soon as a response began, even if the body was then cut short: what arrived is
        kept, and the reader of the body rejects it as it would any other damaged data.

        Blocks until the transfer ends; there is no time-out. Call it from a worker thread.
    */
    bool get (const juce::URL& address, juce::MemoryBlock& body);

    /** The same request made through the framework's own web stream. This is what other platforms
        use; on Linux it stays available to compare the two. */
    bool getWithFrameworkStream (const juce::URL& address, juce::MemoryBlock& body);

    /** Sets up the HTTP library for the process, once. get() calls it too; calling it early on the
        message thread makes sure this happens before any worker exists. */
    void initialiseOnce();

    /** True when the HTTP library may set itself up on any thread while others run (libcurl says so
        of itself since 7.84): then get() can do it on the worker, and the message thread need not. */
    bool canInitialiseOnAnyThread();
}
