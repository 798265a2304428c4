#include "HttpFetch.h"
#include "HttpFetchSettings.h"
#include "SystemProxy.h"
#include "TlsPeerCheck.h"
#include "UnsafeCharacters.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

// Requests go to libcurl directly, configured as the framework configures it: the same user agent,
// redirects, certificates checked; no time-out but the caller's deadline. The framework's own stream reports a refused
// connection as connected, and waits 100 ms before every request's first byte.
namespace HttpFetch
{
    void initialiseOnce()
    {
        // Never paired with curl_global_cleanup(): a worker may still be using the library when the
        // process ends, and the process's end releases everything anyway.
        static std::once_flag once;
        std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
    }

    bool canInitialiseOnAnyThread()
    {
#ifdef CURL_VERSION_THREADSAFE
        return (curl_version_info (CURLVERSION_NOW)->features & CURL_VERSION_THREADSAFE) != 0;
#else
        return false;
#endif
    }

    namespace
    {
        struct EasyHandleDeleter
        {
            void operator() (CURL* handle) const noexcept { curl_easy_cleanup (handle); }
        };

        /** The body as it arrives. Its block grows by doubling: appending chunk by chunk to a block of
        exactly the size so far would copy a large body over and over. */
        struct ArrivingBody
        {
            juce::MemoryBlock& block;
            size_t maxBytes;
            size_t size = 0;
            bool tooLarge = false;
        };

        size_t appendToBody (char* data, size_t size, size_t count, void* userData) noexcept
        {
            auto numBytes = size * count;
            auto& body = *static_cast<ArrivingBody*> (userData);

            // An exception must not unwind through libcurl. Returning a short count aborts the
            // transfer, and the body keeps what it had.
            if (numBytes > body.maxBytes - body.size)
            {
                body.tooLarge = true;
                return 0;
            }

            try
            {
                if (body.block.getSize() - body.size < numBytes)
                    body.block.setSize (juce::jlimit (body.size + numBytes, body.maxBytes, body.block.getSize() * 2 + 16384));

                std::memcpy (static_cast<char*> (body.block.getData()) + body.size, data, numBytes);
                body.size += numBytes;
                return numBytes;
            }
            catch (...)
            {
                return 0;
            }
        }

        /** Watches one request, its redirects included, for the minimum rate, the size of its
        headers, the transfer codings it is sent and its deadline. Every byte that arrives, of a
        header or of a body, of any hop, counts towards the rate; a window is judged by what
        arrived within it alone, so a trickle that keeps coming is given up all the same. */
        struct TransferWatch
        {
            std::chrono::milliseconds window = Settings::getStallWindow();
            Clock::time_point deadline;
            Clock::time_point windowStart = Clock::now();
            juce::int64 received = 0, receivedAtWindowStart = 0;
            curl_off_t lastBodyProgress = 0;
            size_t headerBytes = 0;
            bool bodyBegan = false;
            CURL* handle = nullptr;
            juce::StringArray addresses; // the address asked for, then each a redirect led to
            bool stalled = false, headersTooLarge = false, codingRefused = false, deadlinePassed = false;
            TlsPeerCheck::Checker* peerCheck = nullptr; // the program's own check of servers, where it makes one
            TlsPeerCheck::Verdict refusal;              // why the server was refused before the request went out
            char libraryMessage[CURL_ERROR_SIZE] = {};  // libcurl's words for a failure (its error buffer)

            /** False when the transfer must stop. */
            bool check() noexcept
            {
                auto now = Clock::now();

                if (now >= deadline)
                {
                    deadlinePassed = true;
                    return false;
                }

                if (now - windowStart >= window)
                {
                    if (received - receivedAtWindowStart < minBytesPerStallWindow)
                    {
                        stalled = true;
                        return false;
                    }

                    windowStart = now;
                    receivedAtWindowStart = received;
                }

                return true;
            }
        };

