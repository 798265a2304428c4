#include "SystemProxy.h"
#include "DetachedWork.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The user's proxy settings, as Windows' own HTTP stacks apply them: automatic configuration first
// (a proxy auto-config script found by WPAD or given by its address), then the static proxy with
// its bypass list, else a direct connection. libcurl reads only the environment's proxies.
namespace SystemProxy
{
    namespace
    {
        using Clock = std::chrono::steady_clock;

        /** How long the settings and what automatic configuration answered are kept: a change of
            network or of settings is seen by the requests after that. */
        constexpr std::chrono::minutes settingsLifetime { 5 };

        /** The longest a request waits for automatic configuration (finding the script, fetching
            and running it): a script server that does not answer costs the first request this,
            once; the requests after it use the static settings until the settings are read again. */
        constexpr std::chrono::milliseconds automaticConfigurationTimeLimit { 3000 };

        struct Settings
        {
            bool autoDetect = false;
            std::wstring autoConfigUrl, proxy, bypass;
        };

        std::wstring takeGlobalString (LPWSTR text)
        {
            std::wstring result (text != nullptr ? text : L"");

            if (text != nullptr)
                GlobalFree (text);

            return result;
        }

        std::wstring readRegistryString (HKEY key, const wchar_t* name)
        {
            DWORD type = 0, size = 0;

            if (RegQueryValueExW (key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)
                || size == 0 || size > 64 * 1024)
                return {};

            std::vector<wchar_t> text (size / sizeof (wchar_t) + 1, L'\0');

            if (RegQueryValueExW (key, name, nullptr, &type, reinterpret_cast<BYTE*> (text.data()), &size) != ERROR_SUCCESS)
                return {};

            return std::wstring (text.data());
        }

        Settings readSettings()
        {
            Settings settings;
            WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config {};

            if (WinHttpGetIEProxyConfigForCurrentUser (&config))
            {
                settings.autoDetect = config.fAutoDetect != FALSE;
                settings.autoConfigUrl = takeGlobalString (config.lpszAutoConfigUrl);
                settings.proxy = takeGlobalString (config.lpszProxy);
                settings.bypass = takeGlobalString (config.lpszProxyBypass);
            }

            // The connection's settings may hold no proxy where the per-user values that WinINet
            // reads do (written beside them by Windows' settings, by policies and scripts, and the
            // only ones Wine's settings keep): those count as well.
            if (settings.proxy.empty() && settings.autoConfigUrl.empty())
            {
                HKEY key = nullptr;

                if (RegOpenKeyExW (HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                                   KEY_READ, &key)
                    == ERROR_SUCCESS)
                {
                    DWORD enabled = 0, type = 0, size = sizeof (enabled);

                    if (RegQueryValueExW (key, L"ProxyEnable", nullptr, &type, reinterpret_cast<BYTE*> (&enabled), &size) == ERROR_SUCCESS
                        && type == REG_DWORD && enabled != 0)
                    {
                        settings.proxy = readRegistryString (key, L"ProxyServer");
                        settings.bypass = readRegistryString (key, L"ProxyOverride");
                    }

                    settings.autoConfigUrl = readRegistryString (key, L"AutoConfigURL");
                    RegCloseKey (key);
                }
            }

            return settings;
        }

        std::wstring toLower (std::wstring text)
        {
            for (auto& c : text)
                c = (wchar_t) std::towlower ((wint_t) c);

            return text;
        }

        std::wstring widen (const juce::String& text)
        {
            return text.toWideCharPointer();
        }

        std::string narrow (const std::wstring& text)
        {
            return juce::String (text.c_str()).toStdString();
        }

        std::vector<std::wstring> splitList (const std::wstring& text)
        {
            std::vector<std::wstring> items;
            std::wstring item;

            for (auto c : text + L";")
            {
                if (c == L';' || c == L',' || std::iswspace ((wint_t) c))
                {
                    if (! item.empty())
                        items.push_back (item);

                    item.clear();
                }
                else
                {
                    item += c;
                }
            }

            return items;
        }

