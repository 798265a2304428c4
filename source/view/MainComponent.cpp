#include "MainComponent.h"
#include "JuceCompatibility.h"
#include "BenchmarkProbes.h"
#include "CatalogueLoader.h"
#include <BinaryData.h>
#include "FocusRing.h"
#include "LargestDrawnSizes.h"
#include "LinkOpener.h"
#include "MainViewGeometry.h"
#include "PluginDownload.h"
#include "ShareLink.h"
#include "StorefrontSizes.h"

#include <cmath>
#include <utility>

MainComponent::MainComponent (RunSetup runSetup)
    : run (std::move (runSetup))
{
    // paint() fills every pixel with opaque white before anything else, so the window need not
    // fill its own background beneath the view at every repaint.
    setOpaque (true);
    setSize (StorefrontSizes::openingWidth, StorefrontSizes::openingHeight);

    logoImage = juce::ImageCache::getFromMemory (BinaryData::temp_binary_data_2, BinaryData::temp_binary_data_2Size);
    downloadIcon = juce::ImageCache::getFromMemory (BinaryData::temp_binary_data_1, BinaryData::temp_binary_data_1Size);

    pluginList = std::make_unique<PluginListComponent> (downloadIcon);
    pluginList->onImageClicked = [this] (int index) { openPluginAddress (index, &PluginInfo::productPageUrl); };
    pluginList->onDownloadClicked = [this] (int index) { openPluginAddress (index, PluginDownload::getAddressField()); };

    viewport.setViewedComponent (pluginList.get(), false);
    viewport.setScrollBarsShown (true, false, false, false);
    addAndMakeVisible (viewport);

    scrollbarLookAndFeel = std::make_unique<BrightScrollbarLookAndFeel>();
    viewport.getVerticalScrollBar().setAutoHide (true);
    viewport.getVerticalScrollBar().setLookAndFeel (scrollbarLookAndFeel.get());

    addMouseListener (&pointerWatcher, true);

    auto homePage = juce::URL (QUILLMOOR_HOME_URL);
    logoLink = std::make_unique<AccessibleLink> (AccessibleLink::Details {
        juce::AccessibilityRole::button,
        [homePage] { return "Home page, " + AccessibleLink::describeAddress (homePage); },
        {},
        [homePage] { LinkOpener::openInDefaultBrowser (homePage); } });

    // A band's link is named by the address of the entry it shows when asked: the catalogue gives
    // banners no text of their own.
    auto bandLink = [] (const char* kind, juce::OwnedArray<BannerInfo>& list, int& index) {
        auto entry = [&list, &index] { return getCurrentEntry (list, index); };
        return std::make_unique<AccessibleLink> (AccessibleLink::Details {
            juce::AccessibilityRole::hyperlink,
            [entry, kind] {
                auto* shown = entry();
                auto address = shown != nullptr ? AccessibleLink::describeAddress (shown->linkUrl) : juce::String();
                return juce::String (kind) + (address.isNotEmpty() ? ", " + address : juce::String());
            },
            {},
            [entry] { openBannerLink (entry()); } });
    };
    bannerLink = bandLink ("Banner", mainBanners, currentBannerIndex);
    footerLink = bandLink ("Footer", footers, currentFooterIndex);

    addAndMakeVisible (*logoLink);
    addChildComponent (*bannerLink);
    addChildComponent (*footerLink);

    // A screen reader finds the view's parts in reading order, the grid's cells within the grid.
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    logoLink->setExplicitFocusOrder (1);
    bannerLink->setExplicitFocusOrder (2);
    viewport.setExplicitFocusOrder (3);
    footerLink->setExplicitFocusOrder (4);

    startTimer (200);

    loadConfigFromJSON (run.catalogueEndpoint);
}

MainComponent::~MainComponent()
{
    removeMouseListener (&pointerWatcher);

    // The scroll bar must let go of its look before the look is deleted.
    viewport.getVerticalScrollBar().setLookAndFeel (nullptr);
    scrollbarLookAndFeel.reset();
}

