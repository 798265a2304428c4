#include "MainComponent.h"
#include "BenchmarkProbes.h"
#include "CatalogueEndpoint.h"
#include "CatalogueReading.h"
#include "DetachedWork.h"
#include "EmbeddedPictures.h"
#include "HttpFetch.h"
#include "LinkOpener.h"
#include "MainViewGeometry.h"
#include "PictureDecoder.h"

#include <thread>

MainComponent::MainComponent()
{
    // paint() fills every pixel with opaque white before anything else, so the window need not
    // fill its own background beneath the view at every repaint.
    setOpaque (true);
    setSize (1280, 720);

    logoImage = juce::ImageCache::getFromMemory (BinaryData::temp_binary_data_2, BinaryData::temp_binary_data_2Size);
    downloadIcon = juce::ImageCache::getFromMemory (BinaryData::temp_binary_data_1, BinaryData::temp_binary_data_1Size);

    pluginList = std::make_unique<PluginListComponent> (downloadIcon);
    pluginList->onImageClicked = [this] (int index) { openPluginAddress (index, &PluginInfo::productPageUrl); };
    pluginList->onDownloadClicked = [this] (int index) { openPluginAddress (index, &PluginInfo::macUrl); };

    viewport.setViewedComponent (pluginList.get(), false);
    viewport.setScrollBarsShown (true, false, false, false);
    addAndMakeVisible (viewport);

    scrollbarLookAndFeel = std::make_unique<BrightScrollbarLookAndFeel>();
    viewport.getVerticalScrollBar().setAutoHide (true);
    viewport.getVerticalScrollBar().setLookAndFeel (scrollbarLookAndFeel.get());

    startTimer (200);

    loadConfigFromJSON (getCatalogueEndpoint());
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

    auto openLinkOf = [] (const BannerInfo* entry) {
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
    using BannerList = juce::OwnedArray<BannerInfo>;
    using PluginList = juce::OwnedArray<PluginInfo>;

    /** Tells whether the view still exists. The view is deleted on the message thread, so the weak
        reference is read while the message thread is held, which makes the read race-free. If the
        lock is refused the application is quitting, and that counts as gone. */
    bool isStillThere (const juce::Component::SafePointer<MainComponent>& view)
    {
        juce::MessageManager::Lock messageThread;
        const juce::MessageManager::Lock::ScopedTryLockType lock (messageThread);
        return lock.isLocked() && view != nullptr;
    }

    /** Moves every record of a worker's list to the end of a view's list, then empties the worker's
        list without deleting: each record has exactly one owner throughout. */
    template <typename Record>
    void moveRecords (juce::OwnedArray<Record>& from, juce::OwnedArray<Record>& to)
    {
        to.ensureStorageAllocated (to.size() + from.size());

        for (auto* record : from)
            to.add (record);

        from.clear (false);
    }

    /** The hand-off, on the message thread: the view's content is replaced by the new records. */
    void applyCatalogue (MainComponent& view, BannerList& mainBanners, BannerList& footers, PluginList& plugins)
    {
        auto& grid = *view.pluginList;

        view.mainBanners.clear();
        view.footers.clear();
        grid.plugins.clear();

        moveRecords (mainBanners, view.mainBanners);
        moveRecords (footers, view.footers);

        // The banner rotation clock and the spinner carry on where they are.
        view.currentBannerIndex = 0;
        view.currentFooterIndex = 0;

        moveRecords (plugins, grid.plugins);

        grid.setSize (view.viewport.getWidth(),
                      MainViewGeometry::getGridHeightFor (grid.plugins.size(), view.viewport.getHeight()));
        view.repaint();

        QUILLMOOR_BENCHMARK_PROBE ("catalogue-applied");
    }

    /** The catalogue worker's body. Everything it creates is its own until the hand-off; it never
        touches the view, only the weak reference, once. */
    void runCatalogueWorker (juce::Component::SafePointer<MainComponent> view, const juce::URL& endpoint)
    {
        if (! isStillThere (view))
            return;

        // Every request of this run shares one session: connections kept alive per host, resolved
        // names and TLS sessions. It ends with the worker and is shared with no other worker.
        HttpFetch::Session session;
        juce::MemoryBlock body;

        auto answer = session.get (endpoint, body);

        if (! answer.succeeded())
            return CatalogueReading::tellWhy ("catalogue", endpoint, CatalogueReading::describeFailedRequest (endpoint, answer));

        // A body beyond the catalogue's bound is refused before it becomes text.
        if (body.getSize() > maxCatalogueBytes)
            return CatalogueReading::tellWhy ("catalogue", endpoint, CatalogueReading::describeOversizedBody (body));

        QUILLMOOR_BENCHMARK_PROBE ("catalogue-received");

        // A NUL byte ends the text, so an empty body and one that starts with NUL both give nothing.
        auto text = body.toString();

        if (text.isEmpty())
            return CatalogueReading::tellWhy ("catalogue", endpoint,
                                              CatalogueReading::noteStatus (CatalogueReading::describeTextlessBody (body), answer.status));

        auto mainBanners = std::make_shared<BannerList>();
        auto footers = std::make_shared<BannerList>();
        auto plugins = std::make_shared<PluginList>();

        if (! parseCatalogue (text, *mainBanners, *footers, *plugins))
            return CatalogueReading::tellWhy ("catalogue", endpoint,
                                              CatalogueReading::noteStatus (CatalogueReading::describeUnreadableText (text), answer.status));

        // One picture after another; a failed one leaves its record without a picture. The view
        // is not consulted meanwhile: a view destroyed now simply never receives the records.
        // Together the pictures stay within one budget: once it is spent, the rest fail.
        PictureDecoder::Budget pictureBudget;

        for (auto* banner : *mainBanners)
            banner->image = MainComponent::loadImageFromURL (banner->imageUrl, session, pictureBudget);

        for (auto* footer : *footers)
            footer->image = MainComponent::loadImageFromURL (footer->imageUrl, session, pictureBudget);

        for (auto* plugin : *plugins)
            plugin->image = MainComponent::loadImageFromURL (plugin->imageUrl, session, pictureBudget);

        QUILLMOOR_BENCHMARK_PROBE ("pictures-fetched");

        // Refused once the application has begun to quit: the closure is then destroyed right
        // here, and with the worker's own shares the records go on this thread.
        juce::MessageManager::callAsync ([view, mainBanners, footers, plugins] {
            if (auto* target = view.getComponent())
                applyCatalogue (*target, *mainBanners, *footers, *plugins);
        });
    }

    /** What the thread is handed: its own copies of the weak reference and the address. */
    struct CatalogueJob
    {
        juce::Component::SafePointer<MainComponent> view;
        juce::URL endpoint;
    };
}

void MainComponent::loadConfigFromJSON (const juce::URL& url)
{
    // Where the HTTP library can set itself up on any thread, the worker's first request does it
    // and the window does not wait for it (about a millisecond); elsewhere it happens here, on the
    // message thread, before any worker exists.
    if (! HttpFetch::canInitialiseOnAnyThread())
        HttpFetch::initialiseOnce();

    auto job = std::make_unique<CatalogueJob> (CatalogueJob { juce::Component::SafePointer<MainComponent> (this), url });

    // The thread object holds only a plain pointer: everything the worker owns is destroyed inside
    // its body, before it counts itself out, so nothing of it is left to run while the process
    // ends (see DetachedWork).
    DetachedWork::begin();

    try
    {
        std::thread ([rawJob = job.get()] {
            {
                std::unique_ptr<CatalogueJob> ownedJob (rawJob);
                runCatalogueWorker (ownedJob->view, ownedJob->endpoint);
            }

            DetachedWork::end();
        }).detach();
    }
    catch (...)
    {
        DetachedWork::end();
        throw;
    }

    job.release();
}

//==============================================================================
namespace ShareLink
{
    // The file-sharing service's bare domain (looked for in any letter case), its www host (replaced
    // with exact case) and the host that serves its files directly.
    constexpr const char* domain = "dropbox.com";
    constexpr const char* wwwHost = "www.dropbox.com";
    constexpr const char* downloadHost = "dl.dropboxusercontent.com";
}

juce::String MainComponent::rewriteShareLink (const juce::String& address)
{
    if (! address.containsIgnoreCase (ShareLink::domain))
        return address;

    auto direct = address.replace (ShareLink::wwwHost, ShareLink::downloadHost);
    auto queryStart = direct.indexOfChar ('?');

    if (queryStart >= 0)
        direct = direct.substring (0, queryStart);

    return direct + "?dl=1";
}

juce::Image MainComponent::loadImageFromURL (const juce::URL& url)
{
    HttpFetch::Session session;
    PictureDecoder::Budget budget;
    return loadImageFromURL (url, session, budget);
}

juce::Image MainComponent::loadImageFromURL (const juce::URL& url, HttpFetch::Session& session,
                                             PictureDecoder::Budget& budget)
{
    auto picture = CatalogueReading::fetchPicture (url, session, budget);

    if (! picture.image.isValid())
        CatalogueReading::tellWhy ("picture", url, picture.failure);

    return picture.image;
}
