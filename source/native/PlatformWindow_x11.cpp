// The framework declares its X11 window system only with the X11 headers in view.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "PlatformWindow_x11.h"

#include <QuillmoorIcons.h>

#include <algorithm>
#include <cmath>
#include <utility>

//==============================================================================
/** A connection of our own to the window's X server: the framework's connection delivers its
    events to the framework alone, and this one hears of every rewrite of WM_NORMAL_HINTS, of the
    window manager's state and frame for the window, and of the desktop's settings. */
class PlatformWindowX11::Connection
{
public:
    Connection (::Display* framework, ::Window w)
        : display (XOpenDisplay (XDisplayString (framework))), window (w)
    {
        if (display == nullptr)
            return;

        root = DefaultRootWindow (display);
        frameExtents = XInternAtom (display, "_NET_FRAME_EXTENTS", False);
        windowState = XInternAtom (display, "_NET_WM_STATE", False);
        zoomedStates[0] = XInternAtom (display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
        zoomedStates[1] = XInternAtom (display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
        zoomedStates[2] = XInternAtom (display, "_NET_WM_STATE_FULLSCREEN", False);
        settings = XInternAtom (display, "_XSETTINGS_SETTINGS", False);

        XSelectInput (display, window, PropertyChangeMask);

        // The desktop's settings (the display scale among them) live on their manager's window.
        auto selection = "_XSETTINGS_S" + juce::String (DefaultScreen (display));
        settingsWindow = XGetSelectionOwner (display, XInternAtom (display, selection.toRawUTF8(), False));

        if (settingsWindow != None)
            XSelectInput (display, settingsWindow, PropertyChangeMask);
    }

    ~Connection()
    {
        if (display != nullptr)
        {
            juce::LinuxEventLoop::unregisterFdCallback (ConnectionNumber (display));
            XCloseDisplay (display);
        }
    }

    /** Up to count CARDINALs (or ATOMs) of a property, empty when it is not there. */
    std::vector<long> readLongs (::Window w, Atom property, Atom type, long count) const
    {
        Atom actualType = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;

        if (XGetWindowProperty (display, w, property, 0, count, False, type, &actualType, &format, &items, &after, &data) == Success
            && data != nullptr && actualType == type && format == 32)
        {
            auto* longs = reinterpret_cast<const long*> (data);
            values.assign (longs, longs + items);
        }

        if (data != nullptr)
            XFree (data);

        return values;
    }

    /** The window's area on the screen in physical pixels, from the server; empty if it is gone. */
    juce::Rectangle<int> findArea() const
    {
        ::Window rootOfWindow = None, child = None;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;

        if (! XGetGeometry (display, window, &rootOfWindow, &x, &y, &width, &height, &border, &depth)
            || ! XTranslateCoordinates (display, window, rootOfWindow, 0, 0, &x, &y, &child))
            return {};

        return { x, y, (int) width, (int) height };
    }

    ::Display* const display;
    const ::Window window;
    ::Window root = None, settingsWindow = None;
    Atom frameExtents = None, windowState = None, settings = None;
    Atom zoomedStates[3] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Connection)
};

//==============================================================================
PlatformWindowX11::PlatformWindowX11 (juce::Component& w, WindowSizeRules r, std::vector<juce::Image> iconSizes)
    : window (w), rules (r), icons (std::move (iconSizes)),
      wantedSize (w.getWidth(), w.getHeight()), openingSize (wantedSize)
{
    window.addComponentListener (this);
    attachToPeer();
    placeForOpening();
    noteBoundsAtKnownScale();
    readEvents();
}

PlatformWindowX11::~PlatformWindowX11()
{
    window.removeComponentListener (this);
    stopTimer();
}

void PlatformWindowX11::attachToPeer()
{
    auto* peer = window.getPeer();
    auto handle = peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : (::Window) 0;

    if (connection != nullptr && connection->window == handle)
        return;

    connection.reset();

    if (handle == 0)
        return;

    // What the framework has asked of the server so far (the window itself, its hints) is there
    // before this connection looks at it.
    auto* framework = juce::XWindowSystem::getInstance()->getDisplay();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (framework, False);
    }