//==============================================================================
void MainComponent::resized()
{
    auto bands = MainViewGeometry::forSize (getWidth(), getHeight());
    viewport.setBounds (bands.getGridBand());

    // Called once from inside the constructor, before the links and the grid exist.
    if (logoLink != nullptr)
    {
        logoLink->setBounds (bands.getLogoDrawArea());
        bannerLink->setBounds (bands.getBannerBand());
        footerLink->setBounds (bands.getFooterBand());
    }

    // Copies resampled for the old size are of no more use.
    for (auto* drawn : { &drawnLogo, &drawnBanner, &drawnFooter })
        drawn->reset();

    keptBands.reset();

    if (pluginList != nullptr)
        pluginList->dropResampledPictures();

    if (pluginList != nullptr)
        pluginList->setSize (viewport.getWidth(),
                             MainViewGeometry::getGridHeightFor (pluginList->plugins.size(), bands.gridHeight));
}

//==============================================================================
const BannerInfo* MainComponent::getCurrentEntry (const juce::OwnedArray<BannerInfo>& list, int index) noexcept
{
    return juce::isPositiveAndBelow (index, list.size()) ? list.getUnchecked (index) : nullptr;
}

void MainComponent::paint (juce::Graphics& g)
{
    auto* banner = getCurrentEntry (mainBanners, currentBannerIndex);
    auto* footer = getCurrentEntry (footers, currentFooterIndex);
    auto isShown = [] (const BannerInfo* entry) { return entry != nullptr && entry->image.isValid(); };

    // Without a turning spinner the bands look the same at every repaint until the window's size,
    // the shown banner or footer, or the place and clip change: their pixels are kept from one
    // repaint to the next (paintBands begins by filling the whole clip).
    if (keepsResampledPictures && isShown (banner) && isShown (footer))
    {
        auto address = [] (const void* p) { return (juce::int64) (juce::pointer_sized_int) p; };
        keptBands.paint (g,
                         { getWidth(), getHeight(), address (JuceCompatibility::getPixelDataAddress (logoImage)), address (banner),
                           address (JuceCompatibility::getPixelDataAddress (banner->image)), address (footer), address (JuceCompatibility::getPixelDataAddress (footer->image)) },
                         [this] (juce::Graphics& bandGraphics, bool intoKeptPixels) { paintBands (bandGraphics, intoKeptPixels); });
    }
    else
    {
        keptBands.reset();
        paintBands (g, false);
    }

    // Told once this paint has reached the screen: the message is handled after the repaint.
    if (std::exchange (reportShownOnPaint, false))
        if (run.onCatalogueShown != nullptr)
            juce::MessageManager::callAsync ([shown = run.onCatalogueShown] { shown(); });
}

void MainComponent::paintBands (juce::Graphics& g, bool intoKeptPixels)
{
    // Painted into kept pixels, the pictures need no copies of their own: they are resampled there
    // once, and the kept pixels are what later repaints put down.
    for (auto* drawn : { &drawnLogo, &drawnBanner, &drawnFooter })
        drawn->setKeepsCopy (keepsResampledPictures && ! intoKeptPixels);

    g.fillAll (juce::Colours::white);

    auto bands = MainViewGeometry::forSize (getWidth(), getHeight());

    g.setColour (juce::Colours::black);
    g.fillRect (bands.getHeaderBand());

    if (logoImage.isValid())
        drawnLogo.drawWhole (g, logoImage, bands.getLogoDrawArea());

    paintBannerBand (g, drawnBanner, getCurrentEntry (mainBanners, currentBannerIndex), bands.getBannerBand());
    paintBannerBand (g, drawnFooter, getCurrentEntry (footers, currentFooterIndex), bands.getFooterBand());
}

void MainComponent::paintBannerBand (juce::Graphics& g, ResampledPicture& drawn, const BannerInfo* entry, juce::Rectangle<int> band)
{
    if (entry != nullptr && entry->image.isValid())
    {
        juce::RectanglePlacement stretched (juce::RectanglePlacement::stretchToFit);
        drawn.draw (g, entry->image, stretched.getTransformToFit (entry->image.getBounds().toFloat(), band.toFloat()));
    }
    else
    {
        // Nothing of the band's last picture is kept while it shows the spinner.
        drawn.reset();
        paintLoadingSpinner (g, band.getWidth() / 2, band.getY() + band.getHeight() / 2);
    }
}

void MainComponent::setKeepsResampledPictures (bool shouldKeep)
{
    for (auto* drawn : { &drawnLogo, &drawnBanner, &drawnFooter })
        drawn->setKeepsCopy (shouldKeep);

    keepsResampledPictures = shouldKeep;
    keptBands.reset();

    pluginList->setKeepsResampledPictures (shouldKeep);
}