        /** The parts of a request's address that choose its proxy. */
        struct Target
        {
            std::wstring scheme, host; // lower case; an IPv6 host without its brackets
            int port = 0;
            std::wstring url;
        };

        std::optional<Target> parseAddress (const juce::String& address)
        {
            Target target;
            target.url = widen (address);
            auto schemeEnd = address.indexOf ("://");

            if (schemeEnd <= 0)
                return std::nullopt;

            target.scheme = toLower (widen (address.substring (0, schemeEnd)));
            auto rest = address.substring (schemeEnd + 3);
            auto authority = rest.substring (0, juce::jmin (rest.indexOfChar ('/') < 0 ? rest.length() : rest.indexOfChar ('/'),
                                                            rest.indexOfChar ('?') < 0 ? rest.length() : rest.indexOfChar ('?'),
                                                            rest.indexOfChar ('#') < 0 ? rest.length() : rest.indexOfChar ('#')));
            authority = authority.fromLastOccurrenceOf ("@", false, false);
            juce::String host, port;

            if (authority.startsWithChar ('['))
            {
                host = authority.substring (1).upToFirstOccurrenceOf ("]", false, false);
                port = authority.fromFirstOccurrenceOf ("]:", false, false);
            }
            else
            {
                host = authority.upToFirstOccurrenceOf (":", false, false);
                port = authority.fromFirstOccurrenceOf (":", false, false);
            }

            target.host = toLower (widen (host));
            target.port = port.isNotEmpty() ? port.getIntValue() : (target.scheme == L"https" ? 443 : 80);
            return target.host.empty() ? std::nullopt : std::optional<Target> (target);
        }

        /** True for a loopback address, which goes direct unless the bypass list says "<-loopback>". */
        bool isDirectLoopback (const std::wstring& bypassList, const Target& target)
        {
            const auto& host = target.host;
            auto entries = splitList (toLower (bypassList));
            return (host == L"localhost" || host == L"::1" || host.rfind (L"127.", 0) == 0)
                   && std::find (entries.begin(), entries.end(), L"<-loopback>") == entries.end();
        }

        /** A bypass entry's pattern against a host: '*' stands for any run of characters. */
        bool matchesPattern (const std::wstring& pattern, const std::wstring& text)
        {
            size_t p = 0, t = 0, starAt = std::wstring::npos, resumeAt = 0;

            while (t < text.size())
            {
                if (p < pattern.size() && pattern[p] == L'*')
                {
                    starAt = p++;
                    resumeAt = t;
                }
                else if (p < pattern.size() && pattern[p] == text[t])
                {
                    ++p;
                    ++t;
                }
                else if (starAt != std::wstring::npos)
                {
                    p = starAt + 1;
                    t = ++resumeAt;
                }
                else
                {
                    return false;
                }
            }

            while (p < pattern.size() && pattern[p] == L'*')
                ++p;

            return p == pattern.size();
        }

        /** True when the bypass list sends the target direct, as Windows reads the list: entries
            apart by ';' (or white space), each a host pattern with '*' wildcards, optionally
            behind a scheme ("https://") and before a port (":8080"); "<local>" for every host name
            without a dot. Loopback addresses go direct unless the list says "<-loopback>". */
        bool isBypassed (const std::wstring& list, const Target& target)
        {
            if (isDirectLoopback (list, target))
                return true;

            for (auto entry : splitList (toLower (list)))
            {
                if (entry == L"<local>")
                {
                    if (target.host.find_first_of (L".:") == std::wstring::npos)
                        return true;

                    continue;
                }

                if (auto schemeEnd = entry.find (L"://"); schemeEnd != std::wstring::npos)
                {
                    if (entry.substr (0, schemeEnd) != target.scheme)
                        continue;

                    entry = entry.substr (schemeEnd + 3);
                }

                // A port after the host ("[::1]:8080", "host:8080"); an IPv6 address alone has colons too.
                auto hostPattern = entry;
                std::wstring port;

                if (! entry.empty() && entry.front() == L'[')
                {
                    auto close = entry.find (L']');
                    hostPattern = entry.substr (1, close == std::wstring::npos ? std::wstring::npos : close - 1);

                    if (close != std::wstring::npos && close + 1 < entry.size() && entry[close + 1] == L':')
                        port = entry.substr (close + 2);
                }
                else if (auto colon = entry.find (L':'); colon != std::wstring::npos && entry.find (L':', colon + 1) == std::wstring::npos)
                {
                    hostPattern = entry.substr (0, colon);
                    port = entry.substr (colon + 1);
                }

                if (! port.empty() && port != L"*" && port != std::to_wstring (target.port))
                    continue;

                if (matchesPattern (hostPattern, target.host))
                    return true;
            }

            return false;
        }

