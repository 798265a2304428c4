#include "PluginListComponent.h"
#include "JuceCompatibility.h"

#include <cmath>

namespace
{
    constexpr float designWidth = 600.0f;

    int getDesignHeight (int numPlugins) noexcept
    {
        return juce::jmax (1, (numPlugins + 1) / 2) * 80 + 40;
    }

    juce::Rectangle<int> truncateToPixels (float x, float y, float w, float h, float scaleX, float scaleY) noexcept
    {
        return { (int) (x * scaleX), (int) (y * scaleY), (int) (w * scaleX), (int) (h * scaleY) };
    }

    juce::Rectangle<float> scaleToPixels (float x, float y, float w, float h, float scaleX, float scaleY) noexcept
    {
        return { x * scaleX, y * scaleY, w * scaleX, h * scaleY };
    }

    // Halves round away from zero here, unlike juce::roundToInt.
    int roundHalfAway (float value) noexcept
    {
        return (int) std::round (value);
    }

    void drawWholeImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, juce::Rectangle<int> clip)
    {
        // A picture draws nothing outside its rectangle, so one outside the clip is not drawn.
        if (image.isValid() && area.intersects (clip))
            g.drawImage (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                         0, 0, image.getWidth(), image.getHeight());
    }
}

PluginListComponent::PluginListComponent (juce::Image icon)
    : downloadIcon (std::move (icon))
{
    setSize (600, 300);
    setOpaque (true);
}

PluginListComponent::~PluginListComponent() = default;

PluginListComponent::CellLayout PluginListComponent::getCellLayout (int index, int numPlugins, int width, int height) noexcept
{
    auto scaleX = (float) width / designWidth;
    auto scaleY = (float) height / (float) getDesignHeight (numPlugins);

    auto columnLeft = (index % 2 == 0) ? 40.0f : 320.0f;
    auto rowTop = (float) ((index / 2) * 80 + 20);

    CellLayout cell;
    cell.iconDrawArea    = truncateToPixels (columnLeft, rowTop + 15.0f, 30.0f, 30.0f, scaleX, scaleY);
    cell.pictureDrawArea = truncateToPixels (columnLeft + 30.0f, rowTop, 60.0f, 60.0f, scaleX, scaleY);
    cell.iconHitArea     = scaleToPixels (columnLeft, rowTop + 15.0f, 30.0f, 30.0f, scaleX, scaleY);
    cell.pictureHitArea  = scaleToPixels (columnLeft + 30.0f, rowTop, 60.0f, 60.0f, scaleX, scaleY);

    auto textX = roundHalfAway ((columnLeft + 90.0f) * scaleX);
    auto textY = roundHalfAway (rowTop * scaleY);
    auto textW = roundHalfAway (150.0f * scaleX);
    auto textH = roundHalfAway (60.0f * scaleY);
    cell.textBox = { textX + 4, textY + 4, juce::jmax (0, textW - 8), juce::jmax (0, textH - 8) };

    return cell;
}

void PluginListComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);

    auto count = plugins.size();

    if (count == 0)
        return;

    auto width = getWidth(), height = getHeight();
    auto scaleY = (float) height / (float) getDesignHeight (count);
    auto nameFont = JuceCompatibility::makeLegacyFont (15.0f * scaleY, juce::Font::plain);
    auto descriptionFont = JuceCompatibility::makeLegacyFont (12.0f * scaleY, juce::Font::plain);

    // In the viewport only a screenful of a long grid is painted: a cell that provably draws nothing
    // there is skipped, its text not even laid out. Tested against the clip's bounding box, which
    // holds the whole clip region.
    auto clip = g.getClipBounds();
    auto lineHeight = juce::jmax (nameFont.getHeight(), descriptionFont.getHeight());

    for (int i = 0; i < count; ++i)
    {
        auto* plugin = plugins.getUnchecked (i);
        auto cell = getCellLayout (i, count, width, height);

        drawWholeImage (g, downloadIcon, cell.iconDrawArea, clip);
        drawWholeImage (g, plugin->image, cell.pictureDrawArea, clip);

        if (! mayTextReach (clip, cell.textBox, *plugin, lineHeight))
            continue;

        juce::AttributedString text;
        text.append (plugin->name + "\n", nameFont, juce::Colours::black);
        text.append (plugin->description, descriptionFont, juce::Colours::black);

        juce::TextLayout layout;
        layout.createLayout (text, (float) cell.textBox.getWidth());

        // Centred on the text box and never clipped: a long description spills over equally.
        auto box = cell.textBox.toFloat();
        layout.draw (g, { box.getX(), box.getY() + (box.getHeight() - layout.getHeight()) * 0.5f,
                          box.getWidth(), layout.getHeight() });
    }
}

bool PluginListComponent::mayTextReach (juce::Rectangle<int> clip, juce::Rectangle<int> textBox,
                                        const PluginInfo& plugin, float lineHeight)
{
    auto nameBreaks = JuceCompatibility::getMostLineBreaksIn (plugin.name + "\n");
    auto descriptionBreaks = JuceCompatibility::getMostLineBreaksIn (plugin.description);

    if (nameBreaks < 0 || descriptionBreaks < 0)
        return true;

    // The block is centred on the text box and is at most one line height per line tall; glyphs
    // that overshoot their line (accents, descenders) are covered by one more line on each side.
    auto mostLines = 1 + nameBreaks + descriptionBreaks;
    auto reach = ((float) mostLines * 0.5f + 1.0f) * lineHeight;
    auto centreY = (float) textBox.getY() + (float) textBox.getHeight() * 0.5f;

    return centreY + reach >= (float) clip.getY() && centreY - reach <= (float) clip.getBottom();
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