size_t MainComponent::getBytesOfResampledPictures() const noexcept
{
    return drawnLogo.getBytesHeld() + drawnBanner.getBytesHeld() + drawnFooter.getBytesHeld() + keptBands.getBytesHeld()
           + pluginList->getBytesOfResampledPictures();
}

void MainComponent::paintLoadingSpinner (juce::Graphics& g, int centreX, int centreY)
{
    auto startAngle = juce::degreesToRadians (spinnerAngle);

    juce::Path arc;
    arc.addCentredArc ((float) centreX, (float) centreY, 5.0f, 5.0f, 0.0f,
                       startAngle, startAngle + 4.3982296f, true);

    g.setColour (juce::Colours::darkgrey);
    g.strokePath (arc, juce::PathStrokeType (2.0f));
}

void MainComponent::timerCallback()
{
    spinnerAngle += 30.0f;

    if (spinnerAngle >= 360.0f)
        spinnerAngle -= 360.0f;

    // Kept in double precision: a hundred steps of 0.2 stay just short of 20, so the banners
    // move on at the 101st tick.
    rotationElapsed += 0.2;

    if (rotationElapsed >= 20.0)
    {
        rotationElapsed = 0.0;

        if (mainBanners.size() >= 2)
            currentBannerIndex = (currentBannerIndex + 1) % mainBanners.size();

        if (footers.size() >= 2)
            currentFooterIndex = (currentFooterIndex + 1) % footers.size();
    }

    repaint();
}

//==============================================================================
void MainComponent::mouseMove (const juce::MouseEvent& e)
{
    auto bands = MainViewGeometry::forSize (getWidth(), getHeight());
    auto overClickable = bands.getLogoArea().contains (e.position)
                         || (bands.getBannerBand().toFloat().contains (e.position) && ! mainBanners.isEmpty())
                         || (bands.getFooterBand().toFloat().contains (e.position) && ! footers.isEmpty());

    setMouseCursor (overClickable ? juce::MouseCursor (juce::MouseCursor::PointingHandCursor)
                                  : juce::MouseCursor());
}

void MainComponent::mouseDown (const juce::MouseEvent& e)
{
    auto bands = MainViewGeometry::forSize (getWidth(), getHeight());

    if (bands.getLogoArea().contains (e.position))
        LinkOpener::openInDefaultBrowser (juce::URL (QUILLMOOR_HOME_URL));
    else if (bands.getBannerBand().toFloat().contains (e.position))
        openBannerLink (getCurrentEntry (mainBanners, currentBannerIndex));
    else if (bands.getFooterBand().toFloat().contains (e.position))
        openBannerLink (getCurrentEntry (footers, currentFooterIndex));
}

void MainComponent::openBannerLink (const BannerInfo* entry)
{
    if (entry != nullptr && ! entry->linkUrl.isEmpty())
        LinkOpener::openInDefaultBrowser (entry->linkUrl);
}

//==============================================================================
FocusPath MainComponent::getFocusPath() const noexcept
{
    return { ! mainBanners.isEmpty(), pluginList->plugins.size(), ! footers.isEmpty() };
}

juce::Rectangle<int> MainComponent::getFocusRingArea() const
{
    auto path = getFocusPath();

    if (! focusShown || ! juce::isPositiveAndBelow (focusPlace, path.getLength()))
        return {};

    auto bands = MainViewGeometry::forSize (getWidth(), getHeight());
    auto stop = path.getStop (focusPlace);

    switch (stop.kind)
    {
        case FocusPath::Kind::logo:
            return FocusRing::getArea (bands.getLogoDrawArea(), bands.getHeaderBand());
        case FocusPath::Kind::banner:
            return FocusRing::getArea (bands.getBannerBand(), bands.getBannerBand());
        case FocusPath::Kind::footer:
            return FocusRing::getArea (bands.getFooterBand(), bands.getFooterBand());
        case FocusPath::Kind::picture:
        case FocusPath::Kind::icon:
            break;
    }

    auto cell = PluginListComponent::getCellLayout (stop.plugin, path.numPlugins, pluginList->getWidth(), pluginList->getHeight());
    auto target = stop.kind == FocusPath::Kind::picture ? cell.pictureDrawArea : cell.iconDrawArea;
    auto offset = viewport.getPosition() - viewport.getViewPosition();
    return FocusRing::getArea (target + offset, viewport.getBounds());
}