    connection = std::make_unique<Connection> (framework, handle);

    if (connection->display == nullptr)
    {
        connection.reset();
        return;
    }

    juce::LinuxEventLoop::registerFdCallback (ConnectionNumber (connection->display), [this] (int) { readEvents(); });
    readEvents();

    writeIcon();
    writeSizeHintsIfGone();

    // Looked at once it has settled, as after any change of size (see timerCallback).
    startTimer (settleMilliseconds);
}

void PlatformWindowX11::readEvents()
{
    // Called when the socket has data, and after this object's own round trips: Xlib keeps the
    // events that come in during a round trip, and the socket says nothing more of them.
    while (connection != nullptr && XPending (connection->display) > 0)
    {
        XEvent event;
        XNextEvent (connection->display, &event);

        if (event.type == PropertyNotify)
            handlePropertyChange (event.xproperty.atom);
    }
}

void PlatformWindowX11::handlePropertyChange (unsigned long atom)
{
    if (connection == nullptr)
        return;

    if (atom == XA_WM_NORMAL_HINTS)
    {
        writeSizeHintsIfGone();
    }
    else if (atom == connection->settings)
    {
        // The framework hears of the same change on its own connection, but reads that only when
        // its socket has data: events a repaint's round trip took in wait there until the next
        // one comes. So its settings are read now, by its own reader, which passes each change on
        // once (the new scale among them); then the new scale is looked for a few times over.
        if (auto* frameworkSettings = juce::XWindowSystem::getInstance()->getXSettings())
            frameworkSettings->update();

        scaleChecksLeft = 5;
        startTimer (settleMilliseconds);
    }
    else if (atom == connection->windowState || atom == connection->frameExtents)
    {
        startTimer (settleMilliseconds);
    }
}

//==============================================================================
juce::BorderSize<int> PlatformWindowX11::findFrame (double scale) const
{
    if (connection == nullptr)
        return {};

    // left, right, top, bottom, in physical pixels; in logical ones rounded up, so that the
    // window's frame is never larger than allowed for
    auto extents = connection->readLongs (connection->window, connection->frameExtents, XA_CARDINAL, 4);

    if (extents.size() != 4)
        return {};

    auto logical = [scale] (long n) { return (int) std::ceil ((double) n / scale - 1.0e-9); };
    return { logical (extents[2]), logical (extents[0]), logical (extents[3]), logical (extents[1]) };
}

