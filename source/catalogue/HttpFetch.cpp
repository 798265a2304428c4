#include "HttpFetch.h"
#include "HttpFetchSettings.h"
#include "UnsafeCharacters.h"

#include <idn2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace HttpFetch
{
    namespace
    {
        std::atomic<long long> stallWindowForTests { 0 };

        /** Made on first use, so that it may be set while the process starts up. */
        struct ExtraCertificates
        {
            std::mutex lock;
            std::string path;
        };

        ExtraCertificates& getExtraCertificates()
        {
            static ExtraCertificates extra;
            return extra;
        }
    }

    std::chrono::milliseconds Settings::getStallWindow()
    {
        auto forTests = stallWindowForTests.load();
        return forTests > 0 ? std::chrono::milliseconds (forTests) : std::chrono::milliseconds (stallWindow);
    }

    std::string Settings::getExtraTrustedCertificates()
    {
        auto& extra = getExtraCertificates();
        std::lock_guard<std::mutex> lock (extra.lock);
        return extra.path;
    }

    namespace TestSettings
    {
        void setStallWindow (std::chrono::milliseconds window)
        {
            stallWindowForTests = (long long) window.count();
        }

        void setExtraTrustedCertificates (const juce::String& pemFilePath)
        {
            auto& extra = getExtraCertificates();
            std::lock_guard<std::mutex> lock (extra.lock);
            extra.path = pemFilePath.toStdString();
        }
    }

    bool isWebAddress (const juce::String& address)
    {
        return address.startsWithIgnoreCase ("http://") || address.startsWithIgnoreCase ("https://");
    }

    namespace
    {
        bool isAscii (const juce::String& text)
        {
            const auto* bytes = text.toRawUTF8();
            return std::none_of (bytes, bytes + std::strlen (bytes), [] (char c) { return (unsigned char) c >= 0x80; });
        }

        /** A name in Unicode in its IDNA form by libidn2 (UTS #46 processing, nontransitional, and
            IDNA 2008's rules), as libcurl converts names; empty when it is no valid IDNA name. */
        juce::String convertToIdna (const juce::String& host)
        {
            char* converted = nullptr;

            if (idn2_lookup_u8 (reinterpret_cast<const uint8_t*> (host.toRawUTF8()), reinterpret_cast<uint8_t**> (&converted),
                                IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL)
                != IDN2_OK)
                return {};

            const juce::String ascii (converted);
            idn2_free (converted);
            return ascii;
        }
    }

    juce::String toNetworkHostName (const juce::String& host)
    {
        if (host.isEmpty() || isAscii (host))
            return host;

        // What a reader cannot see, or sees as a dot or a slash, is refused before IDNA maps it
        // away or into one.
        for (auto p = host.getCharPointer(); ! p.isEmpty(); ++p)
            if (UnsafeCharacters::isInvisibleOrDirectional (*p) || UnsafeCharacters::isSpace (*p) || UnsafeCharacters::isLookAlikeDotOrSlash (*p))
                return {};

        const auto converted = convertToIdna (host);

        // The labels a reader sees must be the labels that are looked up.
        if (converted.retainCharacters (".").length() != host.retainCharacters (".").length()
            || ! converted.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_."))
            return {};

        return converted;
    }

    juce::String makeRequestable (const juce::String& address)
    {
        auto isHexDigit = [] (char c) { return juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) c) >= 0; };

        auto encode = [&] (const std::string& utf8, std::string& out) {
            for (size_t i = 0; i < utf8.size(); ++i)
            {
                auto c = (unsigned char) utf8[i];

                // A '%' that begins a valid escape stays, so an encoded address is not encoded twice.
                auto isEscape = c == '%' && i + 2 < utf8.size() && isHexDigit (utf8[i + 1]) && isHexDigit (utf8[i + 2]);
                auto mustEncode = c <= 0x20 || c >= 0x7f || (c == '%' && ! isEscape)
                                  || std::strchr ("\"<>\\^`{|}", (int) c) != nullptr;

                if (mustEncode)
                {
                    const char* hex = "0123456789ABCDEF";
                    out += '%';
                    out += hex[c >> 4];
                    out += hex[c & 15];
                }
                else
                {
                    out += (char) c;
                }
            }
        };

        // A host name in Unicode goes as the network knows it, not as escapes; one that is no
        // valid name is encoded with the rest, and no request can use it.
        auto hostStart = 0, hostEnd = 0;
        juce::String networkName;

        if (isWebAddress (address))
        {
            const auto authorityStart = address.indexOf ("://") + 3;
            const auto end = address.indexOfAnyOf ("/?#\\", authorityStart);
            const auto authorityEnd = end >= 0 ? end : address.length();
            hostStart = juce::jmax (authorityStart, address.substring (0, authorityEnd).lastIndexOfChar ('@') + 1);
            const auto portStart = address.indexOfChar (hostStart, ':');
            hostEnd = portStart >= 0 && portStart < authorityEnd ? portStart : authorityEnd;

            if (auto host = address.substring (hostStart, hostEnd); ! host.startsWithChar ('[') && ! isAscii (host))
                networkName = toNetworkHostName (host);
        }

        std::string out;
        out.reserve (address.getNumBytesAsUTF8());

        if (networkName.isEmpty())
        {
            encode (address.toStdString(), out);
        }
        else
        {
            encode (address.substring (0, hostStart).toStdString(), out);
            out += networkName.toStdString();
            encode (address.substring (hostEnd).toStdString(), out);
        }

        return juce::String::fromUTF8 (out.data(), (int) out.size());
    }

    bool get (const juce::URL& address, juce::MemoryBlock& body, const Limits& limits)
    {
        Session session;
        return session.get (address, body, limits).succeeded();
    }
}
