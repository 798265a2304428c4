#pragma once

#include "WindowSizeRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** What the platform's window system must be told about the main window beyond what the
    framework tells it (on X11: the size rules with their ratio, and the icon in every size). One
    file per platform (native/PlatformWindow_*.cpp), chosen by the build.
*/
class PlatformWindow
{
public:
    virtual ~PlatformWindow() = default;

    /** Starts keeping the rules and the icon on the given top-level window, for as long as the
        returned object lives; called before the window is shown, at the size it opens at, which
        it may fit to the screen. nullptr where the framework's constrainer and the program's
        resources do the whole job. */
    static std::unique_ptr<PlatformWindow> attach (juce::Component& window, WindowSizeRules rules);

    /** Why no window can be shown, in the platform's words, when there is no display to show it
        on; empty when there is one. Asked before anything of the desktop is made. */
    static juce::String findWhyNoDisplay();

    /** True where the view may keep its painted pixels from one repaint to the next and copy them
        back into the window's image: where the window's repaints have been seen to come out the
        same, pixel for pixel, with and without. Elsewhere the view paints everything at every
        repaint. */
    static bool keepsPaintedPixels() noexcept;
};