        /** The proxy of a static proxy setting for the scheme: "host:port" for every scheme, or
            "http=host:port;https=host:port" (and "socks=host:port") per scheme. Empty for none. */
        std::wstring chooseStaticProxy (const std::wstring& setting, const std::wstring& scheme)
        {
            std::wstring forAll, forScheme, socks;

            for (auto& entry : splitList (setting))
            {
                auto equals = entry.find (L'=');

                if (equals == std::wstring::npos)
                {
                    if (forAll.empty())
                        forAll = entry;
                }
                else if (toLower (entry.substr (0, equals)) == scheme)
                {
                    forScheme = entry.substr (equals + 1);
                }
                else if (toLower (entry.substr (0, equals)) == L"socks")
                {
                    socks = entry.substr (equals + 1);
                }
            }

            if (! forScheme.empty())
                return forScheme;

            if (! forAll.empty())
                return forAll;

            return socks.empty() ? std::wstring() : L"socks4://" + socks;
        }

        /** A proxy as libcurl takes it: with its scheme ("http://" where none is written), and the
            port Windows assumes (80) where none is written, not libcurl's (1080). */
        std::string toCurlProxy (const std::wstring& proxy)
        {
            if (proxy.empty())
                return {};

            auto withScheme = proxy.find (L"://") == std::wstring::npos ? L"http://" + proxy : proxy;
            auto hostStart = withScheme.find (L"://") + 3;
            auto hostEnd = withScheme.find (L'/', hostStart);
            auto authority = withScheme.substr (hostStart, hostEnd == std::wstring::npos ? std::wstring::npos : hostEnd - hostStart);
            auto afterBracket = authority.rfind (L']');
            auto colon = authority.find (L':', afterBracket == std::wstring::npos ? 0 : afterBracket);

            if (colon == std::wstring::npos && withScheme.rfind (L"http://", 0) == 0)
                withScheme.insert (hostStart + authority.size(), L":80");

            return narrow (withScheme);
        }

        /** What automatic configuration answered for one address: a proxy ("host:port"), an empty
            text for a direct connection, or nothing when it gave no answer. */
        using Answer = std::optional<std::wstring>;

        Answer askProxyScript (HINTERNET session, const std::wstring& url, const WINHTTP_AUTOPROXY_OPTIONS& options)
        {
            WINHTTP_PROXY_INFO info {};
            auto optionsCopy = options;

            if (! WinHttpGetProxyForUrl (session, url.c_str(), &optionsCopy, &info))
                return std::nullopt;

            auto proxy = takeGlobalString (info.lpszProxy);
            takeGlobalString (info.lpszProxyBypass);

            if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY)
                return std::wstring();

            // A script may name several proxies to try in turn; the first is taken.
            auto proxies = splitList (proxy);
            return proxies.empty() ? std::wstring() : proxies.front();
        }

