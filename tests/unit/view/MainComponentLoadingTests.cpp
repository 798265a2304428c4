#include "CatalogueDocuments.h"
#include "DetachedWork.h"
#include "LargestDrawnSizes.h"
#include "MainComponentTestSeam.h"
#include "PictureReduction.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    using Rect = juce::Rectangle<int>;

    /** A view in its waiting state, with its clock stopped and values that show whether the
        hand-off touched them, and a server whose first folder the test writes its catalogue to. */
    class CatalogueWorker : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (server.isListening()) << server.getStartupProblem();
            view = makeWaitingView();
        }

        void TearDown() override
        {
            view = nullptr;
            EXPECT_TRUE (waitForWorkersToFinish());
        }

        static std::unique_ptr<MainComponent> makeWaitingView()
        {
            auto v = std::make_unique<MainComponent> (unreachableRun());
            v->stopTimer();
            seam (*v).spinnerAngle() = 90.0f;
            seam (*v).rotationElapsed() = 7.4;
            seam (*v).currentBannerIndex() = 1;
            seam (*v).currentFooterIndex() = 2;
            return v;
        }

        void writeFile (const juce::String& name, const juce::String& text)
        {
            ASSERT_TRUE (served.getChildFile (name).replaceWithText (text));
        }

        /** Starts the view's worker on a path of the server and waits until it has ended. */
        void runWorker (MainComponent& target, const juce::String& path)
        {
            target.loadConfigFromJSON (juce::URL (server.getUrl (path)));
            ASSERT_TRUE (waitForWorkersToFinish());
        }

        static void expectWaiting (MainComponent& v)
        {
            EXPECT_TRUE (seam (v).mainBanners().isEmpty());
            EXPECT_TRUE (seam (v).footers().isEmpty());
            EXPECT_TRUE (seam (v).grid().plugins.isEmpty());
            EXPECT_EQ (seam (v).currentBannerIndex(), 1);
            EXPECT_EQ (seam (v).currentFooterIndex(), 2);
            EXPECT_EQ (seam (v).grid().getBounds(), Rect (0, 0, 600, 300));
        }

        static void expectClockUntouched (MainComponent& v)
        {
            EXPECT_FLOAT_EQ (seam (v).spinnerAngle(), 90.0f);
            EXPECT_DOUBLE_EQ (seam (v).rotationElapsed(), 7.4);
        }

        TemporaryFolder folder;
        juce::File served { folder.getFolder() };
        TestServer server { { served, getFixture ({}) } };
        std::unique_ptr<MainComponent> view;
    };
}

TEST_F (CatalogueWorker, AnEmptyCatalogueIsAppliedWithEmptyLists)
{
    writeFile ("catalogue.json", "{}");
    runWorker (*view, "/catalogue.json");

    EXPECT_TRUE (seam (*view).mainBanners().isEmpty());
    EXPECT_TRUE (seam (*view).footers().isEmpty());
    EXPECT_TRUE (seam (*view).grid().plugins.isEmpty());
    EXPECT_EQ (seam (*view).currentBannerIndex(), 0);
    EXPECT_EQ (seam (*view).currentFooterIndex(), 0);
    EXPECT_EQ (seam (*view).viewport().getHeight(), 441);
    EXPECT_EQ (seam (*view).grid().getBounds(), Rect (0, 0, 1280, 72));
    expectClockUntouched (*view);
    EXPECT_EQ (server.getRequests(), juce::StringArray ("/catalogue.json"));
}

