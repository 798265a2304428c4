#include "PlatformWindow.h"
#include "StorefrontSizes.h"

#include <windows.h>
#include <commctrl.h>

namespace
{
    /** Wine answers to the name of its own version function; Windows has none. */
    bool isRunningUnderWine()
    {
        auto ntdll = GetModuleHandleW (L"ntdll.dll");
        return ntdll != nullptr && GetProcAddress (ntdll, "wine_get_version") != nullptr;
    }

    /** On Windows the framework's constrainer keeps the size rules, and the icon comes from the
        program's resources. Two things are left to do here:

        - The constrainer applies the fixed ratio to every size the window takes, the one it opens at
          included, and has turned the opening 16 : 9 into 3 : 2 already. The ratio is left out, the
          window put back at its opening size, and the ratio kept again from the first change of
          size by the user's or the system's hand. On Windows the constrainer's rules are those of
          the whole window, its title bar and frame included.

        - The framework hands its repaints to Windows at each vertical blank of the monitor, which
          DXGI reports. Wine (8) has no such report (IDXGIOutput::WaitForVBlank is a stub), so under
          Wine the window would never repaint after its first picture: there, a 60 Hz timer hands
          the repaints over instead.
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
                SetWindowSubclass (handle, watchSizeChanges, subclassId, reinterpret_cast<DWORD_PTR> (this));

            if (isRunningUnderWine())
                startTimerHz (60);
        }

        ~WindowsWindowRules() override
        {
            if (handle != nullptr)
                RemoveWindowSubclass (handle, watchSizeChanges, subclassId);
        }

    private:
        static constexpr UINT_PTR subclassId = 0x51554c4c; // any number of our own

        /** Sees each change of the window's position and size before the framework does. */
        static LRESULT CALLBACK watchSizeChanges (HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self)
        {
            if (message == WM_SIZING)
                reinterpret_cast<WindowsWindowRules*> (self)->keepTheRatio();

            if (message == WM_WINDOWPOSCHANGING)
            {
                const auto& position = *reinterpret_cast<const WINDOWPOS*> (lParam);
                RECT current;

                if ((position.flags & SWP_NOSIZE) == 0 && GetWindowRect (hwnd, &current)
                    && (position.cx != current.right - current.left || position.cy != current.bottom - current.top))
                    reinterpret_cast<WindowsWindowRules*> (self)->keepTheRatio();
            }

            return DefSubclassProc (hwnd, message, wParam, lParam);
        }

        void keepTheRatio()
        {
            if (ratioKept)
                return;

            ratioKept = true;

            if (auto* constrainer = window.getConstrainer())
                constrainer->setFixedAspectRatio ((double) rules.aspectWidth / rules.aspectHeight);
        }

        void timerCallback() override
        {
            if (auto* peer = window.getPeer())
                peer->performAnyPendingRepaintsNow();
        }

        juce::ResizableWindow& window;
        const WindowSizeRules rules;
        const HWND handle;
        bool ratioKept = false;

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

// Under Wine the kept pixels came back in the wrong places of the window's image (a black block in
// the grid band): until the Windows peer's repaints are matched, the view paints everything.
bool PlatformWindow::keepsPaintedPixels() noexcept
{
    return false;
}
