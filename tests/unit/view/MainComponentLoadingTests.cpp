#include "CatalogueReading.h"
#include "DetachedWork.h"
#include "HttpFetch.h"
#include "MainComponentTestSeam.h"
#include "MainViewGeometry.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
    using Rect = juce::Rectangle<int>;

    /** A catalogue text with one record per picture address given. */
    juce::String makeCatalogue (const juce::StringArray& banners, const juce::StringArray& footers,
                                const juce::StringArray& plugins)
    {
        auto makeList = [] (const juce::String& kind, const juce::StringArray& pictures) {
            juce::Array<juce::var> list;

            for (int i = 0; i < pictures.size(); ++i)
            {
                auto entry = std::make_unique<juce::DynamicObject>();
                entry->setProperty ("Image URL", pictures[i]);
                entry->setProperty ("Link URL", "https://example.com/" + kind + juce::String (i));

                if (kind == "plugin")
                {
                    entry->setProperty ("Name", "Plug-in " + juce::String (i));
                    entry->setProperty ("Description", "Description " + juce::String (i));
                }

                list.add (juce::var (entry.release()));
            }

            return juce::var (list);
        };

        auto root = std::make_unique<juce::DynamicObject>();
        root->setProperty ("Main Banners", makeList ("banner", banners));
        root->setProperty ("Footers", makeList ("footer", footers));
        root->setProperty ("Plugins", makeList ("plugin", plugins));
        return juce::JSON::toString (juce::var (root.release()));
    }

    /** Addresses of one picture on the server, told apart by a query that the server ignores:
        <path>?<kind>=0, <path>?<kind>=1, ... */
    juce::StringArray makePictureAddresses (const TestServer& server, const juce::String& path,
                                            const juce::String& kind, int count)
    {
        juce::StringArray addresses;

        for (int i = 0; i < count; ++i)
            addresses.add (server.getUrl (path + "?" + kind + "=" + juce::String (i)));

        return addresses;
    }

    juce::String makeCatalogue (const TestServer& server, int numBanners, int numFooters, int numPlugins,
                                const juce::String& picturePath)
    {
        return makeCatalogue (makePictureAddresses (server, picturePath, "banner", numBanners),
                              makePictureAddresses (server, picturePath, "footer", numFooters),
                              makePictureAddresses (server, picturePath, "plugin", numPlugins));
    }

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

TEST_F (CatalogueWorker, RecordsArriveInOrderWithTheirPicturesAfterSequentialRequests)
{
    for (int numPlugins : { 5, 6 })
    {
        SCOPED_TRACE (numPlugins);
        auto target = makeWaitingView();
        auto before = server.getRequests().size();

        writeFile ("catalogue.json", makeCatalogue (server, 3, 2, numPlugins, "/slow/20/red.png"));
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

        // The catalogue, then every main banner, every footer and every plug-in, one at a time.
        juce::StringArray expected ("/catalogue.json");

        for (auto [kind, count] : { std::pair ("banner", 3), std::pair ("footer", 2), std::pair ("plugin", numPlugins) })
            for (int i = 0; i < count; ++i)
                expected.add ("/slow/20/red.png?" + juce::String (kind) + "=" + juce::String (i));

        auto requests = server.getRequests();
        requests.removeRange (0, before);
        EXPECT_EQ (requests, expected);

        for (auto inProgress : server.getRequestsInProgress())
            EXPECT_EQ (inProgress, 1);

        // All over one kept-alive connection.
        auto ports = server.getClientPorts();
        ports.removeRange (0, before);
        EXPECT_EQ (std::set<int> (ports.begin(), ports.end()).size(), (size_t) 1);
    }
}

TEST_F (CatalogueWorker, BodiesThatAreNoCatalogueHandNothingOver)
{
    writeFile ("spaces.json", " \t\r\n  ");
    writeFile ("array.json", "[]");
    writeFile ("banners-in-array.json", "[{\"Main Banners\":[]}]");
    writeFile ("broken.json", "{\"Main Banners\": [");
    writeFile ("catalogue.json", makeCatalogue (server, 1, 1, 1, "/red.png"));

    // Beyond the 4 MiB a catalogue may have, by one byte of trailing white space.
    auto sound = makeCatalogue (server, 1, 1, 1, "/red.png");
    writeFile ("oversized.json", sound + juce::String::repeatedString (" ", 4 * 1024 * 1024 + 1 - sound.getNumBytesAsUTF8()));

    const char* paths[] = {
        "/spaces.json",
        "/array.json",
        "/banners-in-array.json",
        "/broken.json",
        "/nul/catalogue.json",      // a NUL first byte ends the text before it begins
        "/status/404/missing.json", // an HTML error page
        "/empty/catalogue.json",
        "/drop-half/catalogue.json", // cut short: no longer JSON
        "/close/catalogue.json",     // no answer at all
        "/redirect/6/catalogue.json",
        "/oversized.json",
        "/pad-unannounced/250/", // stopped at the catalogue's 4 MiB
    };

    for (auto* path : paths)
    {
        SCOPED_TRACE (path);
        auto target = makeWaitingView();
        runWorker (*target, path);
        expectWaiting (*target);
        expectClockUntouched (*target);
    }

    // Nothing was asked for beyond the catalogues themselves.
    for (auto& request : server.getRequests())
        EXPECT_FALSE (request.contains ("red.png")) << request;

    // The 250 MiB body went no further than the connection's buffers take.
    EXPECT_LT (server.waitForBytesSent ("/pad-unannounced/250/"), 32 * 1024 * 1024);

    // And the same catalogue, sound, does reach a view.
    runWorker (*view, "/redirect/5/catalogue.json");
    EXPECT_EQ (seam (*view).grid().plugins.size(), 1);
}

