#include "MainComponent.h"
#include "EmbeddedPictures.h"
#include "LinkOpener.h"
#include "MainViewGeometry.h"

MainComponent::MainComponent()
{
    setSize (1280, 720);

    logoImage = juce::ImageCache::getFromMemory (BinaryData::temp_binary_data_2, BinaryData::temp_binary_data_2Size);
    downloadIcon = juce::ImageCache::getFromMemory (BinaryData::temp_binary_data_1, BinaryData::temp_binary_data_1Size);

    pluginList = std::make_unique<PluginListComponent> (downloadIcon);
    pluginList->onImageClicked    = [this] (int index) { openPluginAddress (index, &PluginInfo::productPageUrl); };
    pluginList->onDownloadClicked = [this] (int index) { openPluginAddress (index, &PluginInfo::macUrl); };

    viewport.setViewedComponent (pluginList.get(), false);
    viewport.setScrollBarsShown (true, false, false, false);
    addAndMakeVisible (viewport);

    scrollbarLookAndFeel = std::make_unique<BrightScrollbarLookAndFeel>();
    viewport.getVerticalScrollBar().setAutoHide (true);
    viewport.getVerticalScrollBar().setLookAndFeel (scrollbarLookAndFeel.get());

    startTimer (200);
}

MainComponent::~MainComponent()
{
    // The scroll bar must let go of its look before the look is deleted.
    viewport.getVerticalScrollBar().setLookAndFeel (nullptr);
    scrollbarLookAndFeel.reset();
}

//==============================================================================
void MainComponent::resized()
{
    auto bands = MainViewGeometry::forSize (getWidth(), getHeight());
    viewport.setBounds (bands.getGridBand());

    // Called once from inside the constructor, before the grid exists.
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
    g.fillAll (juce::Colours::white);

    auto bands = MainViewGeometry::forSize (getWidth(), getHeight());

    g.setColour (juce::Colours::black);
    g.fillRect (bands.getHeaderBand());

    if (logoImage.isValid())
    {
        auto logo = bands.getLogoDrawArea();
        g.drawImage (logoImage, logo.getX(), logo.getY(), logo.getWidth(), logo.getHeight(),
                     0, 0, logoImage.getWidth(), logoImage.getHeight());
    }

    paintBannerBand (g, getCurrentEntry (mainBanners, currentBannerIndex), bands.getBannerBand());
    paintBannerBand (g, getCurrentEntry (footers, currentFooterIndex), bands.getFooterBand());
}

void MainComponent::paintBannerBand (juce::Graphics& g, const BannerInfo* entry, juce::Rectangle<int> band)
{
    if (entry != nullptr && entry->image.isValid())
        g.drawImage (entry->image, band.toFloat(), juce::RectanglePlacement::stretchToFit);
    else
        paintLoadingSpinner (g, band.getWidth() / 2, band.getY() + band.getHeight() / 2);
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

    auto openLinkOf = [] (const BannerInfo* entry)
    {
        if (entry != nullptr && ! entry->linkUrl.isEmpty())
            LinkOpener::openInDefaultBrowser (entry->linkUrl);
    };

    if (bands.getLogoArea().contains (e.position))
        LinkOpener::openInDefaultBrowser (juce::URL (QUILLMOOR_HOME_URL));
    else if (bands.getBannerBand().toFloat().contains (e.position))
        openLinkOf (getCurrentEntry (mainBanners, currentBannerIndex));
    else if (bands.getFooterBand().toFloat().contains (e.position))
        openLinkOf (getCurrentEntry (footers, currentFooterIndex));
}

void MainComponent::openPluginAddress (int index, juce::URL PluginInfo::* address) const
{
    if (! juce::isPositiveAndBelow (index, pluginList->plugins.size()))
        return;

    if (auto* plugin = pluginList->plugins[index])
        if (! (plugin->*address).isEmpty())
            LinkOpener::openInDefaultBrowser (plugin->*address);
}
