#pragma once

#include "PlatformWindow.h"

#include <vector>

/** What an X11 window manager must be told about the main window and the framework's X11 code
    does not tell it: the size rules (minimum, maximum and a fixed aspect ratio) in WM_NORMAL_HINTS,
    and the icon in every size drawn for it in _NET_WM_ICON.

    The framework writes WM_NORMAL_HINTS itself, without an aspect ratio, and rewrites it whole at
    every move or resize of the window (its setBounds leaves position and size alone in it), so
    this watches the property on a connection of its own and writes the rules back each time they
    are gone. A size the window manager imposes that breaks the rules anyway (a window manager
    without aspect support, or none at all) is corrected by resizing the window.

    The rules apply to the client area, that is the window's content without the window manager's
    frame: with a native title bar that is the view itself, so the view keeps the ratio exactly.

    The opening size may have another ratio: until the user first resizes the window, the aspect
    hint spans both ratios, so that the window manager keeps the opening size rather than forcing
    the ratio on a window nobody has resized yet. Maximising and full screen are the window
    manager's sizes, not the user's: they neither count as a resize nor are corrected, and leaving
    them gives back the size from before.

    Placing: before the window is shown it is fitted to the work area (_NET_WORKAREA) with the
    frame the window manager will put around it (_NET_FRAME_EXTENTS, asked for in advance), and
    centred there; it is shown once the window manager has carried that out, and placed once
    more if the window manager put it elsewhere all the same. The hints are in physical pixels (the rules times the display's scale); when
    the scale changes (XSETTINGS) the window keeps its logical size as far as the screen holds it,
    and stays on the screen.

    The platform's PlatformWindow on X11 (Linux).
*/
class PlatformWindowX11 : public PlatformWindow,
                          private juce::ComponentListener,
                          private juce::Timer
{
public:
    /** Starts keeping the rules and the icon on the given top-level window, for as long as this
        object lives. icons: the same picture in each size drawn. */
    PlatformWindowX11 (juce::Component& window, WindowSizeRules rules, std::vector<juce::Image> icons);
    ~PlatformWindowX11() override;

private:
    class Connection;

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void timerCallback() override;

    void checkWindow();
    void attachToPeer();
    void readEvents();
    void handlePropertyChange (unsigned long atom);
    void writeSizeHintsIfGone();
    void writeIcon();

    void placeForOpening();
    bool checkOpeningPlacement();
    void noteBoundsAtKnownScale();
    bool followScaleChange();
    bool isManaged() const;
    bool isMaximisedOrFullScreen() const;
    juce::Rectangle<int> findWorkArea() const;
    juce::BorderSize<int> findFrame (double scale) const;

    juce::Component& window;
    const WindowSizeRules rules;
    const std::vector<juce::Image> icons;
    static constexpr int settleMilliseconds = 150;
    static constexpr int askAgainAfterChecks = 2, acceptAfterChecks = 12;

    const juce::Point<int> wantedSize;
    juce::Point<int> openingSize;
    juce::Rectangle<int> openingBounds;
    bool hasSettledAtOpeningSize = false;
    bool hasBeenResized = false;
    bool hasCheckedPlacement = false;
    int settleChecksAwayFromOpening = 0;
    int scaleChecksLeft = 0;

    // The display scale the window's bounds were last seen at, and those bounds (logical).
    double knownScale = 0.0;
    juce::Rectangle<int> boundsAtKnownScale;
    juce::Point<int> lastCorrectedFrom { -1, -1 };

    // The window manager's maximised or full-screen state, and the size to give back after it.
    bool isZoomed = false;
    juce::Point<int> lastNormalSize, sizeBeforeZoom;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlatformWindowX11)
};