TEST_F (CatalogueWorker, RecordsArriveWithoutPicturesWhenEveryPictureFails)
{
    juce::StringArray plugins;

    for (auto* path : { "/close/red.png", "/empty/red.png", "/truncated.png", "/huge.jpg", "/drop-half/noise.gif" })
        plugins.add (server.getUrl (path));

    plugins.add ("http://127.0.0.1:9/red.png");

    writeFile ("catalogue.json", makeCatalogue (makePictureAddresses (server, "/status/404/missing.png", "banner", 2),
                                                { server.getUrl ("/red.bmp") }, plugins));

    runWorker (*view, "/catalogue.json");

    ASSERT_EQ (seam (*view).mainBanners().size(), 2);
    ASSERT_EQ (seam (*view).footers().size(), 1);
    ASSERT_EQ (seam (*view).grid().plugins.size(), 6);
    EXPECT_EQ (seam (*view).grid().getBounds(), Rect (0, 0, 1280, 504));

    for (auto* list : { &seam (*view).mainBanners(), &seam (*view).footers() })
        for (auto* banner : *list)
            EXPECT_FALSE (banner->image.isValid());

    for (auto* plugin : seam (*view).grid().plugins)
        EXPECT_FALSE (plugin->image.isValid()) << plugin->name;

    EXPECT_EQ (seam (*view).grid().plugins[5]->name, "Plug-in 5");
}

// Each picture is decoded while the next is requested: a costly one first (64 megapixels), then
// quick ones of other sizes and formats, a failed one among them. Each still reaches its own record,
// whatever finishes first, and the requests stay one at a time in catalogue order.
TEST_F (CatalogueWorker, EachPictureReachesItsOwnRecordWhateverItsDecodingCosts)
{
    const char* paths[] = { "/big-16384x4096.png", "/red.png", "/green.jpg", "/close/red.png", "/blue.gif" };
    const Rect sizes[] = { { 0, 0, 16384, 4096 }, { 0, 0, 40, 30 }, { 0, 0, 36, 20 }, {}, { 0, 0, 24, 12 } };
    juce::StringArray plugins;

    for (auto* path : paths)
        plugins.add (server.getUrl (path));

    writeFile ("catalogue.json", makeCatalogue ({ server.getUrl ("/noise.png") }, { server.getUrl ("/truncated.png") }, plugins));
    runWorker (*view, "/catalogue.json");

    ASSERT_EQ (seam (*view).grid().plugins.size(), 5);
    EXPECT_EQ (seam (*view).mainBanners()[0]->image.getBounds(), Rect (0, 0, 64, 64));
    EXPECT_FALSE (seam (*view).footers()[0]->image.isValid());

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (seam (*view).grid().plugins[i]->image.getBounds(), sizes[i]) << paths[i];

    for (auto inProgress : server.getRequestsInProgress())
        EXPECT_EQ (inProgress, 1);
}

// The deadline ends the requests, not the decoding: a picture that arrived in time is shown even
// when the deadline passes while it is decoded, and the one on its way then and those after fail.
TEST_F (CatalogueWorker, PicturesStillOnTheirWayAtTheDeadlineFailAndTheRestKeepTheirRecords)
{
    CatalogueReading::TestSettings::setPicturesTimeLimit (std::chrono::milliseconds (1500));

    writeFile ("catalogue.json", makeCatalogue ({ server.getUrl ("/red.png") }, {},
                                                { server.getUrl ("/green.jpg"), server.getUrl ("/slow/3000/blue.gif"), server.getUrl ("/red.png?plugin=2") }));
    runWorker (*view, "/catalogue.json");
    CatalogueReading::TestSettings::setPicturesTimeLimit ({});

    ASSERT_EQ (seam (*view).grid().plugins.size(), 3);
    EXPECT_EQ (seam (*view).mainBanners()[0]->image.getBounds(), Rect (0, 0, 40, 30));
    EXPECT_EQ (seam (*view).grid().plugins[0]->image.getBounds(), Rect (0, 0, 36, 20));
    EXPECT_FALSE (seam (*view).grid().plugins[1]->image.isValid());
    EXPECT_FALSE (seam (*view).grid().plugins[2]->image.isValid());
    EXPECT_EQ (seam (*view).grid().plugins[2]->name, "Plug-in 2");
}