juce::Rectangle<int> PlatformWindowX11::findWorkArea() const
{
    auto& displays = juce::Desktop::getInstance().getDisplays();
    auto* display = displays.getDisplayForRect (window.getScreenBounds());

    if (display == nullptr)
        return {};

    // The framework takes the whole screen for the user's area on X11; the window manager's work
    // area (the screen less its panels) is in _NET_WORKAREA, one per desktop, in physical pixels.
    if (connection != nullptr)
    {
        auto workAreas = connection->readLongs (connection->root, XInternAtom (connection->display, "_NET_WORKAREA", False), XA_CARDINAL, 4 * 64);
        auto current = connection->readLongs (connection->root, XInternAtom (connection->display, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 1);
        auto desktop = current.empty() ? 0 : (size_t) juce::jmax (0L, current[0]);

        if (workAreas.size() >= 4 * (desktop + 1))
        {
            auto* area = workAreas.data() + 4 * desktop;
            auto physical = juce::Rectangle<int> ((int) area[0], (int) area[1], (int) area[2], (int) area[3]);
            auto workArea = displays.physicalToLogical (physical, display).getIntersection (display->totalArea);

            if (! workArea.isEmpty())
                return workArea;
        }
    }

    return display->userArea;
}

void PlatformWindowX11::placeForOpening()
{
    auto* peer = window.getPeer();

    if (connection == nullptr || peer == nullptr)
        return;

    // The frame the window manager will put around the window, asked for before the window is
    // shown where the window manager takes the request, and waited for a moment.
    auto request = XInternAtom (connection->display, "_NET_REQUEST_FRAME_EXTENTS", False);
    auto supported = connection->readLongs (connection->root, XInternAtom (connection->display, "_NET_SUPPORTED", False), XA_ATOM, 1024);

    if (std::find (supported.begin(), supported.end(), (long) request) != supported.end())
    {
        XEvent message {};
        message.xclient.type = ClientMessage;
        message.xclient.window = connection->window;
        message.xclient.message_type = request;
        message.xclient.format = 32;
        XSendEvent (connection->display, connection->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
        XFlush (connection->display);

        auto hasFrameExtents = [this] { return connection->readLongs (connection->window, connection->frameExtents, XA_CARDINAL, 4).size() == 4; };
        auto deadline = juce::Time::getMillisecondCounter() + 250;

        while (! hasFrameExtents() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);
    }

    auto frame = findFrame (peer->getPlatformScaleFactor());
    auto workArea = findWorkArea();

    if (workArea.isEmpty())
        return;

    auto bounds = rules.getBoundsInWorkArea (wantedSize, workArea, frame);
    openingBounds = bounds;
    openingSize = { bounds.getWidth(), bounds.getHeight() };
    lastNormalSize = openingSize;

    // A window not shown yet is put where it asks, and the window manager builds its frame
    // around it there. The framework takes the position it asks for as the frame's once it knows
    // the frame (as the window manager does once the window is shown), and may know it already.
    auto known = peer->getFrameSizeIfPresent();
    auto knownFrame = known ? *known : juce::BorderSize<int>();
    bounds.translate (knownFrame.getLeft(), knownFrame.getTop());
    window.setBounds (bounds);

    // Before the window is shown, each of the framework's requests for its position and size goes
    // to the window manager, which carries it out as it comes to it; one it comes to only after
    // it has taken the window on is carried out on the window inside its frame, and can leave it
    // at the size the window had while it was being built, or over its own title bar. So the
    // window is shown once the last request has been carried out (or after a moment, whatever
    // the window manager does).
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (juce::XWindowSystem::getInstance()->getDisplay(), False);
    }

    auto scale = peer->getPlatformScaleFactor();
    auto expected = juce::Desktop::getInstance().getDisplays().logicalToPhysical (bounds).translated (-juce::roundToInt (knownFrame.getLeft() * scale), -juce::roundToInt (knownFrame.getTop() * scale));
    auto deadline = juce::Time::getMillisecondCounter() + 500;

    while (connection->findArea() != expected && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (2);
}

bool PlatformWindowX11::checkOpeningPlacement()
{
    // Once the window manager has the window: where it was put, from the server (the framework's
    // bounds can still be those it asked for). A window manager can take the position the window
    // asked for before it was shown as its frame's rather than its own, and one that gave no frame
    // in advance can have put the frame past the work area: the window is placed once more, now
    // that the frame is known and is the framework's too.
    auto* peer = window.getPeer();

    if (peer == nullptr || connection == nullptr)
        return false;

    auto physical = connection->findArea();
    auto workArea = findWorkArea();

    if (physical.isEmpty() || workArea.isEmpty())
        return false;

    auto placed = juce::Desktop::getInstance().getDisplays().physicalToLogical (physical);

    auto bounds = rules.getBoundsInWorkArea (wantedSize, workArea, findFrame (peer->getPlatformScaleFactor()));

    if (placed == bounds)
        return false;

    openingBounds = bounds;
    openingSize = { bounds.getWidth(), bounds.getHeight() };
    hasSettledAtOpeningSize = false;

    // The same bounds as the framework believes the window has would not reach the window system.
    if (window.getBounds() == bounds)
        window.setBounds (placed);

    window.setBounds (bounds);
    return true;
}

void PlatformWindowX11::noteBoundsAtKnownScale()
{
    // Bounds the framework reports after taking on a scale this object has not seen yet are the
    // old physical size at the new scale: not the ones to keep.
    if (auto* peer = window.getPeer())
    {
        if (knownScale <= 0.0)
            knownScale = peer->getPlatformScaleFactor();

        if (juce::approximatelyEqual (knownScale, peer->getPlatformScaleFactor()))
            boundsAtKnownScale = window.getBounds();
    }
}

bool PlatformWindowX11::followScaleChange()
{
    auto& desktop = juce::Desktop::getInstance();
    auto* display = desktop.getDisplays().getDisplayForRect (window.getScreenBounds());

    if (window.getPeer() == nullptr || display == nullptr || knownScale <= 0.0)
        return false;

    auto newScale = display->scale / desktop.getGlobalScaleFactor();

    if (juce::approximatelyEqual (newScale, knownScale))
        return false;

    // The framework takes a new scale on at the window's next change of bounds (which can come
    // before this is called), and then keeps the physical size, not the logical one. The window
    // keeps the logical bounds it had at the old scale (the same look) as far as the screen at
    // the new scale holds it, with its frame, which the window manager draws in physical pixels.
    knownScale = newScale;
    auto bounds = rules.getBoundsKeptInWorkArea (boundsAtKnownScale, findWorkArea(), findFrame (newScale));

    // The same bounds again would not reach the window system: a pixel more first.
    if (bounds == window.getBounds())
        window.setBounds (bounds.withWidth (bounds.getWidth() + 1));

    window.setBounds (bounds);
    noteBoundsAtKnownScale();
    return true;
}

bool PlatformWindowX11::isManaged() const
{
    if (connection == nullptr)
        return true;

    // A window manager names itself on the root window, and marks each window it has taken on
    // with WM_STATE; without one, the window is the program's own from the start.
    auto check = XInternAtom (connection->display, "_NET_SUPPORTING_WM_CHECK", False);

    if (connection->readLongs (connection->root, check, XA_WINDOW, 1).empty())
        return true;

    auto state = XInternAtom (connection->display, "WM_STATE", False);
    return ! connection->readLongs (connection->window, state, state, 2).empty();
}

bool PlatformWindowX11::isMaximisedOrFullScreen() const
{
    if (auto* peer = window.getPeer())
        if (peer->isFullScreen())
            return true;

    if (connection == nullptr)
        return false;

    for (auto state : connection->readLongs (connection->window, connection->windowState, XA_ATOM, 32))
        for (auto zoomed : connection->zoomedStates)
            if ((Atom) state == zoomed)
                return true;

    return false;
}

void PlatformWindowX11::writeSizeHintsIfGone()
{
    if (connection == nullptr)
        return;

    // The window manager counts physical pixels: the rules at the window's scale.
    auto* peer = window.getPeer();
    const auto physical = rules.inPhysicalPixels (peer != nullptr ? peer->getPlatformScaleFactor() : 1.0);

    // While the window has its opening size the ratio may be anything between the opening ratio
    // and the rules' ratio; from the first resize on, exactly the rules' ratio.
    auto minAspect = juce::Point<int> (rules.aspectWidth, rules.aspectHeight);
    auto maxAspect = minAspect;

    if (! hasBeenResized && openingSize.y > 0)
    {
        auto openingIsWider = (long long) openingSize.x * rules.aspectHeight > (long long) openingSize.y * rules.aspectWidth;
        (openingIsWider ? maxAspect : minAspect) = openingSize;
    }

    XSizeHints hints {};
    long supplied = 0;

    if (XGetWMNormalHints (connection->display, connection->window, &hints, &supplied) == 0)
        hints = {};

    const long ours = PMinSize | PMaxSize | PAspect | PBaseSize;

    if ((hints.flags & ours) == ours
        && hints.min_width == physical.minWidth && hints.min_height == physical.minHeight
        && hints.max_width == physical.maxWidth && hints.max_height == physical.maxHeight
        && hints.min_aspect.x == minAspect.x && hints.min_aspect.y == minAspect.y
        && hints.max_aspect.x == maxAspect.x && hints.max_aspect.y == maxAspect.y
        && hints.base_width == 0 && hints.base_height == 0)
        return;

    // Whatever else the framework wrote (its position and size) stays.
    hints.flags |= ours;
    hints.min_width = physical.minWidth;
    hints.min_height = physical.minHeight;
    hints.max_width = physical.maxWidth;
    hints.max_height = physical.maxHeight;
    hints.min_aspect.x = minAspect.x;
    hints.min_aspect.y = minAspect.y;
    hints.max_aspect.x = maxAspect.x;
    hints.max_aspect.y = maxAspect.y;

    // A base size of zero: the ratio is of the whole client area (without PBaseSize some window
    // managers take the minimum size off first).
    hints.base_width = 0;
    hints.base_height = 0;

    XSetWMNormalHints (connection->display, connection->window, &hints);
    XFlush (connection->display);
}

void PlatformWindowX11::writeIcon()
{
    if (connection == nullptr || icons.empty())
        return;

    // _NET_WM_ICON: for each size its width, its height and its ARGB pixels (not premultiplied),
    // each in a long, as Xlib passes 32-bit properties.
    std::vector<unsigned long> data;

    for (auto& icon : icons)
    {
        data.push_back ((unsigned long) icon.getWidth());
        data.push_back ((unsigned long) icon.getHeight());

        for (int y = 0; y < icon.getHeight(); ++y)
            for (int x = 0; x < icon.getWidth(); ++x)
                data.push_back ((unsigned long) icon.getPixelAt (x, y).getARGB());
    }

    auto atom = XInternAtom (connection->display, "_NET_WM_ICON", False);
    XChangeProperty (connection->display, connection->window, atom, XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (data.data()), (int) data.size());
    XFlush (connection->display);
}

//==============================================================================
void PlatformWindowX11::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    attachToPeer();
    noteBoundsAtKnownScale();

    // Looked at once the sizes have stopped coming: while the framework maps the window, the
    // window manager may hand it other sizes for a moment before the opening size comes back.
    if (wasResized)
        startTimer (settleMilliseconds);
}

void PlatformWindowX11::componentVisibilityChanged (juce::Component&) { attachToPeer(); }
void PlatformWindowX11::componentParentHierarchyChanged (juce::Component&) { attachToPeer(); }

void PlatformWindowX11::timerCallback()
{
    checkWindow();
    readEvents();
}

void PlatformWindowX11::checkWindow()
{
    stopTimer();
    attachToPeer();

    if (scaleChecksLeft > 0 && --scaleChecksLeft > 0)
        startTimer (settleMilliseconds);

    if (followScaleChange())
    {
        scaleChecksLeft = 0;
        startTimer (settleMilliseconds);
        return;
    }

    auto* peer = window.getPeer();

    if (peer == nullptr || peer->isMinimised())
        return;

    auto size = juce::Point<int> (window.getWidth(), window.getHeight());

    // Maximised or full screen: the window manager's size, neither the user's resize nor one to
    // correct. Leaving it gives back the size from before, whatever the window manager brings.
    if (isMaximisedOrFullScreen())
    {
        if (! isZoomed)
            sizeBeforeZoom = lastNormalSize;

        isZoomed = true;
        return;
    }

    if (isZoomed)
    {
        isZoomed = false;

        if (size != sizeBeforeZoom && sizeBeforeZoom.x > 0)
        {
            window.setSize (sizeBeforeZoom.x, sizeBeforeZoom.y);
            startTimer (settleMilliseconds);
            return;
        }
    }

    if (! hasBeenResized)
    {
        // Nothing is judged before the window manager has taken the window on: until then the
        // framework's bounds are only what it asked for.
        if (! isManaged())
        {
            startTimer (settleMilliseconds);
            return;
        }

        // Until the window has once settled at its opening size, other sizes are the window
        // manager's while it maps the window (a loaded machine can hold one of them for longer than
        // the settle time), not a user's resize: neither corrected nor taken for one.
        if (size == openingSize)
        {
            hasSettledAtOpeningSize = true;
            settleChecksAwayFromOpening = 0;
            lastNormalSize = size;

            // Looked at again once placed anew: the framework may not report the move.
            if (! std::exchange (hasCheckedPlacement, true) && checkOpeningPlacement())
                startTimer (settleMilliseconds);

            return;
        }

        // Looked at again until it is back at its opening size: the framework reports no change
        // when the window manager returns it to the size the window already believes it has.
        // The window manager can also settle on another size for good: the framework's requests
        // for the window's earlier sizes (the smallest, while it was being built) reach it only
        // when it has the window, and on a loaded machine it can take one of them after the
        // opening size and keep it, at the minimum. So the opening bounds are asked for again
        // once, and if the window manager keeps another size after that, that is the opening size.
        // Those earlier sizes are all at the minimum: any other size is a user's resize, however
        // soon it comes.
        if (! hasSettledAtOpeningSize && size.x <= rules.minWidth && size.y <= rules.minHeight)
        {
            ++settleChecksAwayFromOpening;

            if (settleChecksAwayFromOpening == askAgainAfterChecks && ! openingBounds.isEmpty())
                window.setBounds (openingBounds);
            else if (settleChecksAwayFromOpening >= acceptAfterChecks)
                openingSize = size;

            startTimer (settleMilliseconds);
            return;
        }

        hasBeenResized = true;
        writeSizeHintsIfGone();
    }

    if (rules.isWithinRules (size.x, size.y))
    {
        lastCorrectedFrom = { -1, -1 };
        lastNormalSize = size;
        return;
    }

    // A window manager that puts the same size back is not argued with.
    if (size == lastCorrectedFrom)
        return;

    lastCorrectedFrom = size;
    auto corrected = rules.getNearestSizeWithinRules (size.x, size.y);
    window.setSize (corrected.x, corrected.y);
}

//==============================================================================
namespace
{
    /** The program's icon in each size compiled in, smallest first. */
    std::vector<juce::Image> loadIconSizes()
    {
        std::vector<juce::Image> sizes;

        for (int i = 0; i < QuillmoorIcons::namedResourceListSize; ++i)
        {
            int bytes = 0;

            if (auto* data = QuillmoorIcons::getNamedResource (QuillmoorIcons::namedResourceList[i], bytes))
            {
                auto image = juce::ImageFileFormat::loadFrom (data, (size_t) bytes);

                if (image.isValid())
                    sizes.push_back (image);
            }
        }

        std::sort (sizes.begin(), sizes.end(), [] (const juce::Image& a, const juce::Image& b) { return a.getWidth() < b.getWidth(); });
        return sizes;
    }
}

// X11 window managers learn the rules and the icon from the window's properties, which the
// framework writes without the ratio and with one icon size at most.
std::unique_ptr<PlatformWindow> PlatformWindow::attach (juce::Component& window, WindowSizeRules rules)
{
    return std::make_unique<PlatformWindowX11> (window, rules, loadIconSizes());
}

juce::String PlatformWindow::findWhyNoDisplay()
{
    // As X clients do, an unset DISPLAY means no display (the framework would try :0 instead).
    auto name = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

    if (name.isEmpty())
        return "DISPLAY is not set (run it on a desktop, or under Xvfb)";

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return "no X server answers on DISPLAY=" + name;

    return {};
}

// The X11 peer paints a repaint into an image of its own, which the view's kept pixels match.
bool PlatformWindow::keepsPaintedPixels() noexcept
{
    return true;
}
