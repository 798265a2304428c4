// What Windows (here Wine, in the same prefix) says of a program's top-level window, for the window
// tests: `window-probe <title>` prints one JSON object, all in the monitor's own pixels:
//   window   the window's rectangle, frame and title bar included (GetWindowRect): x, y, w, h
//   client   its client area on the screen, which the program's view fills: x, y, w, h
//   work     the work area of the window's monitor (MONITORINFO.rcWork): x, y, w, h
//   monitor  that monitor's whole area (rcMonitor): x, y, w, h
//   dpi      the window's DPI (GetDpiForWindow): the monitor's for a per-monitor DPI aware window
//   perMonitorAware  whether the window is per-monitor DPI aware, as the program's manifest declares
// Exit code 1 when no visible window has that title.

#include "FindWindow.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace
{
    void printRectangle (const char* name, const RECT& r, const char* after)
    {
        std::printf ("\"%s\": [%ld, %ld, %ld, %ld]%s", name, r.left, r.top, r.right - r.left, r.bottom - r.top, after);
    }
}

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fputs ("usage: window-probe <window title>\n", stderr);
        return 2;
    }

    // Read in physical pixels, whatever the window's own awareness.
    SetProcessDpiAwarenessContext (DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);

    std::wstring title ((size_t) MultiByteToWideChar (CP_UTF8, 0, argv[1], -1, nullptr, 0), L'\0');
    MultiByteToWideChar (CP_UTF8, 0, argv[1], -1, title.data(), (int) title.size());
    title.pop_back();
    const auto found = findVisibleWindowTitled (title);

    if (found == nullptr)
    {
        std::fprintf (stderr, "window-probe: no visible window is titled %s\n", argv[1]);
        return 1;
    }

    RECT window, client;
    POINT clientOrigin { 0, 0 };
    MONITORINFO monitor {};
    monitor.cbSize = sizeof (monitor);

    if (! GetWindowRect (found, &window) || ! GetClientRect (found, &client)
        || ! ClientToScreen (found, &clientOrigin)
        || ! GetMonitorInfoW (MonitorFromWindow (found, MONITOR_DEFAULTTONEAREST), &monitor))
    {
        std::fputs ("window-probe: the window's geometry could not be read\n", stderr);
        return 1;
    }

    OffsetRect (&client, clientOrigin.x, clientOrigin.y);
    auto awareness = GetAwarenessFromDpiAwarenessContext (GetWindowDpiAwarenessContext (found));

    std::printf ("{");
    printRectangle ("window", window, ", ");
    printRectangle ("client", client, ", ");
    printRectangle ("work", monitor.rcWork, ", ");
    printRectangle ("monitor", monitor.rcMonitor, ", ");
    std::printf ("\"dpi\": %u, \"perMonitorAware\": %s}\n", GetDpiForWindow (found),
                 awareness == DPI_AWARENESS_PER_MONITOR_AWARE ? "true" : "false");
    return 0;
}