        // libcurl calls this often while data moves and about once a second while nothing does,
        // from the name look-up on. Its body count starts again with each hop of a redirect.
        int checkTransfer (void* userData, curl_off_t, curl_off_t bodyReceived, curl_off_t, curl_off_t) noexcept
        {
            auto& watch = *static_cast<TransferWatch*> (userData);

            if (bodyReceived != watch.lastBodyProgress)
            {
                watch.received += bodyReceived > watch.lastBodyProgress ? bodyReceived - watch.lastBodyProgress : bodyReceived;
                watch.lastBodyProgress = bodyReceived;
                watch.bodyBegan = true;
            }

            return watch.check() ? 0 : 1;
        }

        /** True when a Transfer-Encoding header names only codings that cannot inflate a body. The
        program asks for none: a compressed one is a server's own idea, and 1 MB of it can
        inflate to gigabytes. */
        bool namesOnlyPlainCodings (const juce::String& line)
        {
            auto codings = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (":", false, false), ",", {});
            codings.trim();
            codings.removeEmptyStrings();

            for (auto& coding : codings)
                if (! coding.equalsIgnoreCase ("chunked") && ! coding.equalsIgnoreCase ("identity"))
                    return false;

            return true;
        }

        // One call per header line (libcurl holds a line back until it is whole), of every hop.
        size_t noteHeader (char* data, size_t size, size_t count, void* userData) noexcept
        {
            auto numBytes = size * count;
            auto& watch = *static_cast<TransferWatch*> (userData);
            watch.received += (juce::int64) numBytes;
            watch.headerBytes += numBytes;

            if (watch.headerBytes > maxHeaderBytes)
            {
                watch.headersTooLarge = true;
                return 0;
            }

            // A status line begins each hop's headers; libcurl has moved to a redirect's address
            // by then. A proxy's answer to CONNECT has one too, for the same address.
            if (numBytes > 5 && std::memcmp (data, "HTTP/", 5) == 0)
            {
                char* address = nullptr;

                if (curl_easy_getinfo (watch.handle, CURLINFO_EFFECTIVE_URL, &address) == CURLE_OK && address != nullptr
                    && watch.addresses[watch.addresses.size() - 1] != address)
                    watch.addresses.add (juce::String::fromUTF8 (address));
            }

            // Compared byte by byte: a header's bytes need not be text.
            static constexpr char transferEncoding[] = "transfer-encoding:";
            constexpr auto nameLength = sizeof (transferEncoding) - 1;
            auto isTransferEncoding = numBytes > nameLength
                                      && std::equal (transferEncoding, transferEncoding + nameLength, data,
                                                     [] (char name, char c) { return name == (char) std::tolower ((unsigned char) c); });

            if (isTransferEncoding && ! namesOnlyPlainCodings (juce::String::fromUTF8 (data, (int) numBytes)))
            {
                watch.codingRefused = true;
                return 0;
            }

            return watch.check() ? numBytes : 0;
        }

        /** True when libcurl's TLS is OpenSSL: its description of a certificate (CURLINFO_CERTINFO)
        then lists the certificate's extensions, and its error buffer says why a handshake failed in
        the words classifyTlsProblem knows. */
        bool usesOpenSsl()
        {
            const auto* tls = curl_version_info (CURLVERSION_NOW)->ssl_version;
            return tls != nullptr && std::strncmp (tls, "OpenSSL", 7) == 0;
        }

        /** True when libcurl's TLS is Windows' Schannel, which checks revocation strictly unless told. */
        bool usesSchannel()
        {
            const auto* tls = curl_version_info (CURLVERSION_NOW)->ssl_version;
            return tls != nullptr && std::strncmp (tls, "Schannel", 8) == 0;
        }

#if LIBCURL_VERSION_NUM >= 0x075000
        /** The host name of an address ("https://user@host:port/path"), without an IPv6 address's brackets. */
        juce::String hostOf (const juce::String& address)
        {
            auto authority = address.fromFirstOccurrenceOf ("://", false, false).initialSectionNotContaining ("/?#");
            authority = authority.fromLastOccurrenceOf ("@", false, false);

            if (authority.startsWithChar ('['))
                return authority.substring (1).upToFirstOccurrenceOf ("]", false, false);

            return authority.upToFirstOccurrenceOf (":", false, false);
        }

