#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <memory>

/** Plain HTTP GETs of addresses, each read whole into memory.

    A request adds no headers, follows up to 5 redirects (to http and https only), and checks the
    server's certificate, which must name the host in a subject alternative name, as browsers
    require. The response status is not examined: whatever body arrives is returned.
    There is no time-out as such: a transfer that keeps moving at the minimum rate completes,
    however long it takes in all, unless its caller gave it a deadline. What bounds a request is
    the body's size its caller allows, the minimum rate, the size of the headers and the deadline.
*/
namespace HttpFetch
{
    using Clock = std::chrono::steady_clock;

    /** The minimum rate, measured over windows of this length: a transfer that receives fewer than
        minBytesPerStallWindow bytes in one window is given up. Long enough for a server that is
        merely slow or briefly overloaded and for a link that drops out for a few seconds (a
        Wi-Fi hand-over), short enough that a silent or trickling server (a half-open connection
        after a laptop slept, a server stuck after its headers, one byte a minute) costs one
        picture half a minute, not the storefront. */
    constexpr std::chrono::seconds stallWindow { 30 };

    /** The bytes a transfer must receive in every stall window, headers and body together and all
        of its redirects counted as one transfer: 1 KiB, under a thousandth of what a 1 Mbit/s link
        carried in that time here (85 KB a second), yet more than the headers of a few answers, so
        that a redirect chain that is silent before every hop is given up as a whole. */
    constexpr juce::int64 minBytesPerStallWindow = 1024;

    /** The most header bytes one request may receive, its redirects' headers included: 64 KiB.
        An answer's headers take a few hundred bytes to a few KiB (cookies and signed Location
        addresses included); beyond that a server floods, and the request fails with a reason of
        its own. */
    constexpr size_t maxHeaderBytes = 64 * 1024;

    /** What one request may cost. */
    struct Limits
    {
        /** The most body bytes accepted: the next byte stops the transfer (and a length announced
            beyond it refuses the answer before its body is read). */
        size_t maxBodyBytes = 0;

        /** When this passes, the transfer is stopped; a request asked for after it is not made. */
        Clock::time_point deadline = Clock::time_point::max();
    };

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
        stalled,                // fewer than minBytesPerStallWindow arrived in a stall window
        bodyTooLarge,           // the body grew (or was announced) past the request's maxBodyBytes
        headersTooLarge,        // the headers passed maxHeaderBytes, or one line the HTTP library's own limit
        transferCodingRefused,  // a transfer coding other than chunked, which could inflate the body
        deadlinePassed,         // the request's deadline passed before or while it was made
        otherError              // anything else the HTTP library reported
    };

    /** Why a secure connection failed, as the TLS library tells it. */
    enum class TlsProblem
    {
        none,
        expired,           // the certificate's time has passed
        notYetValid,       // its time has not begun (or this machine's clock is behind)
        otherHost,         // it names other hosts
        onlyCommonName,    // it names the host as its subject's common name alone, without a subject alternative name
        selfSigned,        // no authority vouches for it but itself
        untrustedIssuer,   // an authority this machine does not trust vouches for it
        revoked,           // its authority has revoked it
        weakKey,           // its key is too small to be trusted
        weakSignature,     // it is signed with SHA-1 or MD5
        outdatedProtocol,  // the server speaks only TLS 1.0 or 1.1, or signs its handshake with an outdated algorithm
        notTls,            // the server answered with something other than TLS
        closedInHandshake, // the connection ended during the handshake
        other              // anything else: the library's own words are kept
    };

    /** The outcome of one fetch. */
    struct Result
    {
        Failure failure = Failure::noResponse;
        long status = 0;                          // the last response's HTTP status as received (a proxy's answer to CONNECT when it opened no tunnel); 0 when none
        size_t maxBodyBytes = 0;                  // the request's limit, for the wording of bodyTooLarge
        juce::StringArray redirects {};           // the addresses the redirects led to, in order; the last is the answer's
        TlsProblem tlsProblem = TlsProblem::none; // with secureConnectionFailed: why
        juce::String libraryMessage {};           // the HTTP library's own words for a failure, as it gave them (outside text)

        bool succeeded() const noexcept { return failure == Failure::none; }
    };

    /** The address as it is requested: what the catalogue wrote is kept (valid % escapes, the
        query exactly as written, so that signed addresses stay valid), a host name in Unicode
        goes in its IDNA form (toNetworkHostName), and only the bytes that cannot stand in an
        address are percent-encoded: space, control characters, '%' not starting an escape, the
        characters " < > \ ^ ` { | }, and non-ASCII characters as the %XX escapes of their UTF-8
        bytes (a host name that is no valid IDNA name too, which no request can then use). */
    juce::String makeRequestable (const juce::String& address);

    /** A host name as it goes to the network: an ASCII one as it is, one in Unicode in its IDNA
        form ("bücher.example" goes as "xn--bcher-kva.example"), made here rather than by the HTTP
        library, whose conversion depends on the process's locale. Empty when a name in Unicode
        holds a character that shows nothing or looks like a dot or a slash (UnsafeCharacters), is
        no valid IDNA name (by libidn2: UTS #46 processing, nontransitional, and IDNA 2008's rules,
        as libcurl converts names), or when its IDNA form would have other dots
        than the name shows (an ideographic or a fullwidth full stop becomes one) or other
        characters than letters, digits, '-', '_' and dots (a fullwidth solidus becomes '/'). The
        fetch and the link opener both judge a host by it. */
    juce::String toNetworkHostName (const juce::String& host);

    /** True when the address begins with "http://" or "https://", in any letter case: the only
        addresses fetched (and opened). */
    bool isWebAddress (const juce::String& address);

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

        /** Fetches the address's full text (its query included) into body, which is emptied first,
            within the limits given.

            Succeeds as soon as a response began, even if the body was then cut short: what arrived
            is kept, and the reader of the body rejects it as it would any other damaged data. On
            every failure the body is left empty. Blocks until the transfer ends; call it from a
            worker thread.
        */
        Result get (const juce::URL& address, juce::MemoryBlock& body, const Limits& limits);

    private:
        struct Connection;
        std::unique_ptr<Connection> connection;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Session)
    };

    /** One request in a session of its own. Returns whether a response arrived (see Session::get). */
    bool get (const juce::URL& address, juce::MemoryBlock& body, const Limits& limits);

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
