#include "PluginListComponent.h"
#include "StorefrontSizes.h"

namespace
{
    void drawWholeImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area)
    {
        if (image.isValid())
            g.drawImage (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                         0, 0, image.getWidth(), image.getHeight());
    }

    /*  An upper bound on a text block's height, without laying it out: every line holds at least one
        character, and no line is taller than one and a half times the larger font (the framework's
        lines are as tall as their tallest font). */
    float getMaxBlockHeight (const juce::String& name, const juce::String& description, float largerFontHeight)
    {
        return (float) (name.length() + 1 + description.length() + 1) * largerFontHeight * 1.5f;
    }
}

PluginListComponent::PluginListComponent (juce::Image icon)
    : downloadIcon (std::move (icon))
{
    setSize (StorefrontSizes::gridDesignWidth, 300);
    setOpaque (true);
}

PluginListComponent::~PluginListComponent() = default;

PluginListComponent::CellLayout PluginListComponent::getCellLayout (int index, int numPlugins, int width, int height) noexcept
{
    return PluginCell::getLayout (index, numPlugins, width, height);
}

void PluginListComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);

    auto count = plugins.size();

    if (count == 0)
        return;

    auto width = getWidth(), height = getHeight();
    auto scaleY = PluginCell::getScaleY (count, height);
    auto nameFont = PluginCell::makeNameFont (scaleY);
    auto descriptionFont = PluginCell::makeDescriptionFont (scaleY);

    // Only what can reach the area being painted is drawn: a grid of thousands of cells would
    // otherwise lay out every cell's text on every repaint.
    auto clip = g.getClipBounds();

    for (int i = 0; i < count; ++i)
    {
        auto* plugin = plugins.getUnchecked (i);
        auto cell = getCellLayout (i, count, width, height);

        if (cell.iconDrawArea.intersects (clip))
            drawWholeImage (g, downloadIcon, cell.iconDrawArea);

        if (cell.pictureDrawArea.intersects (clip))
            drawWholeImage (g, plugin->image, cell.pictureDrawArea);

        auto name = plugin->name.substring (0, PluginCell::maxCharactersLaidOut);
        auto description = plugin->description.substring (0, PluginCell::maxCharactersLaidOut);

        // The block is centred on the text box, so it cannot reach further than half its height
        // above or below the box's centre.
        auto box = cell.textBox.toFloat();
        auto reach = getMaxBlockHeight (name, description, nameFont.getHeight()) * 0.5f;

        if (box.getCentreY() + reach < (float) clip.getY() || box.getCentreY() - reach > (float) clip.getBottom())
            continue;

        auto layout = PluginCell::layOutText (name, description, nameFont, descriptionFont, box.getWidth());

        // Centred on the text box and never clipped: a long description spills over equally.
        layout.draw (g, { box.getX(), box.getY() + (box.getHeight() - layout.getHeight()) * 0.5f,
                          box.getWidth(), layout.getHeight() });
    }
}

int PluginListComponent::findCellAt (juce::Point<float> position, bool& isOnIcon) const noexcept
{
    auto count = plugins.size();

    for (int i = 0; i < count; ++i)
    {
        auto cell = getCellLayout (i, count, getWidth(), getHeight());
        isOnIcon = cell.iconHitArea.contains (position);

        if (isOnIcon || cell.pictureHitArea.contains (position))
            return i;
    }

    return -1;
}

void PluginListComponent::mouseMove (const juce::MouseEvent& e)
{
    bool isOnIcon = false;
    setMouseCursor (findCellAt (e.position, isOnIcon) >= 0 ? juce::MouseCursor::PointingHandCursor
                                                           : juce::MouseCursor::NormalCursor);
}

void PluginListComponent::mouseDown (const juce::MouseEvent& e)
{
    bool isOnIcon = false;
    auto index = findCellAt (e.position, isOnIcon);

    if (index < 0)
        return;

    auto& callback = isOnIcon ? onDownloadClicked : onImageClicked;

    if (callback != nullptr)
        callback (index);
}
