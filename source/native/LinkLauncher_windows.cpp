#include "LinkLauncher.h"
#include "DetachedWork.h"
#include "LinkOpener.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <atomic>
#include <string>
#include <thread>

namespace
{
    /** Launches still waiting on the shell. The shell may never return (Wine's hangs on an address
        of a thousand characters or so), and each launch that does not holds its thread for good: a
        few at once are allowed; beyond them a click opens nothing rather than gather threads. */
    constexpr int maxLaunchesWaiting = 4;
    std::atomic<int> launchesWaiting { 0 };

    /** Wine's shell (Wine 8) hands the browser at most 979 characters of an address: beyond them it
        hands over nothing or a cut address, and from 1,000 it never returns. */
    constexpr size_t maxWineAddressLength = 979;

    bool runsUnderWine()
    {
        static const bool underWine = GetProcAddress (GetModuleHandleW (L"ntdll.dll"), "wine_get_version") != nullptr;
        return underWine;
    }
}

namespace LinkLauncher
{
    bool launch (const juce::String& address)
    {
        // The framework's wide strings are UTF-16 here, counted as the shell counts.
        std::wstring text (address.toWideCharPointer());

        if (text.size() > (runsUnderWine() ? maxWineAddressLength : (size_t) LinkOpener::maxWindowsAddressLength))
            return false;

        if (launchesWaiting.fetch_add (1) >= maxLaunchesWaiting)
        {
            --launchesWaiting;
            return false;
        }

        // The shell runs on a thread of its own, so that a click never holds the window: it may
        // take its time to find the browser, or never come back. The end of the run does not wait
        // for it (DetachedWork).
        DetachedWork::begin();

        std::thread ([text = std::move (text)] {
            // The shell's handlers may be COM objects, which want a single-threaded apartment.
            const auto com = CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

            // The shell opens the address with the handler registered for its scheme, the default
            // browser for http and https: the address is the one thing handed over, exactly as
            // written, and no command line is built from it.
            ShellExecuteW (nullptr, L"open", text.c_str(), nullptr, nullptr, SW_SHOWNORMAL);

            if (SUCCEEDED (com))
                CoUninitialize();

            --launchesWaiting;
            DetachedWork::end();
        }).detach();

        return true;
    }
}
