// Watches the X display for the next top-level window of a given size and reports, on standard
// output, when it was mapped and when its whole area had been drawn once: the first complete
// frame. Both times are CLOCK_MONOTONIC nanoseconds, the clock the benchmark driver starts its
// programs by. (The framework maps its window at a default size and sizes it afterwards, and may
// map and destroy windows before it while it sets the window up: the window counts once it is
// mapped at the given size, and its frame once every pixel has been drawn at that size.)
//   quillmoor-frame-watcher <width> <height> [time-out in seconds]
// Prints "ready" once it listens, then "mapped <ns> <window id>" and "frame <ns>", and exits.
// Every program is observed the same way, from outside, through the X server's damage reports.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

namespace
{
    long long now() noexcept
    {
        timespec t {};
        clock_gettime (CLOCK_MONOTONIC, &t);
        return (long long) t.tv_sec * 1000000000LL + t.tv_nsec;
    }

    // Damage objects are made for every new window, some of which cannot have one (input-only).
    int ignoreErrors (Display*, XErrorEvent*) { return 0; }

    /** Which pixels of a window have been drawn at least once. */
    struct Coverage
    {
        bool isMapped = false;
        int width = 0, height = 0;
        std::vector<unsigned char> drawn;
        long long numDrawn = 0;

        void resize (int w, int h)
        {
            width = w;
            height = h;
            drawn.assign ((size_t) w * (size_t) h, 0);
            numDrawn = 0;
        }

        void add (int x, int y, int w, int h)
        {
            for (int row = std::max (0, y); row < std::min (height, y + h); ++row)
                for (int col = std::max (0, x); col < std::min (width, x + w); ++col)
                {
                    auto& pixel = drawn[(size_t) row * (size_t) width + (size_t) col];
                    numDrawn += pixel == 0 ? 1 : 0;
                    pixel = 1;
                }
        }

        bool isComplete() const noexcept { return width > 0 && numDrawn == (long long) width * height; }
    };
}

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: quillmoor-frame-watcher <width> <height> [time-out in seconds]\n");
        return 2;
    }

    const int width = std::atoi (argv[1]), height = std::atoi (argv[2]);
    const double timeoutSeconds = argc > 3 ? std::atof (argv[3]) : 30.0;
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "frame-watcher: cannot open the display\n");
        return 2;
    }

    int damageEvent = 0, damageError = 0;

    if (! XDamageQueryExtension (display, &damageEvent, &damageError))
    {
        std::fprintf (stderr, "frame-watcher: the X server has no DAMAGE extension\n");
        return 2;
    }

    XSetErrorHandler (ignoreErrors);
    auto root = DefaultRootWindow (display);
    XSelectInput (display, root, SubstructureNotifyMask);
    XSync (display, False);

    std::printf ("ready\n");
    std::fflush (stdout);

    std::map<Window, Coverage> windows;
    Window mapped = 0;

    auto noteIfShown = [&] (Window window) {
        auto& w = windows[window];

        if (mapped == 0 && w.isMapped && w.width == width && w.height == height)
        {
            mapped = window;
            std::printf ("mapped %lld %lu\n", now(), (unsigned long) mapped);
            std::fflush (stdout);
        }
    };
    const auto deadline = now() + (long long) (timeoutSeconds * 1e9);

    while (now() < deadline)
    {
        if (XPending (display) == 0)
        {
            timespec pause { 0, 200000 };
            nanosleep (&pause, nullptr);
            continue;
        }

        XEvent event;
        XNextEvent (display, &event);

        if (event.type == CreateNotify)
        {
            // Watched from creation on, so that no drawing between mapping and watching is missed.
            auto& created = event.xcreatewindow;
            windows[created.window].resize (created.width, created.height);
            XDamageCreate (display, created.window, XDamageReportRawRectangles);
        }
        else if (event.type == ConfigureNotify)
        {
            auto& configured = event.xconfigure;
            auto found = windows.find (configured.window);

            if (found != windows.end() && (found->second.width != configured.width || found->second.height != configured.height))
            {
                found->second.resize (configured.width, configured.height);
                noteIfShown (configured.window);
            }
        }
        else if (event.type == MapNotify && ! event.xmap.override_redirect && windows.count (event.xmap.window) != 0)
        {
            windows[event.xmap.window].isMapped = true;
            noteIfShown (event.xmap.window);
        }
        else if (event.type == UnmapNotify && windows.count (event.xunmap.window) != 0)
        {
            windows[event.xunmap.window].isMapped = false;
        }
        else if (event.type == damageEvent + XDamageNotify)
        {
            auto& damage = reinterpret_cast<XDamageNotifyEvent&> (event);
            auto found = windows.find (damage.drawable);

            if (found == windows.end())
                continue;

            found->second.add (damage.area.x, damage.area.y, damage.area.width, damage.area.height);

            if (damage.drawable == mapped && found->second.isComplete())
            {
                std::printf ("frame %lld\n", now());
                std::fflush (stdout);
                XCloseDisplay (display);
                return 0;
            }
        }
    }

    std::fprintf (stderr, "frame-watcher: no complete frame within %.0f s\n", timeoutSeconds);
    return 1;
}
