#include "PlatformWindow.h"

// The framework's constrainer keeps the size rules, and the icon comes from the program's resources.
std::unique_ptr<PlatformWindow> PlatformWindow::attach (juce::Component&, WindowSizeRules)
{
    return nullptr;
}

juce::String PlatformWindow::findWhyNoDisplay()
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return "no display to show the window on";

    return {};
}

// Not seen on these platforms' renderers: the view paints everything at every repaint.
bool PlatformWindow::keepsPaintedPixels() noexcept
{
    return false;
}
