#!/usr/bin/env python3
"""Prints the title of every top-level window shown on the display, when it is shown and whenever it
changes while shown, one line each, until it is stopped.   window-titles.py

Through Xlib's events, with ctypes: a window shown for a moment only (an installer's progress page,
while a small installation runs) is seen as surely as one that waits, which looking for windows
now and then would miss."""

import ctypes
import ctypes.util
import sys

CREATE_NOTIFY, MAP_NOTIFY, UNMAP_NOTIFY, PROPERTY_NOTIFY = 16, 19, 18, 28
STRUCTURE_NOTIFY_MASK, SUBSTRUCTURE_NOTIFY_MASK, PROPERTY_CHANGE_MASK = 1 << 17, 1 << 19, 1 << 22


def main():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                       ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

    # A window that is gone before it is asked about is no error here.
    handlerType = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
    ignore = handlerType(lambda display, error: 0)
    x11.XSetErrorHandler(ignore)

    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("window-titles: cannot open the display")
    root = x11.XDefaultRootWindow(display)
    netName = x11.XInternAtom(display, b"_NET_WM_NAME", 0)
    wmName = x11.XInternAtom(display, b"WM_NAME", 0)
    anyType = 0

    def title(window):
        for atom in (netName, wmName):
            kind, formatBits = ctypes.c_ulong(), ctypes.c_int()
            count, remaining, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
            if x11.XGetWindowProperty(display, window, atom, 0, 4096, 0, anyType, ctypes.byref(kind),
                                      ctypes.byref(formatBits), ctypes.byref(count), ctypes.byref(remaining),
                                      ctypes.byref(data)) == 0 and data.value:
                text = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
                x11.XFree(data)
                if text:
                    return text
        return ""

    x11.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)
    x11.XSync(display, 0)
    print("watching", flush=True)

    shown = {}
    event = (ctypes.c_long * 24)()
    while True:
        x11.XNextEvent(display, ctypes.byref(event))
        kind = event[0] & 0xFFFFFFFF
        if kind == CREATE_NOTIFY:
            # The window manager puts a window into a frame of its own: the window itself is
            # followed from its creation.
            x11.XSelectInput(display, event[5], STRUCTURE_NOTIFY_MASK | PROPERTY_CHANGE_MASK)
        elif kind == MAP_NOTIFY:
            window = event[5]
            shown[window] = title(window)
            if shown[window]:
                print(shown[window], flush=True)
        elif kind == UNMAP_NOTIFY:
            shown.pop(event[5], None)
        elif kind == PROPERTY_NOTIFY and event[4] in shown and event[5] in (netName, wmName):
            window = event[4]
            text = title(window)
            if text and text != shown[window]:
                shown[window] = text
                print(text, flush=True)


if __name__ == "__main__":
    main()