// The records reach the view with their pictures: the lists replaced, the indices back at the
// first banner and footer, the grid sized for its plug-ins, and the clock left alone.
TEST_F (CatalogueWorker, RecordsAreAppliedToTheViewWithTheirPictures)
{
    for (int numPlugins : { 5, 6 })
    {
        SCOPED_TRACE (numPlugins);
        auto target = makeWaitingView();

        writeFile ("catalogue.json", makeCatalogue (server, 3, 2, numPlugins, "/red.png"));
        runWorker (*target, "/catalogue.json");

        ASSERT_EQ (seam (*target).mainBanners().size(), 3);
        ASSERT_EQ (seam (*target).footers().size(), 2);
        ASSERT_EQ (seam (*target).grid().plugins.size(), numPlugins);
        EXPECT_EQ (seam (*target).currentBannerIndex(), 0);
        EXPECT_EQ (seam (*target).currentFooterIndex(), 0);
        EXPECT_EQ (seam (*target).grid().getBounds(), Rect (0, 0, 1280, 504));
        expectClockUntouched (*target);

        for (int i = 0; i < numPlugins; ++i)
        {
            auto* plugin = seam (*target).grid().plugins[i];
            EXPECT_EQ (plugin->name, "Plug-in " + juce::String (i));
            EXPECT_EQ (plugin->image.getBounds(), Rect (0, 0, 40, 30));
        }

        for (auto* list : { &seam (*target).mainBanners(), &seam (*target).footers() })
            for (auto* banner : *list)
                EXPECT_EQ (banner->image.getPixelAt (0, 0), juce::Colour (0xffff0000));

        EXPECT_EQ (seam (*target).mainBanners()[2]->linkUrl.toString (true), "https://example.com/banner2");
    }
}

// The view hands its screens to the catalogue's run: each picture arrives kept at the size the view
// draws its kind on the largest of them: on the tests' 1920 x 1080 screen, a 1024 x 1024 picture at
// 194 x 164, a 2560 x 800 banner at 1922 x 204 and as a footer at 1922 x 137.
TEST_F (CatalogueWorker, PicturesArriveKeptAtTheSizeTheScreensDrawThem)
{
    int width = 0, height = 0;

    for (auto& display : juce::Desktop::getInstance().getDisplays().displays)
    {
        width = juce::jmax (width, (int) std::ceil (display.totalArea.getWidth() * display.scale));
        height = juce::jmax (height, (int) std::ceil (display.totalArea.getHeight() * display.scale));
    }

    ASSERT_GT (width, 0) << "no screen";
    const auto sizes = LargestDrawnSizes::forScreen (width, height);
    auto expected = [] (int w, int h, juce::Point<int> largest) {
        auto kept = PictureReduction::getKeptSize (w, h, largest);
        return Rect (0, 0, kept.x, kept.y);
    };

    writeFile ("catalogue.json", makeCatalogue (makePictureAddresses (server, "/big-plasma-banner.png", "banner", 1),
                                                makePictureAddresses (server, "/big-plasma-banner.png", "footer", 1),
                                                makePictureAddresses (server, "/big-plasma.jpg", "plugin", 2)));
    runWorker (*view, "/catalogue.json");

    ASSERT_EQ (seam (*view).grid().plugins.size(), 2);
    EXPECT_EQ (seam (*view).mainBanners()[0]->image.getBounds(), expected (2560, 800, sizes.mainBanner));
    EXPECT_EQ (seam (*view).footers()[0]->image.getBounds(), expected (2560, 800, sizes.footer));

    for (auto* plugin : seam (*view).grid().plugins)
        EXPECT_EQ (plugin->image.getBounds(), expected (1024, 1024, sizes.pluginPicture));

    if (width == 1920 && height == 1080)
    {
        EXPECT_EQ (seam (*view).grid().plugins[0]->image.getBounds(), Rect (0, 0, 194, 164));
        EXPECT_EQ (seam (*view).mainBanners()[0]->image.getBounds(), Rect (0, 0, 1922, 204));
        EXPECT_EQ (seam (*view).footers()[0]->image.getBounds(), Rect (0, 0, 1922, 137));
    }
}

// A catalogue that cannot be fetched or read hands nothing over: the view keeps waiting.
TEST_F (CatalogueWorker, ACatalogueThatCannotBeReadLeavesTheViewWaiting)
{
    writeFile ("broken.json", "{\"Main Banners\": [");

    for (auto* path : { "/broken.json", "/status/404/missing.json", "/close/catalogue.json" })
    {
        SCOPED_TRACE (path);
        auto target = makeWaitingView();
        runWorker (*target, path);
        expectWaiting (*target);
        expectClockUntouched (*target);
    }
}

