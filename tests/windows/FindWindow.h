#pragma once

// Finding a program's window by its title, for the test tools that ask Windows about it.

#include <windows.h>

#include <string>

/** The visible top-level window whose title is exactly the given one, or nullptr. */
inline HWND findVisibleWindowTitled (const std::wstring& title)
{
    struct Search
    {
        const std::wstring& title;
        HWND found = nullptr;
    } search { title };

    EnumWindows (
        [] (HWND window, LPARAM context) -> BOOL {
            auto& s = *reinterpret_cast<Search*> (context);
            wchar_t text[256] {};

            if (IsWindowVisible (window) && GetWindowTextW (window, text, 256) > 0 && s.title == text)
            {
                s.found = window;
                return FALSE;
            }

            return TRUE;
        },
        reinterpret_cast<LPARAM> (&search));

    return search.found;
}
