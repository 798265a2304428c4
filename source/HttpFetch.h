#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <memory>

/** Plain HTTP GETs of addresses, each read whole into memory.

    A request adds no headers, follows up to 5 redirects (to http and https only), and checks the
    server's certificate. The response status is not examined: whatever body arrives is returned.
    There is no time-out: a transfer is given up only when nothing at all has arrived for a whole
    stall window (60 s), so a slow download that keeps moving completes however long it takes.
*/
namespace HttpFetch
{
    /** The largest body accepted, 256 MiB: several times any catalogue or picture the program
        shows, yet small enough that a server sending without end cannot exhaust the memory. */
    constexpr size_t maxBodySize = (size_t) 256 * 1024 * 1024;

    /** How long a transfer may receive nothing before it is given up: long enough for any server
        that is merely slow or briefly overloaded, short enough that a silent one (a half-open
        connection after a laptop slept, a server stuck after its headers) does not hold the
        storefront back for good. */
    constexpr std::chrono::seconds stallWindow { 60 };

    /** Why a fetch gave nothing. */
    enum class Failure
    {
        none,                   // a response arrived; its body (perhaps cut short) is kept
        unusableAddress,        // empty, malformed, or not an http or https address
        hostNotFound,           // the host name could not be resolved
        cannotConnect,          // the connection was refused or the host was unreachable
        secureConnectionFailed, // TLS failed: untrusted certificate, wrong host name, handshake
        redirectRefused,        // a redirect led to an address that is not http or https
        tooManyRedirects,       // more than 5 redirects
        noResponse,             // the connection ended before any response
        stalled,                // nothing arrived for a whole stall window
        bodyTooLarge,           // the body grew past maxBodySize
        otherError              // anything else the HTTP library reported
    };

    /** The outcome of one fetch. */
    struct Result
    {
        Failure failure = Failure::noResponse;
        long status = 0; // the last response's HTTP status as received; 0 when none

        bool succeeded() const noexcept { return failure == Failure::none; }
    };

    /** The address as it is requested: what the catalogue wrote is kept (valid % escapes, the
        query exactly as written, so that signed addresses stay valid), and only the bytes that
        cannot stand in an address are percent-encoded: space, control characters, '%' not
        starting an escape, the characters " < > \ ^ ` { | }, and non-ASCII characters as the
        %XX escapes of their UTF-8 bytes. */
    juce::String makeRequestable (const juce::String& address);

    /** A short wording of a result for people: "HTTP 200", "stalled (nothing received for 60 s)". */
    juce::String describe (const Result&);

    /** A run of requests made one after another that may share what the network lets them share:
        a kept-alive connection per host, resolved host names and TLS sessions. Everything lives in
        memory and ends with the session; two sessions never share anything. Not for use by two
        threads at once.
    */
    class Session
    {
    public:
        Session();
        ~Session();

        /** Fetches the address's full text (its query included) into body, which is emptied first.

            Succeeds as soon as a response began, even if the body was then cut short: what arrived
            is kept, and the reader of the body rejects it as it would any other damaged data. On
            every failure the body is left empty. Blocks until the transfer ends; call it from a
            worker thread.
        */
        Result get (const juce::URL& address, juce::MemoryBlock& body);

    private:
        struct Connection;
        std::unique_ptr<Connection> connection;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Session)
    };

    /** One request in a session of its own. Returns whether a response arrived (see Session::get). */
    bool get (const juce::URL& address, juce::MemoryBlock& body);

    /** Sets up the HTTP library for the process, once. get() calls it too; calling it early on the
        message thread makes sure this happens before any worker exists. */
    void initialiseOnce();

    /** True when the HTTP library may set itself up on any thread while others run (libcurl says so
        of itself since 7.84): then get() can do it on the worker, and the message thread need not. */
    bool canInitialiseOnAnyThread();

    /** Settings that only the tests and benchmarks change; the program itself never calls these. */
    namespace TestSettings
    {
        /** Replaces the stall window for requests that begin afterwards; zero restores it. */
        void setStallWindow (std::chrono::milliseconds window);

        /** Trusts the certificates in this file as well as the system's, for sessions made
            afterwards; an empty path trusts the system's alone again. */
        void setExtraTrustedCertificates (const juce::String& pemFilePath);
    }
}
