// Tells whether a window's program still answers its input: moves the pointer onto a spot of the
// window where the program shows the pointing hand, then onto one where it shows the normal
// cursor, and waits each time until the cursor on screen has changed. The program sets the cursor
// itself, on its message thread, in answer to the pointer's movement, so each change is a round
// trip through its event loop.
//   pointer-round-trip <window id> <hand x> <hand y> <plain x> <plain y> [time-out in ms, default 20000]
// Prints the two round-trip times in milliseconds; exit code 0 when both changes came, 1 if not.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
    unsigned long getCursorSerial (Display* display)
    {
        auto* image = XFixesGetCursorImage (display);

        if (image == nullptr)
            return 0;

        auto serial = image->cursor_serial;
        XFree (image);
        return serial;
    }

    /** Moves the pointer to (x, y) in the window, then waits until the cursor shown is (or is not)
        the given one. Returns the milliseconds it took, or -1 on time-out. */
    long moveAndWait (Display* display, Window window, int x, int y, unsigned long cursor, bool wantSame, long timeoutMs)
    {
        auto start = std::chrono::steady_clock::now();
        XWarpPointer (display, None, window, 0, 0, 0, 0, x, y);
        XFlush (display);

        for (;;)
        {
            auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();

            if ((getCursorSerial (display) == cursor) == wantSame)
                return (long) elapsed;

            if (elapsed > timeoutMs)
                return -1;

            // A small nudge each time, so that a program that missed a motion gets another.
            XWarpPointer (display, None, window, 0, 0, 0, 0, x + (elapsed / 5) % 2, y);
            XFlush (display);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }
}

int main (int argc, char** argv)
{
    if (argc != 6 && argc != 7)
    {
        std::fprintf (stderr, "usage: pointer-round-trip <window id> <hand x> <hand y> <plain x> <plain y> [time-out ms]\n");
        return 2;
    }

    auto* display = XOpenDisplay (nullptr);
    int eventBase = 0, errorBase = 0;

    if (display == nullptr || ! XFixesQueryExtension (display, &eventBase, &errorBase))
    {
        std::fprintf (stderr, "pointer-round-trip: no display with the XFIXES extension\n");
        return 2;
    }

    auto window = (Window) std::strtoul (argv[1], nullptr, 0);
    const int handX = std::atoi (argv[2]), handY = std::atoi (argv[3]);
    const int plainX = std::atoi (argv[4]), plainY = std::atoi (argv[5]);
    const long timeoutMs = argc == 7 ? std::atol (argv[6]) : 20000;

    // The normal cursor is the screen's own: the program shows it by setting none of its own.
    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, 0, 0);
    XSync (display, False);
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    auto normal = getCursorSerial (display);

    auto toHand = moveAndWait (display, window, handX, handY, normal, false, timeoutMs);
    auto toPlain = toHand < 0 ? -1 : moveAndWait (display, window, plainX, plainY, normal, true, timeoutMs);

    // Leave the pointer off the window.
    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, 0, 0);
    XCloseDisplay (display);

    std::printf ("pointing hand after %ld ms, normal cursor after %ld ms\n", toHand, toPlain);
    return toHand >= 0 && toPlain >= 0 ? 0 : 1;
}
