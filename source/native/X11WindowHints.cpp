// The framework declares its X11 window system only with the X11 headers in view.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "X11WindowHints.h"

#include <QuillmoorIcons.h>

#include <algorithm>

//==============================================================================
/** A connection of our own to the window's X server: the framework's connection delivers its
    events to the framework alone, and this one hears of every rewrite of WM_NORMAL_HINTS. */
class X11WindowHints::Connection
{
public:
    Connection (::Display* framework, ::Window w)
        : display (XOpenDisplay (XDisplayString (framework))), window (w)
    {
        if (display != nullptr)
            XSelectInput (display, window, PropertyChangeMask);
    }

    ~Connection()
    {
        if (display != nullptr)
        {
            juce::LinuxEventLoop::unregisterFdCallback (ConnectionNumber (display));
            XCloseDisplay (display);
        }
    }

    ::Display* const display;
    const ::Window window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Connection)
};

//==============================================================================
X11WindowHints::X11WindowHints (juce::Component& w, WindowSizeRules r, std::vector<juce::Image> iconSizes)
    : window (w), rules (r), icons (std::move (iconSizes)),
      openingSize (w.getWidth(), w.getHeight())
{
    window.addComponentListener (this);
    attachToPeer();
}

X11WindowHints::~X11WindowHints()
{
    window.removeComponentListener (this);
    stopTimer();
}

void X11WindowHints::attachToPeer()
{
    auto* peer = window.getPeer();
    auto handle = peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : (::Window) 0;

    if (connection != nullptr && connection->window == handle)
        return;

    connection.reset();

    if (handle == 0)
        return;

    connection = std::make_unique<Connection> (juce::XWindowSystem::getInstance()->getDisplay(), handle);

    if (connection->display == nullptr)
    {
        connection.reset();
        return;
    }

    juce::LinuxEventLoop::registerFdCallback (ConnectionNumber (connection->display), [this] (int) {
        // Only property changes are selected, and only one property matters.
        while (connection != nullptr && XPending (connection->display) > 0)
        {
            XEvent event;
            XNextEvent (connection->display, &event);

            if (event.type == PropertyNotify && event.xproperty.atom == XA_WM_NORMAL_HINTS)
                writeSizeHintsIfGone();
        }
    });

    writeIcon();
    writeSizeHintsIfGone();

    // Looked at once it has settled, as after any change of size (see timerCallback).
    startTimer (settleMilliseconds);
}

void X11WindowHints::writeSizeHintsIfGone()
{
    if (connection == nullptr)
        return;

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
        && hints.min_width == rules.minWidth && hints.min_height == rules.minHeight
        && hints.max_width == rules.maxWidth && hints.max_height == rules.maxHeight
        && hints.min_aspect.x == minAspect.x && hints.min_aspect.y == minAspect.y
        && hints.max_aspect.x == maxAspect.x && hints.max_aspect.y == maxAspect.y
        && hints.base_width == 0 && hints.base_height == 0)
        return;

    // Whatever else the framework wrote (its position and size) stays.
    hints.flags |= ours;
    hints.min_width = rules.minWidth;
    hints.min_height = rules.minHeight;
    hints.max_width = rules.maxWidth;
    hints.max_height = rules.maxHeight;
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

void X11WindowHints::writeIcon()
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
void X11WindowHints::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    attachToPeer();

    // Looked at once the sizes have stopped coming: while the framework maps the window, the
    // window manager may hand it other sizes for a moment before the opening size comes back.
    if (wasResized)
        startTimer (settleMilliseconds);
}

void X11WindowHints::componentVisibilityChanged (juce::Component&) { attachToPeer(); }
void X11WindowHints::componentParentHierarchyChanged (juce::Component&) { attachToPeer(); }

void X11WindowHints::timerCallback()
{
    stopTimer();
    auto size = juce::Point<int> (window.getWidth(), window.getHeight());

    if (! hasBeenResized)
    {
        // Until the window has once settled at its opening size, other sizes are the window
        // manager's while it maps the window (a loaded machine can hold one of them for longer than
        // the settle time), not a user's resize: neither corrected nor taken for one.
        if (size == openingSize)
        {
            hasSettledAtOpeningSize = true;
            return;
        }

        // Looked at again until it is back at its opening size: the framework reports no change
        // when the window manager returns it to the size the window already believes it has.
        if (! hasSettledAtOpeningSize)
        {
            startTimer (settleMilliseconds);
            return;
        }

        hasBeenResized = true;
        writeSizeHintsIfGone();
    }

    if (rules.isWithinRules (size.x, size.y))
    {
        lastCorrectedFrom = { -1, -1 };
        return;
    }

    if (auto* peer = window.getPeer())
        if (peer->isFullScreen() || peer->isMinimised())
            return;

    // A window manager that puts the same size back (a maximised window, say) is not argued with.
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
    return std::make_unique<X11WindowHints> (window, rules, loadIconSizes());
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
