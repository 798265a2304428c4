#!/usr/bin/env python3
"""A task bar for the window tests: a dock window along the bottom of the screen that reserves its
height (_NET_WM_STRUT_PARTIAL), as a desktop's panel does, so that the window manager's work area
(_NET_WORKAREA, which Wine gives Windows programs as the monitor's work area) leaves it out. Runs
until it is killed.   task-bar.py <height>

Prints "ready" once the window manager's work area leaves the bar out."""

import ctypes
import ctypes.util
import sys
import time

XA_ATOM, XA_CARDINAL, PROP_MODE_REPLACE = 4, 6, 0


def main():
    height = int(sys.argv[1])
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x11.XRootWindow.restype = ctypes.c_ulong
    x11.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                    ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                       ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]

    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("task-bar: cannot open the display")
    screen = x11.XDefaultScreen(display)
    root = x11.XRootWindow(display, screen)
    width, screenHeight = x11.XDisplayWidth(display, screen), x11.XDisplayHeight(display, screen)
    atom = lambda name: x11.XInternAtom(display, name, 0)

    bar = x11.XCreateSimpleWindow(display, root, 0, screenHeight - height, width, height, 0, 0, 0x303030)
    dock = (ctypes.c_ulong * 1)(atom(b"_NET_WM_WINDOW_TYPE_DOCK"))
    x11.XChangeProperty(display, bar, atom(b"_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PROP_MODE_REPLACE, dock, 1)
    # left, right, top, bottom, then the start and end of each along its edge
    strut = (ctypes.c_ulong * 12)(0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1)
    x11.XChangeProperty(display, bar, atom(b"_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PROP_MODE_REPLACE, strut, 12)
    x11.XChangeProperty(display, bar, atom(b"_NET_WM_STRUT"), XA_CARDINAL, 32, PROP_MODE_REPLACE, strut, 4)
    # WM_NORMAL_HINTS: a position of the user's (USPosition), which the window manager keeps.
    hints = (ctypes.c_long * 18)(1 | 2, 0, screenHeight - height, width, height)
    x11.XChangeProperty(display, bar, atom(b"WM_NORMAL_HINTS"), atom(b"WM_SIZE_HINTS"), 32, PROP_MODE_REPLACE, hints, 18)
    x11.XMapWindow(display, bar)
    x11.XFlush(display)

    def workAreaHeight():
        kind, format_, items, after, data = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        x11.XGetWindowProperty(display, root, atom(b"_NET_WORKAREA"), 0, 4, 0, XA_CARDINAL, ctypes.byref(kind),
                               ctypes.byref(format_), ctypes.byref(items), ctypes.byref(after), ctypes.byref(data))
        if not data.value:
            return None
        values = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
        result = values[3] if items.value >= 4 else None
        x11.XFree(data)
        return result

    deadline = time.monotonic() + 10
    while workAreaHeight() != screenHeight - height:
        if time.monotonic() > deadline:
            sys.exit("task-bar: the window manager's work area never left the bar out")
        time.sleep(0.05)
    print("ready", flush=True)

    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
