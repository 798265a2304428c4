#include "PlatformWindow.h"
#include "StorefrontSizes.h"

#include <windows.h>
#include <commctrl.h>

#include <utility>

namespace
{
    /** Wine answers to the name of its own version function; Windows has none. */
    bool isRunningUnderWine()
    {
        auto ntdll = GetModuleHandleW (L"ntdll.dll");
        return ntdll != nullptr && GetProcAddress (ntdll, "wine_get_version") != nullptr;
    }

    juce::Rectangle<int> toRectangle (const RECT& r) noexcept
    {
        return juce::Rectangle<int>::leftTopRightBottom ((int) r.left, (int) r.top, (int) r.right, (int) r.bottom);
    }

    /** What the system sets in a WINDOWPOS when it minimises, maximises or restores a window (the
        SDK's headers leave it out). */
    constexpr UINT stateChangedFlag = 0x8000;

    /** On Windows the framework's constrainer keeps the size rules, and the icon comes from the
        program's resources. What is left to do here:

        - The window is fitted to the work area of its monitor (MONITORINFO.rcWork: the screen less
          the task bar) with its frame, in the monitor's own pixels, before it is shown: at the
          opening size where that fits, else the largest of the same ratio that does, centred. The
          view takes the window's client area, whatever size that is.

        - The constrainer applies the fixed ratio to every size the window takes, the one it opens at
          included, and has turned the opening 16 : 9 into 3 : 2 already. The ratio is left out, the
          window put back at its opening size, and the ratio kept again from the first change of
          size by the user's hand: a drag of the frame (Windows' own sizing, or under Wine a window
          manager's). A change the system makes (minimising, maximising, restoring, a new display
          scale) or this object makes is none. On Windows the constrainer's rules are those of the
          whole window, its title bar and frame included.

        - Moved to a monitor of another scale (per-monitor DPI: the framework resizes the window to
          keep its look), the window is kept on that monitor's work area, made smaller in its ratio
          where it no longer fits: at once, or once a drag across monitors has ended.

        - The framework hands its repaints to Windows at each vertical blank of the monitor, which
          DXGI reports. Wine (8) has no such report (IDXGIOutput::WaitForVBlank is a stub), so under
          Wine the window would never repaint after its first picture: there, a timer hands the
          repaints over instead, at 60 Hz for a second after the user's last input (scrolling,
          pointing, typing, resizing) and at 20 Hz otherwise, when only the view's own 5 Hz
          repaints come (each asks the server for the window's paint message).
    */
    class WindowsWindowRules : public PlatformWindow,
                               private juce::Timer
    {
    public:
        WindowsWindowRules (juce::ResizableWindow& windowToWatch, WindowSizeRules rulesToKeep)
            : window (windowToWatch),
              rules (rulesToKeep),
              handle ((HWND) window.getWindowHandle())
        {
            if (auto* constrainer = window.getConstrainer())
                constrainer->setFixedAspectRatio (0.0);

            window.centreWithSize (StorefrontSizes::openingWidth, StorefrontSizes::openingHeight);

            if (handle != nullptr)
            {
                fitToWorkArea (true);
                SetWindowSubclass (handle, watchWindow, subclassId, reinterpret_cast<DWORD_PTR> (this));
            }

            if (isRunningUnderWine())
            {
                handsOverRepaints = true;
                startTimerHz (idleHz);
            }
        }

        ~WindowsWindowRules() override
        {
            if (handle != nullptr)
                RemoveWindowSubclass (handle, watchWindow, subclassId);
        }

    private:
        static constexpr UINT_PTR subclassId = 0x51554c4c; // any number of our own
        static constexpr int activeHz = 60, idleHz = 20;
        static constexpr juce::uint32 activeMilliseconds = 1000;

        static bool isInput (UINT message) noexcept
        {
            return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || (message >= WM_KEYFIRST && message <= WM_KEYLAST)
                   || message == WM_SIZE;
        }

        /** Sees the window's messages before the framework does. */
        static LRESULT CALLBACK watchWindow (HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self)
        {
            auto& owner = *reinterpret_cast<WindowsWindowRules*> (self);

            if (owner.handsOverRepaints && isInput (message))
                owner.noteInput();

            switch (message)
            {
                case WM_SIZING:
                    owner.keepTheRatio();
                    break;

                case WM_WINDOWPOSCHANGING:
                    if (owner.isUsersChangeOfSize (*reinterpret_cast<const WINDOWPOS*> (lParam)))
                        owner.keepTheRatio();
                    break;

                case WM_ENTERSIZEMOVE:
                    owner.isInSizeMove = true;
                    break;

                case WM_EXITSIZEMOVE:
                    owner.isInSizeMove = false;

                    if (std::exchange (owner.fitOnceMoved, false))
                        owner.fitToWorkArea (false);

                    break;

                case WM_DPICHANGED:
                {
                    // The framework takes the new scale and resizes the window to the size Windows
                    // suggests, which keeps its look, not its place on the monitor's work area.
                    const juce::ScopedValueSetter<bool> scaling (owner.isChangingScale, true);
                    auto result = DefSubclassProc (hwnd, message, wParam, lParam);

                    if (owner.isInSizeMove)
                        owner.fitOnceMoved = true;
                    else
                        owner.fitToWorkArea (false);

                    return result;
                }

                default:
                    break;
            }

            return DefSubclassProc (hwnd, message, wParam, lParam);
        }

        bool isUsersChangeOfSize (const WINDOWPOS& position) const
        {
            if (isChangingScale || (position.flags & (SWP_NOSIZE | stateChangedFlag)) != 0
                || IsIconic (handle) || IsZoomed (handle))
                return false;

            RECT current;
            return GetWindowRect (handle, &current)
                   && (position.cx != current.right - current.left || position.cy != current.bottom - current.top);
        }

        void keepTheRatio()
        {
            if (ratioKept)
                return;

            ratioKept = true;

            if (auto* constrainer = window.getConstrainer())
                constrainer->setFixedAspectRatio ((double) rules.aspectWidth / rules.aspectHeight);
        }

        /** Puts the window inside the work area of its monitor, frame and all, in the monitor's
            pixels: opening, the client area at the opening size where it fits, else the largest of
            its ratio that does, centred; later, the window as near to where it is as keeps it
            there, smaller in the ratio the constrainer keeps where it must be. */
        void fitToWorkArea (bool opening)
        {
            auto* peer = window.getPeer();
            MONITORINFO monitor {};
            monitor.cbSize = sizeof (monitor);
            RECT windowRect, clientRect;
            POINT clientOrigin { 0, 0 };

            if (peer == nullptr || IsIconic (handle) || IsZoomed (handle)
                || ! GetMonitorInfoW (MonitorFromWindow (handle, MONITOR_DEFAULTTONEAREST), &monitor)
                || ! GetWindowRect (handle, &windowRect) || ! GetClientRect (handle, &clientRect)
                || ! ClientToScreen (handle, &clientOrigin))
                return;

            auto workArea = toRectangle (monitor.rcWork);
            auto framed = toRectangle (windowRect);
            auto client = toRectangle (clientRect) + juce::Point<int> ((int) clientOrigin.x, (int) clientOrigin.y);
            auto frame = juce::BorderSize<int> (client.getY() - framed.getY(), client.getX() - framed.getX(),
                                                framed.getBottom() - client.getBottom(), framed.getRight() - client.getRight());

            auto scale = peer->getPlatformScaleFactor();
            auto physicalRules = rules.inPhysicalPixels (scale);
            juce::Rectangle<int> wanted;

            if (opening)
            {
                auto size = juce::Point<int> (juce::roundToInt (StorefrontSizes::openingWidth * scale),
                                              juce::roundToInt (StorefrontSizes::openingHeight * scale));
                wanted = frame.addedTo (physicalRules.getBoundsInWorkArea (size, workArea, frame));
            }
            else if (ratioKept)
            {
                // The constrainer keeps the ratio of the whole window: so is it made smaller.
                wanted = physicalRules.getBoundsKeptInWorkArea (framed, workArea, {});
            }
            else
            {
                wanted = frame.addedTo (physicalRules.getBoundsKeptInWorkArea (client, workArea, frame));
            }

            // Put exactly there: the framework's own look at the change (WM_WINDOWPOSCHANGING) would
            // round it through its logical pixels, a whole pixel at a scale of 2 and more, and could
            // take it past the work area's edge. It learns of the new bounds once they are the window's.
            if (wanted != framed)
                SetWindowPos (handle, nullptr, wanted.getX(), wanted.getY(), wanted.getWidth(), wanted.getHeight(),
                              SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
        }

        void noteInput()
        {
            lastInput = juce::Time::getMillisecondCounter();

            if (! std::exchange (isActive, true))
                startTimerHz (activeHz);
        }

        void timerCallback() override
        {
            if (auto* peer = window.getPeer())
                peer->performAnyPendingRepaintsNow();

            if (isActive && juce::Time::getMillisecondCounter() - lastInput > activeMilliseconds)
            {
                isActive = false;
                startTimerHz (idleHz);
            }
        }

        juce::ResizableWindow& window;
        const WindowSizeRules rules;
        const HWND handle;
        bool ratioKept = false;
        bool isChangingScale = false, isInSizeMove = false, fitOnceMoved = false;
        bool handsOverRepaints = false, isActive = false;
        juce::uint32 lastInput = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowsWindowRules)
    };
}

std::unique_ptr<PlatformWindow> PlatformWindow::attach (juce::Component& window, WindowSizeRules rules)
{
    if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (&window))
        return std::make_unique<WindowsWindowRules> (*resizable, rules);

    return nullptr;
}

juce::String PlatformWindow::findWhyNoDisplay()
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return "no display to show the window on";

    return {};
}

// The window's image on Windows keeps RGB pixels 4 bytes apart, which the kept pixels are copied to
// pixel by pixel (SoftwareRendererState::copyPixels): repaints come out as without them.
bool PlatformWindow::keepsPaintedPixels() noexcept
{
    return true;
}