        /** Called once the connection is ready, before the request goes out, for every request and
        every hop of its redirects, on a new connection or a kept one alike. Where the program
        checks servers itself (TlsPeerCheck), an https server is checked here: through a proxy's
        tunnel too, since the secure connection is the server's own. Else libcurl accepts a
        certificate without any subject alternative name when its subject's common name is the
        host; browsers have refused that for years, and so does the program. A reused connection
        was looked at when it was made (libcurl then describes no certificate). */
        int checkCertificate (void* userData, char*, char*, int, int) noexcept
        {
            auto& watch = *static_cast<TransferWatch*> (userData);

            if (watch.peerCheck != nullptr)
            {
                try
                {
                    char* address = nullptr;

                    if (curl_easy_getinfo (watch.handle, CURLINFO_EFFECTIVE_URL, &address) != CURLE_OK || address == nullptr)
                        watch.refusal = { TlsProblem::other, "the address being requested is unknown" };
                    else if (juce::String (address).startsWithIgnoreCase ("https:"))
                        watch.refusal = watch.peerCheck->check (watch.handle, hostOf (juce::String::fromUTF8 (address)));
                }
                catch (...)
                {
                    watch.refusal = { TlsProblem::other, "the server's certificate could not be checked" };
                }

                return watch.refusal.problem == TlsProblem::none ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
            }

            curl_certinfo* certificates = nullptr;

            if (curl_easy_getinfo (watch.handle, CURLINFO_CERTINFO, &certificates) != CURLE_OK || certificates == nullptr
                || certificates->num_of_certs < 1)
                return CURL_PREREQFUNC_OK;

            static constexpr char alternativeNames[] = "X509v3 Subject Alternative Name:";

            for (auto* field = certificates->certinfo[0]; field != nullptr; field = field->next)
                if (std::strncmp (field->data, alternativeNames, sizeof (alternativeNames) - 1) == 0)
                    return CURL_PREREQFUNC_OK;

            watch.refusal.problem = TlsProblem::onlyCommonName;
            return CURL_PREREQFUNC_ABORT;
        }
#endif

        /** Why a handshake failed, from the TLS library's words (OpenSSL's, or the error codes of
        Windows' Schannel, through libcurl's error buffer); other when they are none of these. */
        TlsProblem classifyTlsProblem (const char* message)
        {
            std::string text (message);
            std::transform (text.begin(), text.end(), text.begin(), [] (char c) { return (char) std::tolower ((unsigned char) c); });

            static const std::pair<const char*, TlsProblem> phrases[] = {
                { "certificate has expired", TlsProblem::expired },
                { "certificate is not yet valid", TlsProblem::notYetValid },
                { "no alternative certificate subject name matches", TlsProblem::otherHost },
                { "does not match target host name", TlsProblem::otherHost },
                { "self-signed certificate", TlsProblem::selfSigned },
                { "self signed certificate", TlsProblem::selfSigned },
                { "unable to get local issuer certificate", TlsProblem::untrustedIssuer },
                { "unable to get issuer certificate", TlsProblem::untrustedIssuer },
                { "certificate revoked", TlsProblem::revoked },
                { "key too weak", TlsProblem::weakKey },
                { "key too small", TlsProblem::weakKey },
                { "digest algorithm too weak", TlsProblem::weakSignature },
                { "md too weak", TlsProblem::weakSignature },
                { "unsupported protocol", TlsProblem::outdatedProtocol },
                { "protocol version", TlsProblem::outdatedProtocol },
                { "no protocols available", TlsProblem::outdatedProtocol },
                { "legacy sigalg", TlsProblem::outdatedProtocol },
                { "wrong version number", TlsProblem::notTls },
                { "packet length too long", TlsProblem::notTls },
                { "ssl_error_syscall", TlsProblem::closedInHandshake },
                { "unexpected eof", TlsProblem::closedInHandshake },
                { "connection reset", TlsProblem::closedInHandshake },
                { "sec_e_cert_expired", TlsProblem::expired },
                { "sec_e_wrong_principal", TlsProblem::otherHost },
                { "sec_e_untrusted_root", TlsProblem::untrustedIssuer },
                { "crypt_e_revoked", TlsProblem::revoked },
            };

            for (auto& [phrase, problem] : phrases)
                if (text.find (phrase) != std::string::npos)
                    return problem;

            return TlsProblem::other;
        }