void MainComponent::moveFocus (bool forwards)
{
    repaint (getFocusRingArea());

    auto path = getFocusPath();
    focusPlace = path.step (focusPlace, forwards);
    focusShown = true;

    auto stop = path.getStop (focusPlace);

    if (stop.kind == FocusPath::Kind::picture || stop.kind == FocusPath::Kind::icon)
    {
        // The cell's whole row, with the ring around the cell, as far as the grid can show it: a
        // first row is shown from the grid's top.
        auto cell = PluginListComponent::getCellLayout (stop.plugin, path.numPlugins, pluginList->getWidth(), pluginList->getHeight());
        auto rows = (double) StorefrontSizes::getGridRows (path.numPlugins);
        auto row = (double) (stop.plugin / 2);
        auto rowTop = (int) ((double) pluginList->getHeight() * row / rows);
        auto rowBottom = (int) std::ceil ((double) pluginList->getHeight() * (row + 1.0) / rows);
        auto whole = cell.iconDrawArea.getUnion (cell.pictureDrawArea).getUnion (cell.textBox).expanded (0, FocusRing::thickness);
        whole = whole.getUnion ({ whole.getX(), rowTop, whole.getWidth(), rowBottom - rowTop });
        auto viewY = viewport.getViewPositionY();

        if (whole.getBottom() > viewY + viewport.getViewHeight())
            viewY = whole.getBottom() - viewport.getViewHeight();

        if (whole.getY() < viewY)
            viewY = whole.getY();

        viewport.setViewPosition (0, juce::jmax (0, viewY));
    }

    repaint (getFocusRingArea());

    // A screen reader is told where the focus went (the links never take the keyboard focus
    // themselves: the grid keeps it for its scrolling keys).
    AccessibleLink* link = nullptr;

    switch (stop.kind)
    {
        case FocusPath::Kind::logo:
            link = logoLink.get();
            break;
        case FocusPath::Kind::banner:
            link = bannerLink.get();
            break;
        case FocusPath::Kind::footer:
            link = footerLink.get();
            break;
        case FocusPath::Kind::picture:
        case FocusPath::Kind::icon:
            link = pluginList->getAccessibleLink (stop.plugin, stop.kind == FocusPath::Kind::icon);
            break;
    }

    if (link != nullptr)
        if (auto* handler = link->getAccessibilityHandler())
            handler->grabFocus();
}

void MainComponent::openFocused() const
{
    auto path = getFocusPath();

    if (! focusShown || ! juce::isPositiveAndBelow (focusPlace, path.getLength()))
        return;

    auto stop = path.getStop (focusPlace);

    // A band opens the entry it shows at this moment, as a click would.
    switch (stop.kind)
    {
        case FocusPath::Kind::logo:
            LinkOpener::openInDefaultBrowser (juce::URL (QUILLMOOR_HOME_URL));
            break;
        case FocusPath::Kind::banner:
            openBannerLink (getCurrentEntry (mainBanners, currentBannerIndex));
            break;
        case FocusPath::Kind::footer:
            openBannerLink (getCurrentEntry (footers, currentFooterIndex));
            break;
        case FocusPath::Kind::picture:
            openPluginAddress (stop.plugin, &PluginInfo::productPageUrl);
            break;
        case FocusPath::Kind::icon:
            openPluginAddress (stop.plugin, PluginDownload::getAddressField());
            break;
    }
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    auto modifiers = key.getModifiers();
    auto plain = ! (modifiers.isCommandDown() || modifiers.isAltDown() || modifiers.isCtrlDown());

    if (key.getKeyCode() == juce::KeyPress::tabKey && plain)
    {
        moveFocus (! modifiers.isShiftDown());
        return true;
    }

    if ((key.getKeyCode() == juce::KeyPress::returnKey || key.getKeyCode() == juce::KeyPress::spaceKey) && plain && ! modifiers.isShiftDown())
    {
        openFocused();
        return true;
    }

    // The grid's scrolling keys reach it from wherever the focus is.
    return viewport.keyPressed (key);
}

void MainComponent::paintOverChildren (juce::Graphics& g)
{
    auto area = getFocusRingArea();

    if (area.isEmpty())
        return;

    // A cell's ring stays within the grid's band as the grid scrolls under it.
    FocusRing::paint (g, area);
}

