#include "PluginListComponent.h"
#include "JuceCompatibility.h"
#include "StorefrontSizes.h"

#include <functional>

namespace
{
    /*  An upper bound on a text block's height, without laying it out: every line holds at least one
        character, and no line is taller than three times the larger font (a line is as tall as its
        tallest font, and a fallback font may ask for more room than the default typeface). */
    float getMaxBlockHeight (int nameLength, int descriptionLength, float largerFontHeight)
    {
        return (float) (nameLength + 1 + descriptionLength + 1) * largerFontHeight * 3.0f;
    }

    bool isSameText (const juce::String& a, const juce::String& b) noexcept
    {
        // Texts are shared, never changed in place: the same characters in memory are the same text.
        return a.getCharPointer().getAddress() == b.getCharPointer().getAddress();
    }
}

PluginListComponent::PluginListComponent (juce::Image icon)
    : downloadIcon (std::move (icon))
{
    setSize (StorefrontSizes::gridDesignWidth, 300);
    setOpaque (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
}

PluginListComponent::~PluginListComponent() = default;

//==============================================================================
void PluginListComponent::moved()
{
    updateAccessibleCells (false);
}

void PluginListComponent::resized()
{
    updateAccessibleCells (true);
}

void PluginListComponent::refreshAccessibleCells()
{
    updateAccessibleCells (true);
}

void PluginListComponent::updateAccessibleCells (bool evenIfInPlace)
{
    auto count = plugins.size();
    auto visible = getLocalBounds();

    if (auto* parent = getParentComponent())
        visible = visible.getIntersection (getLocalArea (parent, parent->getLocalBounds()));

    // The rows that reach the area in view, and at most a screenful of cells however small a
    // squeezed grid's rows are.
    constexpr int maxCells = 128;
    auto rows = (double) StorefrontSizes::getGridRows (count);
    auto rowHeight = rows > 0.0 ? (double) getHeight() / rows : 1.0;
    auto first = 0, number = 0;

    if (count > 0 && ! visible.isEmpty() && rowHeight > 0.0)
    {
        auto firstRow = (int) ((double) visible.getY() / rowHeight);
        auto lastRow = (int) ((double) (visible.getBottom() - 1) / rowHeight);
        first = juce::jlimit (0, count - 1, firstRow * 2);
        number = juce::jlimit (0, maxCells, juce::jmin (count, lastRow * 2 + 2) - first);
    }

    if (! evenIfInPlace && first == firstAccessibleCell && number == numAccessibleCells)
        return;

    firstAccessibleCell = first;
    numAccessibleCells = number;
    accessibleLinks.clear();

    for (int index = first; index < first + number; ++index)
    {
        auto name = [this, index] { auto* plugin = plugins[index]; return plugin != nullptr ? plugin->name : juce::String(); };
        auto description = [this, index] { auto* plugin = plugins[index]; return plugin != nullptr ? plugin->description : juce::String(); };
        auto cell = getCellLayout (index, count, getWidth(), getHeight());

        accessibleLinks.push_back (std::make_unique<AccessibleLink> (AccessibleLink::Details {
            juce::AccessibilityRole::hyperlink,
            [name] { return name() + ": product page"; },
            description,
            [this, index] { if (onImageClicked != nullptr) onImageClicked (index); } }));
        accessibleLinks.back()->setBounds (cell.pictureHitArea.getSmallestIntegerContainer());

        accessibleLinks.push_back (std::make_unique<AccessibleLink> (AccessibleLink::Details {
            juce::AccessibilityRole::button,
            [name] { return "Download " + name(); },
            description,
            [this, index] { if (onDownloadClicked != nullptr) onDownloadClicked (index); } }));
        accessibleLinks.back()->setBounds (cell.iconHitArea.getSmallestIntegerContainer());
    }

    // Read in the grid's order, each picture before its icon (not by their places on screen).
    for (size_t i = 0; i < accessibleLinks.size(); ++i)
    {
        accessibleLinks[i]->setExplicitFocusOrder ((int) i + 1);
        addAndMakeVisible (*accessibleLinks[i]);
    }
}

AccessibleLink* PluginListComponent::getAccessibleLink (int index, bool isIcon) const noexcept
{
    if (! juce::isPositiveAndBelow (index - firstAccessibleCell, numAccessibleCells))
        return nullptr;

    return accessibleLinks[(size_t) ((index - firstAccessibleCell) * 2 + (isIcon ? 1 : 0))].get();
}

std::unique_ptr<juce::AccessibilityHandler> PluginListComponent::createAccessibilityHandler()
{
    struct GridHandler : public juce::AccessibilityHandler
    {
        explicit GridHandler (PluginListComponent& grid) : juce::AccessibilityHandler (grid, juce::AccessibilityRole::list) {}
        juce::String getTitle() const override { return "Plug-ins"; }
    };

    return std::make_unique<GridHandler> (*this);
}

PluginListComponent::CellLayout PluginListComponent::getCellLayout (int index, int numPlugins, int width, int height) noexcept
{
    return PluginCell::getLayout (index, numPlugins, width, height);
}

void PluginListComponent::paint (juce::Graphics& g)
{
    // The grid looks the same at every repaint until its plug-ins, its size or its place change:
    // its pixels are kept from one repaint to the next (its paint begins by filling its whole clip).
    if (keepsResampledPictures)
        keptPaint.paint (g, getContentSignature(), [this] (juce::Graphics& cellGraphics, bool intoKeptPixels) { paintCells (cellGraphics, intoKeptPixels); });
    else
        paintCells (g, false);
}

juce::Array<juce::int64> PluginListComponent::getContentSignature() const
{
    auto address = [] (const void* p) { return (juce::int64) (juce::pointer_sized_int) p; };

    juce::Array<juce::int64> signature { getWidth(), getHeight(), plugins.size(), address (JuceCompatibility::getPixelDataAddress (downloadIcon)) };
    signature.ensureStorageAllocated (4 + plugins.size() * 4);

    for (auto* plugin : plugins)
    {
        signature.add (address (plugin));
        signature.add (address (plugin->name.getCharPointer().getAddress()));
        signature.add (address (plugin->description.getCharPointer().getAddress()));
        signature.add (address (JuceCompatibility::getPixelDataAddress (plugin->image)));
    }

    return signature;
}

void PluginListComponent::paintCells (juce::Graphics& g, bool intoKeptPixels)
{
    // Painted into kept pixels, the cells' pictures need no copies of their own.
    auto keepCopies = keepsResampledPictures && ! intoKeptPixels;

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

    if (drawnCells.size() != (size_t) count)
    {
        drawnCells.resize ((size_t) count);

        for (auto& drawn : drawnCells)
            if (drawn == nullptr)
                drawn = std::make_unique<DrawnCell>();
    }

    for (int i = 0; i < count; ++i)
    {
        auto* plugin = plugins.getUnchecked (i);
        auto& drawn = *drawnCells[(size_t) i];
        auto cell = getCellLayout (i, count, width, height);

        drawn.icon.setKeepsCopy (keepCopies);
        drawn.picture.setKeepsCopy (keepCopies);

        if (cell.iconDrawArea.intersects (clip))
            drawn.icon.drawWhole (g, downloadIcon, cell.iconDrawArea);

        if (cell.pictureDrawArea.intersects (clip))
            drawn.picture.drawWhole (g, plugin->image, cell.pictureDrawArea);

        // The block is centred on the text box, so it cannot reach further than half its height
        // above or below the box's centre.
        auto box = cell.textBox.toFloat();
        auto reach = getMaxBlockHeight (juce::jmin (plugin->name.length(), PluginCell::maxCharactersLaidOut),
                                        juce::jmin (plugin->description.length(), PluginCell::maxCharactersLaidOut),
                                        nameFont.getHeight())
                     * 0.5f;

        if (box.getCentreY() + reach < (float) clip.getY() || box.getCentreY() - reach > (float) clip.getBottom())
            continue;

        const auto& layout = getTextLayout (drawn, *plugin, nameFont, descriptionFont, box.getWidth());

        // Centred on the text box and never clipped: a long description spills over equally.
        g.setColour (juce::Colours::black);
        layout.draw (g, { box.getX(), box.getY() + (box.getHeight() - layout.getHeight()) * 0.5f });
    }
}

const TextBlock& PluginListComponent::getTextLayout (DrawnCell& drawn, const PluginInfo& plugin, const juce::Font& nameFont,
                                                     const juce::Font& descriptionFont, float width)
{
    std::equal_to<float> same;

    if (drawn.layout != nullptr && keepsResampledPictures && drawn.record == &plugin
        && isSameText (drawn.name, plugin.name) && isSameText (drawn.description, plugin.description)
        && same (drawn.nameHeight, nameFont.getHeight()) && same (drawn.descriptionHeight, descriptionFont.getHeight())
        && same (drawn.width, width))
        return *drawn.layout;

    drawn.layout = std::make_unique<TextBlock> (PluginCell::layOutText (plugin.name.substring (0, PluginCell::maxCharactersLaidOut),
                                                                        plugin.description.substring (0, PluginCell::maxCharactersLaidOut),
                                                                        nameFont, descriptionFont, width));

    drawn.record = &plugin;
    drawn.name = plugin.name;
    drawn.description = plugin.description;
    drawn.nameHeight = nameFont.getHeight();
    drawn.descriptionHeight = descriptionFont.getHeight();
    drawn.width = width;
    return *drawn.layout;
}

void PluginListComponent::setKeepsResampledPictures (bool shouldKeep)
{
    keepsResampledPictures = shouldKeep;
    keptPaint.reset();

    for (auto& drawn : drawnCells)
    {
        drawn->icon.setKeepsCopy (shouldKeep);
        drawn->picture.setKeepsCopy (shouldKeep);
        drawn->layout.reset();
    }
}

void PluginListComponent::dropResampledPictures()
{
    drawnCells.clear();
    keptPaint.reset();
}

size_t PluginListComponent::getBytesOfResampledPictures() const noexcept
{
    auto bytes = keptPaint.getBytesHeld();

    for (auto& drawn : drawnCells)
        bytes += drawn->icon.getBytesHeld() + drawn->picture.getBytesHeld();

    return bytes;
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