// The decoded pictures of one catalogue share a budget of 1 GiB, charged at four bytes a pixel: a
// small banner first, then five of the largest pictures (256 MiB each), of which three fit. Those
// beyond arrive without their picture, as any failed picture does.
TEST_F (CatalogueWorker, PicturesBeyondTheCataloguesBudgetArriveWithoutThem)
{
    writeFile ("catalogue.json", makeCatalogue (makePictureAddresses (server, "/red.png", "banner", 1), {},
                                                makePictureAddresses (server, "/big-16384x4096.png", "plugin", 5)));
    runWorker (*view, "/catalogue.json");

    ASSERT_EQ (seam (*view).mainBanners().size(), 1);
    EXPECT_TRUE (seam (*view).mainBanners()[0]->image.isValid());
    ASSERT_EQ (seam (*view).grid().plugins.size(), 5);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (seam (*view).grid().plugins[i]->image.getBounds(), i < 3 ? Rect (0, 0, 16384, 4096) : Rect()) << i;

    // Every picture was still asked for.
    EXPECT_EQ (server.getRequests().size(), 7);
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

// No time-out cuts the wait short: the worker still waits for the answer well after any time-out
// would have given up, and gives up only when less than the minimum rate has arrived in a whole
// stall window (the test's 5 s here, 30 s in the program). The view then keeps waiting.
TEST_F (CatalogueWorker, AServerThatNeverAnswersIsGivenUpOnlyAfterTheStallWindow)
{
    HttpFetch::TestSettings::setStallWindow (std::chrono::seconds (5));

    view->loadConfigFromJSON (juce::URL (server.getUrl ("/hang/catalogue.json")));
    ASSERT_TRUE (server.waitForRequests (1));

    juce::MessageManager::getInstance()->runDispatchLoopUntil (4000);
    EXPECT_GT (DetachedWork::getNumRunning(), 0);
    expectWaiting (*view);

    // The server is still there, holding the request: the worker gives up on its own.
    ASSERT_TRUE (waitForWorkersToFinish());
    HttpFetch::TestSettings::setStallWindow ({});
    expectWaiting (*view);
    EXPECT_EQ (server.getRequests().size(), 1);
}

// One picture server falling silent costs that picture, not the storefront.
TEST_F (CatalogueWorker, ASilentPictureServerCostsOnlyItsPicture)
{
    HttpFetch::TestSettings::setStallWindow (std::chrono::milliseconds (1500));

    writeFile ("catalogue.json", makeCatalogue ({ server.getUrl ("/red.png?banner=0") }, {},
                                                { server.getUrl ("/stall/red.png?plugin=0"), server.getUrl ("/red.png?plugin=1") }));
    runWorker (*view, "/catalogue.json");
    HttpFetch::TestSettings::setStallWindow ({});

    ASSERT_EQ (seam (*view).grid().plugins.size(), 2);
    EXPECT_TRUE (seam (*view).mainBanners()[0]->image.isValid());
    EXPECT_FALSE (seam (*view).grid().plugins[0]->image.isValid());
    EXPECT_TRUE (seam (*view).grid().plugins[1]->image.isValid());
}

// A worker's requests travel over one kept-alive connection per host, and carry on over a new one
// wherever the server ended the old.
TEST_F (CatalogueWorker, RequestsShareConnectionsAndRecoverWhenTheServerClosesThem)
{
    TestServer otherHost { { getFixture ({}) } };
    ASSERT_TRUE (otherHost.isListening()) << otherHost.getStartupProblem();

    const juce::String paths[] = {
        "/red.png?plugin=0",
        "/close-after/red.png?plugin=1", // closes the connection once it has answered
        "/red.png?plugin=2",
        "/connection-close/red.png?plugin=3", // says so, and closes
        "/red.png?plugin=4",
        "/redirect-host/localhost:" + juce::String (otherHost.getPort()) + "/red.png?plugin=5",
        "/red.png?plugin=6",
    };

    juce::StringArray pictures;

    for (auto& path : paths)
        pictures.add (server.getUrl (path));

    writeFile ("catalogue.json", makeCatalogue ({}, {}, pictures));
    runWorker (*view, "/catalogue.json");

    ASSERT_EQ (seam (*view).grid().plugins.size(), 7);

    for (auto* plugin : seam (*view).grid().plugins)
        EXPECT_EQ (plugin->image.getBounds(), Rect (0, 0, 40, 30)) << plugin->name;

    juce::StringArray expected ("/catalogue.json");

    for (auto& path : paths)
        expected.add (path);

    ASSERT_EQ (server.getRequests(), expected);
    EXPECT_EQ (otherHost.getRequests(), juce::StringArray ("/red.png?plugin=5"));

    // Connections: the catalogue and the first two pictures share one; the server closed it, so
    // the next two share a second; after the third closing, the rest share a third, which stays
    // open while the other host is asked.
    auto ports = server.getClientPorts();
    const int connection[] = { 0, 0, 0, 1, 1, 2, 2, 2 };

    for (int i = 0; i < ports.size(); ++i)
        for (int j = 0; j < i; ++j)
            EXPECT_EQ (ports[i] == ports[j], connection[i] == connection[j]) << expected[j] << " and " << expected[i];
}

// Two workers at once each have their own connections: no request of one travels over the other's.
TEST_F (CatalogueWorker, TwoWorkersAtOnceNeverShareAConnection)
{
    writeFile ("a.json", makeCatalogue (server, 2, 2, 4, "/slow/30/a/red.png"));
    writeFile ("b.json", makeCatalogue (server, 2, 2, 4, "/slow/30/b/red.png"));

    auto other = makeWaitingView();
    view->loadConfigFromJSON (juce::URL (server.getUrl ("/a.json")));
    other->loadConfigFromJSON (juce::URL (server.getUrl ("/b.json")));
    ASSERT_TRUE (waitForWorkersToFinish());

    ASSERT_EQ (seam (*view).grid().plugins.size(), 4);
    ASSERT_EQ (seam (*other).grid().plugins.size(), 4);
    EXPECT_TRUE (seam (*view).grid().plugins[3]->image.isValid());
    EXPECT_TRUE (seam (*other).grid().plugins[3]->image.isValid());

    auto requests = server.getRequests();
    auto ports = server.getClientPorts();
    ASSERT_EQ (requests.size(), 2 * (1 + 8));

    std::set<int> portsOfA, portsOfB;

    for (int i = 0; i < requests.size(); ++i)
        (requests[i].contains ("/a") ? portsOfA : portsOfB).insert (ports[i]);

    // Each worker used one connection of its own throughout.
    EXPECT_EQ (portsOfA.size(), (size_t) 1);
    EXPECT_EQ (portsOfB.size(), (size_t) 1);
    EXPECT_NE (*portsOfA.begin(), *portsOfB.begin());
}

// A server whose certificate nobody vouches for is not talked to, although it serves the
// catalogue to a client that trusts its certificate.
TEST (CatalogueWorkerOverHttps, ASelfSignedCertificateIsRefused)
{
    TemporaryFolder folder;
    ASSERT_TRUE (folder.getChildFile ("catalogue.json").replaceWithText ("{}"));

    TestServer server ({ folder.getFolder() }, TestServer::Scheme::https);
    ASSERT_TRUE (server.isListening()) << server.getStartupProblem();

    juce::ChildProcess client;
    ASSERT_TRUE (client.start ({ QUILLMOOR_PYTHON, "-c",
                                 "import ssl, sys, urllib.request\n"
                                 "context = ssl.create_default_context(cafile=sys.argv[2])\n"
                                 "print(urllib.request.urlopen(sys.argv[1], context=context).read().decode())\n",
                                 server.getUrl ("/catalogue.json"), server.getCertificate().getFullPathName() }));
    EXPECT_EQ (client.readAllProcessOutput().trim(), "{}");
    EXPECT_TRUE (client.waitForProcessToFinish (60000)); // reaped: no zombie left for later tests

    auto view = std::make_unique<MainComponent> (unreachableRun());
    view->loadConfigFromJSON (juce::URL (server.getUrl ("/catalogue.json")));
    ASSERT_TRUE (waitForWorkersToFinish());

    EXPECT_EQ (seam (*view).grid().getBounds(), Rect (0, 0, 600, 300));
    ASSERT_TRUE (server.waitForRequests (2));
    EXPECT_EQ (server.getRequests().size(), 2);
    EXPECT_EQ (server.getRequests()[0], "/catalogue.json");
    EXPECT_TRUE (server.getRequests()[1].startsWith ("!tls-handshake-failed")) << server.getRequests()[1];

    EXPECT_FALSE (MainComponent::loadImageFromURL (juce::URL (server.getUrl ("/catalogue.json"))).isValid());
}