        /** Asks automatic configuration, on a thread of its own so that the wait is bounded: what
            WinHTTP does to find and fetch a script has time-outs of its own, but not short ones. */
        Answer askAutomaticConfiguration (const Settings& settings, const std::wstring& url)
        {
            struct Exchange
            {
                std::mutex lock;
                std::condition_variable done;
                bool finished = false;
                Answer answer;
            };

            auto exchange = std::make_shared<Exchange>();

            // Counted as a detached worker: the end of the run does not wait for a script still
            // being asked.
            DetachedWork::begin();

            try
            {
                std::thread ([exchange, settings, url] {
                    Answer answer;
                    auto session = WinHttpOpen (L"Quillmoor", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);

                    if (session != nullptr)
                    {
                        const auto ms = (int) automaticConfigurationTimeLimit.count();
                        WinHttpSetTimeouts (session, ms, ms, ms, ms);
                        WINHTTP_AUTOPROXY_OPTIONS options {};

                        if (settings.autoDetect)
                        {
                            options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
                            options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
                            answer = askProxyScript (session, url, options);
                        }

                        if (! answer.has_value() && ! settings.autoConfigUrl.empty())
                        {
                            options = {};
                            options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
                            options.lpszAutoConfigUrl = settings.autoConfigUrl.c_str();
                            answer = askProxyScript (session, url, options);
                        }

                        WinHttpCloseHandle (session);
                    }

                    const std::lock_guard<std::mutex> guard (exchange->lock);
                    exchange->answer = answer;
                    exchange->finished = true;
                    exchange->done.notify_all();
                    DetachedWork::end();
                }).detach();
            }
            catch (...)
            {
                DetachedWork::end();
                return std::nullopt;
            }

            std::unique_lock<std::mutex> guard (exchange->lock);

            if (! exchange->done.wait_for (guard, automaticConfigurationTimeLimit, [&] { return exchange->finished; }))
                return std::nullopt;

            return exchange->answer;
        }

        bool environmentDecides (const std::wstring& scheme)
        {
            // Windows' environment names ignore case, as libcurl's reading of them does here.
            for (auto name : { scheme + L"_proxy", std::wstring (L"all_proxy") })
            {
                wchar_t value[8] = {};

                if (GetEnvironmentVariableW (name.c_str(), value, 8) > 0)
                    return true;
            }

            return false;
        }

        /** The settings and automatic configuration's answers, per scheme, host and port. */
        struct Cache
        {
            std::mutex lock;
            Clock::time_point readAt {};
            bool read = false;
            Settings settings;
            bool automaticFailed = false;
            std::map<std::wstring, std::wstring> answers;
        };

        Cache& getCache()
        {
            static Cache cache;
            return cache;
        }
    }

    std::optional<std::string> forAddress (const juce::String& address)
    {
        auto target = parseAddress (address);

        if (! target.has_value() || environmentDecides (target->scheme))
            return std::nullopt;

        auto& cache = getCache();
        std::unique_lock<std::mutex> guard (cache.lock);

        if (! cache.read || Clock::now() - cache.readAt > settingsLifetime)
        {
            cache.settings = readSettings();
            cache.readAt = Clock::now();
            cache.read = true;
            cache.automaticFailed = false;
            cache.answers.clear();
        }

        auto settings = cache.settings;

        // The bypass list belongs to the static proxy; a script decides for itself, but for loopback.
        if (! isDirectLoopback (settings.bypass, *target) && (settings.autoDetect || ! settings.autoConfigUrl.empty())
            && ! cache.automaticFailed)
        {
            auto key = target->scheme + L"://" + target->host + L":" + std::to_wstring (target->port);

            if (auto known = cache.answers.find (key); known != cache.answers.end())
                return toCurlProxy (known->second);

            // Asked without the lock: another request may be made meanwhile.
            guard.unlock();
            auto answer = askAutomaticConfiguration (settings, target->url);
            guard.lock();

            if (answer.has_value())
            {
                cache.answers[key] = *answer;
                return toCurlProxy (*answer);
            }

            cache.automaticFailed = true;
        }

        if (settings.proxy.empty() || isBypassed (settings.bypass, *target))
            return std::string();

        return toCurlProxy (chooseStaticProxy (settings.proxy, target->scheme));
    }
}
