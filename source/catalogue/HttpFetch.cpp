#include "HttpFetch.h"
#include "HttpFetchSettings.h"

#include <atomic>
#include <cstring>
#include <mutex>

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

    juce::String makeRequestable (const juce::String& address)
    {
        auto isHexDigit = [] (char c) { return juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) c) >= 0; };

        auto utf8 = address.toStdString();
        std::string out;
        out.reserve (utf8.size());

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

        return juce::String::fromUTF8 (out.data(), (int) out.size());
    }

    bool get (const juce::URL& address, juce::MemoryBlock& body, const Limits& limits)
    {
        Session session;
        return session.get (address, body, limits).succeeded();
    }
}
