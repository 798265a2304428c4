#pragma once

#include "AccessibleLink.h"
#include "Catalogue.h"
#include "PluginCell.h"
#include "KeptPaint.h"
#include "ResampledPicture.h"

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
    void moved() override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** What a screen reader is told of the grid: a list holding, for each cell of the rows in
        view, a link to the plug-in's product page named "<Name>: product page" and a button
        "Download <Name>", each described by the plug-in's description. Only the rows in view
        have them, so a grid of any length costs a screenful of them. Called when the plug-ins
        change; the grid's scrolling and size update them itself. */
    void refreshAccessibleCells();

    /** The accessible link of a cell's picture or icon, while the cell's row is in view; else nullptr. */
    AccessibleLink* getAccessibleLink (int index, bool isIcon) const noexcept;

    /** One cell's rectangles in pixels, for the grid's current size. */
    using CellLayout = PluginCell::Layout;

    /** Works out where cell @p index of a grid of @p numPlugins cells lies at the given pixel size. */
    static CellLayout getCellLayout (int index, int numPlugins, int width, int height) noexcept;

    /** On (the default): each cell's icon and picture are resampled once per place and size in
        pixels and its text laid out once per size, and later paints reuse them; off: all of it is
        done again at every paint. The grid looks the same either way. */
    void setKeepsResampledPictures (bool shouldKeep);

    /** Drops every kept copy and layout (the owner's size changed). */
    void dropResampledPictures();

    /** Bytes held by the kept copies of the cells' pictures. */
    size_t getBytesOfResampledPictures() const noexcept;

    std::function<void (int)> onDownloadClicked;
    std::function<void (int)> onImageClicked;
    juce::OwnedArray<PluginInfo> plugins;
    juce::Image downloadIcon;

private:
    /** What one cell's paint leaves for the next: its pictures as resampled, and its text as laid
        out for the record, its texts, the fonts' heights and the box's width it was made for. */
    struct DrawnCell
    {
        ResampledPicture icon, picture;
        const PluginInfo* record = nullptr;
        juce::String name, description;
        float nameHeight = 0.0f, descriptionHeight = 0.0f, width = -1.0f;
        std::unique_ptr<TextBlock> layout;
    };

    /** The cell's text laid out, from the last paint's when nothing it depends on has changed. */
    const TextBlock& getTextLayout (DrawnCell&, const PluginInfo&, const juce::Font& nameFont,
                                    const juce::Font& descriptionFont, float width);

    /** The cells as painted: what paint draws. */
    void paintCells (juce::Graphics&, bool intoKeptPixels);

    /** Everything the grid's look depends on besides its transform and clip. */
    juce::Array<juce::int64> getContentSignature() const;

    /** The cells whose accessible links exist, from first on; their links, picture then icon. */
    int firstAccessibleCell = 0, numAccessibleCells = 0;
    std::vector<std::unique_ptr<AccessibleLink>> accessibleLinks;
    void updateAccessibleCells (bool evenIfInPlace);

    std::vector<std::unique_ptr<DrawnCell>> drawnCells;
    KeptPaint keptPaint;
    bool keepsResampledPictures = true;

    /** The index of the cell whose icon (first) or picture lies under the position, or -1. */
    int findCellAt (juce::Point<float> position, bool& isOnIcon) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginListComponent)
};