        Failure classify (CURLcode code, long status, bool bodyBegan)
        {
            auto isOneOf = [code] (std::initializer_list<CURLcode> codes) {
                return std::find (codes.begin(), codes.end(), code) != codes.end();
            };

            if (code == CURLE_OK)
                return Failure::none;

            if (code == CURLE_URL_MALFORMAT)
                return Failure::unusableAddress;

            // The address itself was checked to be http or https: after a redirect's response it was
            // the redirect's target that was refused; otherwise the answer was no HTTP.
            if (code == CURLE_UNSUPPORTED_PROTOCOL)
                return status >= 300 && status < 400 ? Failure::redirectRefused : Failure::noResponse;

            if (code == CURLE_TOO_MANY_REDIRECTS)
                return Failure::tooManyRedirects;

            if (code == CURLE_FILESIZE_EXCEEDED)
                return Failure::bodyTooLarge;

            // Before any body, libcurl's only limit is on a header line longer than it keeps
            // (100 KiB): it says "out of memory" (later versions "too large").
            if (! bodyBegan && (code == CURLE_OUT_OF_MEMORY
#if LIBCURL_VERSION_NUM >= 0x080600
                                || code == CURLE_TOO_LARGE
#endif
                                ))
                return Failure::headersTooLarge;

            if (isOneOf ({ CURLE_COULDNT_RESOLVE_HOST, CURLE_COULDNT_RESOLVE_PROXY }))
                return Failure::hostNotFound;

            if (isOneOf ({ CURLE_SSL_CONNECT_ERROR, CURLE_PEER_FAILED_VERIFICATION, CURLE_SSL_CERTPROBLEM,
                           CURLE_SSL_CIPHER, CURLE_SSL_CACERT_BADFILE, CURLE_SSL_ISSUER_ERROR,
                           CURLE_SSL_PINNEDPUBKEYNOTMATCH, CURLE_SSL_INVALIDCERTSTATUS, CURLE_SSL_CRL_BADFILE,
                           CURLE_USE_SSL_FAILED }))
                return Failure::secureConnectionFailed;

            // A transfer cut short after its status line still delivered a response.
            if (status != 0)
                return Failure::none;

            if (isOneOf ({ CURLE_COULDNT_CONNECT, CURLE_OPERATION_TIMEDOUT }))
                return Failure::cannotConnect;

            if (isOneOf ({ CURLE_GOT_NOTHING, CURLE_RECV_ERROR, CURLE_SEND_ERROR, CURLE_PARTIAL_FILE }))
                return Failure::noResponse;

            return Failure::otherError;
        }
    }

    /** One easy handle for the whole session: libcurl keeps its connections, its cache of resolved
    names and its TLS sessions with the handle, in memory, and drops them all with it. */
    struct Session::Connection
    {
        std::unique_ptr<CURL, EasyHandleDeleter> handle;
        TlsPeerCheck::Checker peerCheck;
        bool usable = false;

        // The latest deadline a transfer of this session was stopped for. libcurl's own time-out
        // may end a transfer a little before the deadline by the clock; the requests after it
        // with that deadline are refused all the same, as they would be a moment later.
        Clock::time_point deadlineReached = Clock::time_point::min();

        Connection()
        {
            initialiseOnce();
            handle.reset (curl_easy_init());

            if (handle == nullptr)
                return;

            auto* h = handle.get();
            auto userAgent = juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;

            auto extraCertificates = Settings::getExtraTrustedCertificates();

            usable = // Only web addresses, also after a redirect: the program makes HTTP GETs only.
#if LIBCURL_VERSION_NUM >= 0x075500
                curl_easy_setopt (h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
                && curl_easy_setopt (h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK
#else
                curl_easy_setopt (h, CURLOPT_PROTOCOLS, (long) (CURLPROTO_HTTP | CURLPROTO_HTTPS)) == CURLE_OK
                && curl_easy_setopt (h, CURLOPT_REDIR_PROTOCOLS, (long) (CURLPROTO_HTTP | CURLPROTO_HTTPS)) == CURLE_OK
#endif
                && curl_easy_setopt (h, CURLOPT_HTTPGET, 1L) == CURLE_OK
                && curl_easy_setopt (h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
                && curl_easy_setopt (h, CURLOPT_MAXREDIRS, 5L) == CURLE_OK
                && curl_easy_setopt (h, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK
                // Signals cannot reach the right thread; name look-ups must not use them.
                && curl_easy_setopt (h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
                && curl_easy_setopt (h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK
                && curl_easy_setopt (h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK
                // A peer that vanished (a laptop that slept, a Wi-Fi change) is noticed by the
                // system, also on a connection kept open between two requests.
                && curl_easy_setopt (h, CURLOPT_TCP_KEEPALIVE, 1L) == CURLE_OK
                && curl_easy_setopt (h, CURLOPT_TCP_KEEPIDLE, 30L) == CURLE_OK
                && curl_easy_setopt (h, CURLOPT_TCP_KEEPINTVL, 15L) == CURLE_OK
                && curl_easy_setopt (h, CURLOPT_WRITEFUNCTION, appendToBody) == CURLE_OK
                && curl_easy_setopt (h, CURLOPT_HEADERFUNCTION, noteHeader) == CURLE_OK
                && curl_easy_setopt (h, CURLOPT_XFERINFOFUNCTION, checkTransfer) == CURLE_OK
                && curl_easy_setopt (h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK
                && (extraCertificates.empty()
                    || curl_easy_setopt (h, CURLOPT_CAINFO, extraCertificates.c_str()) == CURLE_OK)
#if LIBCURL_VERSION_NUM >= 0x075000
                && (! usesOpenSsl()
                    || (curl_easy_setopt (h, CURLOPT_CERTINFO, 1L) == CURLE_OK
                        && curl_easy_setopt (h, CURLOPT_PREREQFUNCTION, checkCertificate) == CURLE_OK))
                && (! TlsPeerCheck::Checker::isMade() || curl_easy_setopt (h, CURLOPT_PREREQFUNCTION, checkCertificate) == CURLE_OK)
#else
                // Without the hook, servers the program must check itself would go unchecked: no
                // download rather than an unchecked one.
                && ! TlsPeerCheck::Checker::isMade()
#endif
                // Revocation as browsers check it: a revoked certificate is refused, a revocation
                // server that cannot be reached (a firewall, an inspecting proxy's own authority)
                // does not stop the connection.
                && (! usesSchannel() || curl_easy_setopt (h, CURLOPT_SSL_OPTIONS, (long) CURLSSLOPT_REVOKE_BEST_EFFORT) == CURLE_OK);
        }
    };

    Session::Session() : connection (std::make_unique<Connection>()) {}
    Session::~Session() = default;

    Result Session::get (const juce::URL& address, juce::MemoryBlock& body, const Limits& limits)
    {
        body.reset();

        auto text = makeRequestable (address.toString (true));
        auto fail = [&limits] (Failure failure) { return Result { failure, 0, limits.maxBodyBytes }; };

        if (! isWebAddress (text))
            return fail (Failure::unusableAddress);

        if (Clock::now() >= limits.deadline || limits.deadline <= connection->deadlineReached)
            return fail (Failure::deadlinePassed);

        if (! connection->usable)
            return fail (Failure::otherError);

        auto* handle = connection->handle.get();

        if (curl_easy_setopt (handle, CURLOPT_URL, text.toRawUTF8()) != CURLE_OK)
            return fail (Failure::unusableAddress);

        // The system's proxy for this address where it has one to say (a redirect keeps it), else
        // libcurl's own choice from the environment.
        auto proxy = SystemProxy::forAddress (text);

        if (curl_easy_setopt (handle, CURLOPT_PROXY, proxy.has_value() ? proxy->c_str() : nullptr) != CURLE_OK)
            return fail (Failure::otherError);

        auto attempt = [&] (bool onFreshConnection, bool& wasReused) {
            body.reset();
            ArrivingBody arriving { body, limits.maxBodyBytes };
            TransferWatch watch;
            watch.deadline = limits.deadline;
            watch.handle = handle;
            watch.peerCheck = TlsPeerCheck::Checker::isMade() ? &connection->peerCheck : nullptr;
            watch.addresses.add (text);

            // The deadline also as libcurl's own time-out, so that it is kept to the millisecond
            // rather than at the next progress call.
            auto timeLeft = limits.deadline == Clock::time_point::max()
                                ? 0L
                                : (long) juce::jmax ((juce::int64) 1, (juce::int64) std::chrono::duration_cast<std::chrono::milliseconds> (limits.deadline - Clock::now()).count());

            auto configured = curl_easy_setopt (handle, CURLOPT_WRITEDATA, &arriving) == CURLE_OK
                              && curl_easy_setopt (handle, CURLOPT_HEADERDATA, &watch) == CURLE_OK
                              && curl_easy_setopt (handle, CURLOPT_XFERINFODATA, &watch) == CURLE_OK
                              && curl_easy_setopt (handle, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) limits.maxBodyBytes) == CURLE_OK
                              && curl_easy_setopt (handle, CURLOPT_TIMEOUT_MS, timeLeft) == CURLE_OK
                              && curl_easy_setopt (handle, CURLOPT_FRESH_CONNECT, onFreshConnection ? 1L : 0L) == CURLE_OK
#if LIBCURL_VERSION_NUM >= 0x075000
                              && curl_easy_setopt (handle, CURLOPT_PREREQDATA, &watch) == CURLE_OK
#endif
                              && curl_easy_setopt (handle, CURLOPT_ERRORBUFFER, watch.libraryMessage) == CURLE_OK;

            if (! configured)
                return fail (Failure::otherError);

            auto code = curl_easy_perform (handle);
            body.setSize (arriving.size);

            // libcurl may write to its error buffer whenever it is called; this one ends here.
            curl_easy_setopt (handle, CURLOPT_ERRORBUFFER, nullptr);

            long status = 0, numNewConnections = 0;
            curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_getinfo (handle, CURLINFO_NUM_CONNECTS, &numNewConnections);

            // A proxy that refuses to open a tunnel to an https address answers CONNECT, not the
            // request: its status (a 407 that wants a password, most often) is the answer there is.
            if (long connectStatus = 0; status == 0 && curl_easy_getinfo (handle, CURLINFO_HTTP_CONNECTCODE, &connectStatus) == CURLE_OK
                                        && connectStatus >= 300)
                status = connectStatus;
            wasReused = numNewConnections == 0;

            Result result { classify (code, status, watch.bodyBegan || arriving.size > 0), status, limits.maxBodyBytes };
            result.redirects = watch.addresses;
            result.redirects.remove (0);

            if (arriving.tooLarge)
                result.failure = Failure::bodyTooLarge;
            else if (watch.headersTooLarge)
                result.failure = Failure::headersTooLarge;
            else if (watch.codingRefused)
                result.failure = Failure::transferCodingRefused;
            else if (watch.deadlinePassed || (code == CURLE_OPERATION_TIMEDOUT && timeLeft > 0))
                result.failure = Failure::deadlinePassed;
            else if (watch.stalled)
                result.failure = Failure::stalled;
            else if (watch.refusal.problem != TlsProblem::none)
                result.failure = Failure::secureConnectionFailed;

            if (result.failure == Failure::secureConnectionFailed)
            {
                result.tlsProblem = watch.refusal.problem != TlsProblem::none ? watch.refusal.problem : classifyTlsProblem (watch.libraryMessage);
                result.libraryMessage = watch.refusal.message.isNotEmpty()
                                            ? watch.refusal.message
                                            : UnsafeCharacters::readUtf8 (watch.libraryMessage, std::strlen (watch.libraryMessage));
            }

            if (! result.succeeded())
                body.reset();

            return result;
        };

        bool wasReused = false;
        auto result = attempt (false, wasReused);

        // A kept-alive connection can turn out unusable only once it is used: the server closed it
        // meanwhile (libcurl itself retries that case), or sent more than the length it announced
        // last time, so that the leftover bytes stand where this answer should begin. Such a request
        // goes again, once, over a new connection, as it would have gone without the reuse.
        if (wasReused && result.status == 0 && (result.failure == Failure::noResponse || result.failure == Failure::otherError))
            result = attempt (true, wasReused);

        if (result.failure == Failure::deadlinePassed)
            connection->deadlineReached = std::max (connection->deadlineReached, limits.deadline);

        return result;
    }

}
