#include "LinkLauncher.h"

#include <windows.h>
#include <shellapi.h>

namespace LinkLauncher
{
    bool launch (const juce::String& address)
    {
        // The shell opens the address with the handler registered for its scheme, the default
        // browser for http and https: the address is the one thing handed over, exactly as written,
        // and no command line is built from it.
        auto result = ShellExecuteW (nullptr, L"open", address.toWideCharPointer(), nullptr, nullptr, SW_SHOWNORMAL);

        // Anything above 32 means the shell started the handler.
        return reinterpret_cast<INT_PTR> (result) > 32;
    }
}