// Views destroyed at every moment of the download, over and over, with workers overlapping: before
// the worker has begun, while the catalogue or a picture is on its way, and after the worker has
// posted but before the hand-off is delivered. Every worker still fetches all its pictures, no
// records reach any view, and nothing crashes (under ThreadSanitizer: nothing races).
TEST_F (CatalogueWorker, ViewsDestroyedMidDownloadManyTimesOverGetNothing)
{
    constexpr int numPictures = 1 + 1 + 3;
    writeFile ("catalogue.json", makeCatalogue (server, 1, 1, 3, "/slow/20/red.png"));

    for (int iteration = 0; iteration < 50; ++iteration)
    {
        SCOPED_TRACE (iteration);
        auto moment = iteration % 4;

        // The last moment needs the worker alone, to know when it has posted.
        if (moment == 3)
        {
            ASSERT_TRUE (waitForWorkersToFinish());
        }

        // Each worker asks for the catalogue under a query of its own (the server ignores it), so
        // that a worker still running from an earlier round cannot stand in for this one.
        const auto catalogue = "/catalogue.json?round=" + juce::String (iteration);
        auto before = server.getRequests().size();
        auto doomed = makeWaitingView();
        doomed->loadConfigFromJSON (juce::URL (server.getUrl (catalogue)));

        if (moment == 1 || moment == 2)
        {
            ASSERT_TRUE (pumpMessagesUntil ([&] { return server.getRequests().contains (catalogue); }));
            ASSERT_TRUE (server.waitForRequests (before + (moment == 1 ? 1 : 1 + iteration % numPictures)));
        }

        if (moment == 3)
        {
            ASSERT_TRUE (server.waitForRequests (before + 1 + numPictures));

            // Without running the message loop, so that the hand-off stays queued.
            auto deadline = juce::Time::getMillisecondCounter() + 60000;

            while (DetachedWork::getNumRunning() > 0 && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (1);

            ASSERT_EQ (DetachedWork::getNumRunning(), 0);
        }

        doomed = nullptr;
    }

    ASSERT_TRUE (waitForWorkersToFinish());
    expectWaiting (*view);

    // Every catalogue that was fetched had all of its pictures fetched too.
    auto requests = server.getRequests();
    auto numCatalogues = (int) std::count_if (requests.begin(), requests.end(), [] (auto& r) { return r.startsWith ("/catalogue.json"); });
    EXPECT_GE (numCatalogues, 50 * 3 / 4);
    EXPECT_EQ (requests.size(), numCatalogues * (1 + numPictures));
}

// The weak reference is tested before anything is requested.
TEST_F (CatalogueWorker, AViewGoneBeforeTheWorkerStartsCausesNoRequest)
{
    writeFile ("catalogue.json", "{}");
    auto doomed = makeWaitingView();
    doomed->loadConfigFromJSON (juce::URL (server.getUrl ("/catalogue.json")));
    doomed = nullptr;

    ASSERT_TRUE (waitForWorkersToFinish());
    EXPECT_TRUE (server.getRequests().isEmpty());
}

// A single picture is fetched as the catalogue's run fetches its own: never from a server whose
// certificate nobody vouches for.
TEST (MainComponentOverHttps, LoadImageFromURLRefusesASelfSignedCertificate)
{
    TestServer server ({ getFixture ({}) }, TestServer::Scheme::https);
    ASSERT_TRUE (server.isListening()) << server.getStartupProblem();

    EXPECT_FALSE (MainComponent::loadImageFromURL (juce::URL (server.getUrl ("/red.png"))).isValid());

    ASSERT_TRUE (server.waitForRequests (1));
    EXPECT_EQ (server.getRequests().size(), 1);
    EXPECT_TRUE (server.getRequests()[0].startsWith ("!tls-handshake-failed")) << server.getRequests()[0];
}