std::unique_ptr<juce::AccessibilityHandler> MainComponent::createAccessibilityHandler()
{
    // The spinners turn until the catalogue is there: the view says it is busy loading.
    struct ViewHandler : public juce::AccessibilityHandler
    {
        explicit ViewHandler (MainComponent& v) : juce::AccessibilityHandler (v, juce::AccessibilityRole::group), view (v) {}

        juce::String getTitle() const override { return JUCE_APPLICATION_NAME_STRING; }

        juce::String getDescription() const override
        {
            return view.catalogueArrived ? juce::String() : juce::String ("Loading the catalogue");
        }

        MainComponent& view;
    };

    return std::make_unique<ViewHandler> (*this);
}

void MainComponent::PointerWatcher::mouseDown (const juce::MouseEvent&)
{
    if (! view.focusShown)
        return;

    view.repaint (view.getFocusRingArea());
    view.focusShown = false;
}

void MainComponent::openPluginAddress (int index, juce::URL PluginInfo::*address) const
{
    if (! juce::isPositiveAndBelow (index, pluginList->plugins.size()))
        return;

    if (auto* plugin = pluginList->plugins[index])
        if (! (plugin->*address).isEmpty())
            LinkOpener::openInDefaultBrowser (plugin->*address);
}

//==============================================================================
namespace
{
    /** Moves every record of a run's list to the end of a view's list, then empties the run's list
        without deleting: each record has exactly one owner throughout. */
    template <typename Record>
    void moveRecords (juce::OwnedArray<Record>& from, juce::OwnedArray<Record>& to)
    {
        to.ensureStorageAllocated (to.size() + from.size());

        for (auto* record : from)
            to.add (record);

        from.clear (false);
    }
}

void MainComponent::applyCatalogue (CatalogueRecords& records)
{
    mainBanners.clear();
    footers.clear();
    pluginList->plugins.clear();

    // The focus stays on the logo, the one stop every catalogue has; elsewhere it starts again.
    if (focusPlace != 0)
    {
        focusPlace = -1;
        focusShown = false;
    }

    moveRecords (records.mainBanners, mainBanners);
    moveRecords (records.footers, footers);

    // The banner rotation clock and the spinner carry on where they are.
    currentBannerIndex = 0;
    currentFooterIndex = 0;

    moveRecords (records.plugins, pluginList->plugins);

    bannerLink->setVisible (! mainBanners.isEmpty());
    footerLink->setVisible (! footers.isEmpty());
    catalogueArrived = true;

    pluginList->setSize (viewport.getWidth(),
                         MainViewGeometry::getGridHeightFor (pluginList->plugins.size(), viewport.getHeight()));
    pluginList->refreshAccessibleCells();
    reportShownOnPaint = true;
    repaint();

    QUILLMOOR_BENCHMARK_PROBE ("catalogue-applied");
}

namespace
{
    /** The largest each kind of picture is drawn on the screens there are now: the view on the
        widest and on the highest of them, in physical pixels. None without screens. */
    LargestDrawnSizes getLargestDrawnSizes()
    {
        int width = 0, height = 0;

        for (auto& display : juce::Desktop::getInstance().getDisplays().displays)
        {
            width = juce::jmax (width, (int) std::ceil (display.totalArea.getWidth() * display.scale));
            height = juce::jmax (height, (int) std::ceil (display.totalArea.getHeight() * display.scale));
        }

        return width > 0 && height > 0 ? LargestDrawnSizes::forScreen (width, height) : LargestDrawnSizes {};
    }
}

void MainComponent::loadConfigFromJSON (const juce::URL& url)
{
    // The run holds only weak references to this view: it may outlive it.
    juce::Component::SafePointer<MainComponent> view (this);

    CatalogueLoader::loadInBackground (
        url,
        [view] { return view != nullptr; },
        [view] (CatalogueRecords& records) {
            if (auto* target = view.getComponent())
                target->applyCatalogue (records);
        },
        run.onCatalogueFailed,
        getLargestDrawnSizes());
}

void MainComponent::focusGrid()
{
    viewport.grabKeyboardFocus();
}

juce::String MainComponent::rewriteShareLink (const juce::String& address)
{
    return ShareLink::rewrite (address);
}

juce::Image MainComponent::loadImageFromURL (const juce::URL& url)
{
    return CatalogueLoader::loadPicture (url);
}
