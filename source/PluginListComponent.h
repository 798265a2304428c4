#pragma once

#include "Catalogue.h"
#include "PluginCell.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The plug-in grid: two columns of cells, each with a download icon, the plug-in's picture and
    its name and description. Laid out in design units (600 wide, 80 per row) and stretched to
    whatever size its owner gives it. A press on a cell's icon or picture calls back with the
    cell's index. */
class PluginListComponent : public juce::Component
{
public:
    explicit PluginListComponent (juce::Image icon);
    ~PluginListComponent() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** One cell's rectangles in pixels, for the grid's current size. */
    using CellLayout = PluginCell::Layout;

    /** Works out where cell @p index of a grid of @p numPlugins cells lies at the given pixel size. */
    static CellLayout getCellLayout (int index, int numPlugins, int width, int height) noexcept;

    std::function<void (int)> onDownloadClicked;
    std::function<void (int)> onImageClicked;
    juce::OwnedArray<PluginInfo> plugins;
    juce::Image downloadIcon;

private:
    /** The index of the cell whose icon (first) or picture lies under the position, or -1. */
    int findCellAt (juce::Point<float> position, bool& isOnIcon) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginListComponent)
};
