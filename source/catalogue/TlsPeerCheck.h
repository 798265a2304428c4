#pragma once

#include "HttpFetch.h"

#include <memory>

/** The program's own check of a secure connection's server, made once the connection is ready and
    before the request goes out, where the TLS library leaves the check to a system that may not
    make it (Schannel: Wine's accepts every certificate). One file per TLS library in source/native.
*/
namespace TlsPeerCheck
{
    /** What the check found: TlsProblem::none when the server may be asked. */
    struct Verdict
    {
        HttpFetch::TlsProblem problem = HttpFetch::TlsProblem::none;
        juce::String message {}; // the system's words for what it found, for TlsProblem::other above all
    };

    /** Checks the servers of one download session, remembering each verdict for the certificate and
        host it was given for, so that a connection that is kept, or made again to the same server,
        costs no second look. Not for use by two threads at once. */
    class Checker
    {
    public:
        Checker();
        ~Checker();

        /** True when this build checks servers itself; false where the TLS library's own check is
            the one made (check() is then never called). */
        static bool isMade();

        /** Checks the server of the secure connection that curlHandle (libcurl's easy handle) is
            about to send its request over: its certificate's chain up to an authority this machine
            trusts (or the extra certificates the tests trust), its validity in time, that it names
            hostName in a subject alternative name, and that it is not revoked (as far as the
            authority's revocation servers can be reached). */
        Verdict check (void* curlHandle, const juce::String& hostName);

    private:
        struct Remembered;
        std::unique_ptr<Remembered> remembered;

        JUCE_DECLARE_NON_COPYABLE (Checker)
    };
}
