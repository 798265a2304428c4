#include "HttpFetch.h"

#include <cstring>
#include <mutex>

// The benchmarks build one copy of the installer that fetches through the framework's stream, to
// compare the two ways end to end.
#if JUCE_LINUX && ! QUILLMOOR_BENCHMARK_FRAMEWORK_STREAM
 #define QUILLMOOR_FETCH_WITH_LIBCURL 1
 #include <curl/curl.h>
#else
 #define QUILLMOOR_FETCH_WITH_LIBCURL 0
#endif

namespace HttpFetch
{
bool getWithFrameworkStream (const juce::URL& address, juce::MemoryBlock& body)
{
    body.reset();

    juce::WebInputStream stream (address, false);
    stream.withNumRedirectsToFollow (5);

    if (! stream.connect (nullptr))
        return false;

    // One byte more than allowed tells a body that is too large from one that fits exactly.
    stream.readIntoMemoryBlock (body, (juce::pointer_sized_int) maxBodySize + 1);

    if (body.getSize() > maxBodySize)
    {
        body.reset();
        return false;
    }

    return true;
}

#if QUILLMOOR_FETCH_WITH_LIBCURL
//==============================================================================
/*  On Linux the framework's stream reports a refused connection as connected, and waits 100 ms
    before every request's first byte, so requests go to libcurl directly, configured as the
    framework configures it: the same user agent, redirects, no time-out, certificates checked.
*/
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
        void operator() (CURL* handle) const noexcept   { curl_easy_cleanup (handle); }
    };

    /** The body as it arrives. Its block grows by doubling: appending chunk by chunk to a block of
        exactly the size so far would copy a large body over and over. */
    struct ArrivingBody
    {
        juce::MemoryBlock& block;
        size_t size = 0;
        bool tooLarge = false;
    };

    size_t appendToBody (char* data, size_t size, size_t count, void* userData) noexcept
    {
        auto numBytes = size * count;
        auto& body = *static_cast<ArrivingBody*> (userData);

        // An exception must not unwind through libcurl. Returning a short count aborts the
        // transfer, and the body keeps what it had.
        if (numBytes > maxBodySize - body.size)
        {
            body.tooLarge = true;
            return 0;
        }

        try
        {
            if (body.block.getSize() - body.size < numBytes)
                body.block.setSize (juce::jlimit (body.size + numBytes, maxBodySize, body.block.getSize() * 2 + 16384));

            std::memcpy (static_cast<char*> (body.block.getData()) + body.size, data, numBytes);
            body.size += numBytes;
            return numBytes;
        }
        catch (...)
        {
            return 0;
        }
    }
}

bool get (const juce::URL& address, juce::MemoryBlock& body)
{
    body.reset();

    auto text = address.toString (true);

    if (text.isEmpty())
        return false;

    initialiseOnce();

    std::unique_ptr<CURL, EasyHandleDeleter> curl (curl_easy_init());

    if (curl == nullptr)
        return false;

    auto* handle = curl.get();
    ArrivingBody arriving { body };
    auto userAgent = juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;

    auto configured = curl_easy_setopt (handle, CURLOPT_URL, text.toRawUTF8()) == CURLE_OK
                   // Only web addresses, also after a redirect: the program makes HTTP GETs only.
                  #if LIBCURL_VERSION_NUM >= 0x075500
                   && curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
                   && curl_easy_setopt (handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK
                  #else
                   && curl_easy_setopt (handle, CURLOPT_PROTOCOLS, (long) (CURLPROTO_HTTP | CURLPROTO_HTTPS)) == CURLE_OK
                   && curl_easy_setopt (handle, CURLOPT_REDIR_PROTOCOLS, (long) (CURLPROTO_HTTP | CURLPROTO_HTTPS)) == CURLE_OK
                  #endif
                   && curl_easy_setopt (handle, CURLOPT_HTTPGET, 1L) == CURLE_OK
                   && curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
                   && curl_easy_setopt (handle, CURLOPT_MAXREDIRS, 5L) == CURLE_OK
                   && curl_easy_setopt (handle, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK
                   // Signals cannot reach the right thread; name look-ups must not use them.
                   && curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
                   && curl_easy_setopt (handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK
                   && curl_easy_setopt (handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK
                   && curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, appendToBody) == CURLE_OK
                   && curl_easy_setopt (handle, CURLOPT_WRITEDATA, &arriving) == CURLE_OK;

    if (! configured)
        return false;

    // The result code is not needed: a transfer that failed before any response has no status,
    // and one cut short after its status line keeps what arrived.
    curl_easy_perform (handle);
    body.setSize (arriving.size);

    if (arriving.tooLarge)
    {
        body.reset();
        return false;
    }

    long status = 0;
    curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);
    return status != 0;
}

#else
//==============================================================================
void initialiseOnce() {}
bool canInitialiseOnAnyThread()  { return true; }

bool get (const juce::URL& address, juce::MemoryBlock& body)
{
    return getWithFrameworkStream (address, body);
}
#endif
}
