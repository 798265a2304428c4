#include "CatalogueLoader.h"
#include "DetachedWork.h"
#include "HttpFetch.h"
#include "PictureReduction.h"
#include "CatalogueDocuments.h"
#include "TestServer.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace
{
    using Rect = juce::Rectangle<int>;

    /** The records handed to deliver, taken out of the run's own (which it deletes afterwards). */
    std::unique_ptr<CatalogueRecords> takeRecords (CatalogueRecords& records)
    {
        auto taken = std::make_unique<CatalogueRecords>();
        taken->mainBanners.swapWith (records.mainBanners);
        taken->footers.swapWith (records.footers);
        taken->plugins.swapWith (records.plugins);
        return taken;
    }

    /** What a run in the background told its caller, and on which threads. The run's functions
        share it, so that it outlives them whenever they end. The threads and the records are
        written before the worker counts itself out (or on the message thread), and read after. */
    struct Told
    {
        std::atomic<int> numAsked { 0 }, numDelivered { 0 }, numFailed { 0 };
        std::atomic<bool> askedWhileMessageThreadWasHeld { false };
        std::thread::id askedOn, deliveredOn, failedOn;
        std::unique_ptr<CatalogueRecords> records;
    };

    /** Starts a run in the background whose isWanted answers as given, and returns what it tells. */
    std::shared_ptr<Told> startRun (const juce::URL& endpoint, bool wanted = true)
    {
        auto told = std::make_shared<Told>();

        CatalogueLoader::loadInBackground (
            endpoint,
            [told, wanted] {
                told->askedOn = std::this_thread::get_id();
                told->askedWhileMessageThreadWasHeld = juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager();
                ++told->numAsked;
                return wanted;
            },
            [told] (CatalogueRecords& records) {
                told->deliveredOn = std::this_thread::get_id();
                told->records = takeRecords (records);
                ++told->numDelivered;
            },
            [told] {
                told->failedOn = std::this_thread::get_id();
                ++told->numFailed;
            });

        return told;
    }

    /** Shorter windows for as long as it exists; the program's own afterwards, however the test ends. */
    struct ShortWindows
    {
        ShortWindows (std::chrono::milliseconds picturesTimeLimit, std::chrono::milliseconds stallWindow)
        {
            CatalogueReading::TestSettings::setPicturesTimeLimit (picturesTimeLimit);
            HttpFetch::TestSettings::setStallWindow (stallWindow);
        }

        ~ShortWindows()
        {
            CatalogueReading::TestSettings::setPicturesTimeLimit ({});
            HttpFetch::TestSettings::setStallWindow ({});
        }
    };

    /** A server whose first folder the test writes its catalogues to, before the fixture pictures. */
    class CatalogueLoading : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (server.isListening()) << server.getStartupProblem();
        }

        void TearDown() override
        {
            EXPECT_TRUE (waitForWorkersToFinish());
        }

        void writeFile (const juce::String& name, const juce::String& text)
        {
            ASSERT_TRUE (served.getChildFile (name).replaceWithText (text));
        }

        juce::URL address (const juce::String& path) const { return juce::URL (server.getUrl (path)); }

        /** The whole run on this thread. */
        std::unique_ptr<CatalogueRecords> load (const juce::String& path) const
        {
            return CatalogueLoader::load (address (path));
        }

        /** The run in the background, once it has ended and what it posted has been delivered. */
        std::shared_ptr<Told> loadInBackground (const juce::String& path) const
        {
            auto told = startRun (address (path));
            EXPECT_TRUE (waitForWorkersToFinish());
            return told;
        }

        TemporaryFolder folder;
        juce::File served { folder.getFolder() };
        TestServer server { { served, getFixture ({}) } };
    };
}

//==============================================================================
TEST_F (CatalogueLoading, RecordsArriveInOrderWithTheirPicturesAfterSequentialRequests)
{
    for (int numPlugins : { 5, 6 })
    {
        SCOPED_TRACE (numPlugins);
        auto before = server.getRequests().size();

        writeFile ("catalogue.json", makeCatalogue (server, 3, 2, numPlugins, "/slow/20/red.png"));
        auto told = loadInBackground ("/catalogue.json");

        ASSERT_EQ (told->numDelivered, 1);
        auto& records = *told->records;
        ASSERT_EQ (records.mainBanners.size(), 3);
        ASSERT_EQ (records.footers.size(), 2);
        ASSERT_EQ (records.plugins.size(), numPlugins);

        for (int i = 0; i < numPlugins; ++i)
        {
            EXPECT_EQ (records.plugins[i]->name, "Plug-in " + juce::String (i));
            EXPECT_EQ (records.plugins[i]->image.getBounds(), Rect (0, 0, 40, 30));
        }

        for (auto* list : { &records.mainBanners, &records.footers })
            for (auto* banner : *list)
                EXPECT_EQ (banner->image.getPixelAt (0, 0), juce::Colour (0xffff0000));

        EXPECT_EQ (records.mainBanners[2]->linkUrl.toString (true), "https://example.com/banner2");
        EXPECT_EQ (records.footers[1]->linkUrl.toString (true), "https://example.com/footer1");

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

TEST_F (CatalogueLoading, BodiesThatAreNoCatalogueGiveNothing)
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
        EXPECT_EQ (load (path), nullptr);
    }

    // Nothing was asked for beyond the catalogues themselves.
    for (auto& request : server.getRequests())
        EXPECT_FALSE (request.contains ("red.png")) << request;

    // The 250 MiB body went no further than the connection's buffers take.
    EXPECT_LT (server.waitForBytesSent ("/pad-unannounced/250/"), 32 * 1024 * 1024);

    // And the same catalogue, sound, does give its records.
    auto records = load ("/redirect/5/catalogue.json");
    ASSERT_NE (records, nullptr);
    EXPECT_EQ (records->plugins.size(), 1);
    EXPECT_TRUE (records->plugins[0]->image.isValid());
}

TEST_F (CatalogueLoading, RecordsArriveWithoutPicturesWhenEveryPictureFails)
{
    juce::StringArray plugins;

    for (auto* path : { "/close/red.png", "/empty/red.png", "/truncated.png", "/huge.jpg", "/drop-half/noise.gif" })
        plugins.add (server.getUrl (path));

    plugins.add ("http://127.0.0.1:9/red.png");

    writeFile ("catalogue.json", makeCatalogue (makePictureAddresses (server, "/status/404/missing.png", "banner", 2),
                                                { server.getUrl ("/red.bmp") }, plugins));

    auto records = load ("/catalogue.json");

    ASSERT_NE (records, nullptr);
    ASSERT_EQ (records->mainBanners.size(), 2);
    ASSERT_EQ (records->footers.size(), 1);
    ASSERT_EQ (records->plugins.size(), 6);

    for (auto* list : { &records->mainBanners, &records->footers })
        for (auto* banner : *list)
            EXPECT_FALSE (banner->image.isValid());

    for (auto* plugin : records->plugins)
        EXPECT_FALSE (plugin->image.isValid()) << plugin->name;

    EXPECT_EQ (records->plugins[5]->name, "Plug-in 5");
}

// Each picture is decoded while the next is requested: a costly one first (64 megapixels), then
// quick ones of other sizes and formats, a failed one among them. Each still reaches its own record,
// whatever finishes first, and the requests stay one at a time in catalogue order.
TEST_F (CatalogueLoading, EachPictureReachesItsOwnRecordWhateverItsDecodingCosts)
{
    const char* paths[] = { "/big-16384x4096.png", "/red.png", "/green.jpg", "/close/red.png", "/blue.gif" };
    const Rect sizes[] = { { 0, 0, 16384, 4096 }, { 0, 0, 40, 30 }, { 0, 0, 36, 20 }, {}, { 0, 0, 24, 12 } };
    juce::StringArray plugins;

    for (auto* path : paths)
        plugins.add (server.getUrl (path));

    writeFile ("catalogue.json", makeCatalogue ({ server.getUrl ("/noise.png") }, { server.getUrl ("/truncated.png") }, plugins));
    auto records = load ("/catalogue.json");

    ASSERT_NE (records, nullptr);
    ASSERT_EQ (records->plugins.size(), 5);
    EXPECT_EQ (records->mainBanners[0]->image.getBounds(), Rect (0, 0, 64, 64));
    EXPECT_FALSE (records->footers[0]->image.isValid());

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (records->plugins[i]->image.getBounds(), sizes[i]) << paths[i];

    for (auto inProgress : server.getRequestsInProgress())
        EXPECT_EQ (inProgress, 1);
}

// The deadline ends the requests, not the decoding: a picture that arrived in time is shown even
// when the deadline passes while it is decoded, and the one on its way then and those after fail.
TEST_F (CatalogueLoading, PicturesStillOnTheirWayAtTheDeadlineFailAndTheRestKeepTheirRecords)
{
    const ShortWindows windows (std::chrono::milliseconds (1500), {});

    writeFile ("catalogue.json", makeCatalogue ({ server.getUrl ("/red.png") }, {},
                                                { server.getUrl ("/green.jpg"), server.getUrl ("/slow/3000/blue.gif"), server.getUrl ("/red.png?plugin=2") }));
    auto records = load ("/catalogue.json");

    ASSERT_NE (records, nullptr);
    ASSERT_EQ (records->plugins.size(), 3);
    EXPECT_EQ (records->mainBanners[0]->image.getBounds(), Rect (0, 0, 40, 30));
    EXPECT_EQ (records->plugins[0]->image.getBounds(), Rect (0, 0, 36, 20));
    EXPECT_FALSE (records->plugins[1]->image.isValid());
    EXPECT_FALSE (records->plugins[2]->image.isValid());
    EXPECT_EQ (records->plugins[2]->name, "Plug-in 2");
}

// The decoded pictures of one catalogue share a budget of 1 GiB, charged at four bytes a pixel: a
// small banner first, then five of the largest pictures (256 MiB each), of which three fit. Those
// beyond arrive without their picture, as any failed picture does.
TEST_F (CatalogueLoading, PicturesBeyondTheCataloguesBudgetArriveWithoutThem)
{
    writeFile ("catalogue.json", makeCatalogue (makePictureAddresses (server, "/red.png", "banner", 1), {},
                                                makePictureAddresses (server, "/big-16384x4096.png", "plugin", 5)));
    auto records = load ("/catalogue.json");

    ASSERT_NE (records, nullptr);
    ASSERT_EQ (records->mainBanners.size(), 1);
    EXPECT_TRUE (records->mainBanners[0]->image.isValid());
    ASSERT_EQ (records->plugins.size(), 5);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (records->plugins[i]->image.getBounds(), i < 3 ? Rect (0, 0, 16384, 4096) : Rect()) << i;

    // Every picture was still asked for.
    EXPECT_EQ (server.getRequests().size(), 7);
}

// A real catalogue of large pictures is shown whole: 500 plug-ins with 1024 x 1024 pictures (440
// progressive JPEGs of ten scans, and twenty each of 16-bit and 8-bit PNG and baseline JPEG) and four
// banners 2560 pixels wide, on a 3840 x 2160 screen. Decoded they would take 2 GiB, twice the
// budget, and their decoding 5400 million pixel passes: each plug-in's picture is kept at the size
// the screen draws it, its exact area average, the footers brought down to their band's height,
// and the main banners, less than twice as large as drawn, as they are. 200 plug-ins of 16-bit PNG once lost 31 of their pictures to the work bound, and 256
// such pictures filled the memory budget.
TEST_F (CatalogueLoading, ARealCatalogueOfLargePicturesIsShownWhole)
{
    const char* const pictures[] = { "big-plasma-progressive.jpg", "big-plasma-16.png", "big-plasma-8.png", "big-plasma.jpg" };
    juce::StringArray plugins;
    plugins.addArray (makePictureAddresses (server, juce::String ("/") + pictures[0], "plugin", 440));

    for (auto* picture : { pictures[1], pictures[2], pictures[3] })
        plugins.addArray (makePictureAddresses (server, juce::String ("/") + picture, "plugin", 20));

    const auto banners = makePictureAddresses (server, "/big-plasma-banner.png", "banner", 2);
    writeFile ("catalogue.json", makeCatalogue (banners, banners, plugins));

    const auto sizes = LargestDrawnSizes::forScreen (3840, 2160);
    auto records = CatalogueLoader::load (address ("/catalogue.json"), sizes);

    ASSERT_NE (records, nullptr);
    ASSERT_EQ (records->plugins.size(), 500);

    // The footer band is less high than the banner band: 272 pixels there.
    for (auto* banner : records->mainBanners)
        EXPECT_EQ (banner->image.getBounds(), Rect (0, 0, 2560, 800));

    for (auto* footer : records->footers)
        EXPECT_EQ (footer->image.getBounds(), Rect (0, 0, 2560, sizes.footer.y));

    EXPECT_EQ (sizes.footer.y, 272);

    const auto kept = Rect (0, 0, sizes.pluginPicture.x, sizes.pluginPicture.y);

    for (int i = 0; i < records->plugins.size(); ++i)
        EXPECT_EQ (records->plugins[i]->image.getBounds(), kept) << plugins[i];

    // The first picture of each kind, pixel for pixel.
    for (int i : { 0, 440, 460, 480 })
    {
        const auto fixture = pictures[i < 440 ? 0 : 1 + (i - 440) / 20];
        juce::MemoryBlock body;
        ASSERT_TRUE (getFixture (fixture).loadFileAsData (body));
        const auto reduced = PictureReduction::reduce (PictureDecoder::decode (body.getData(), body.getSize()), kept.getWidth(), kept.getHeight());
        const auto& shown = records->plugins[i]->image;

        ASSERT_EQ (shown.getFormat(), reduced.getFormat()) << fixture;
        const juce::Image::BitmapData a (shown, juce::Image::BitmapData::readOnly), b (reduced, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < kept.getHeight(); ++y)
            ASSERT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (kept.getWidth() * a.pixelStride)), 0) << fixture << ", row " << y;
    }
}

// No time-out cuts the wait short: the worker still waits for the answer well after any time-out
// would have given up, and gives up only when less than the minimum rate has arrived in a whole
// stall window (the test's 5 s here, 30 s in the program). Its caller then hears of the failure.
TEST_F (CatalogueLoading, AServerThatNeverAnswersIsGivenUpOnlyAfterTheStallWindow)
{
    const ShortWindows windows ({}, std::chrono::seconds (5));

    auto told = startRun (address ("/hang/catalogue.json"));
    ASSERT_TRUE (server.waitForRequests (1));

    juce::MessageManager::getInstance()->runDispatchLoopUntil (4000);
    EXPECT_GT (DetachedWork::getNumRunning(), 0);
    EXPECT_EQ (told->numFailed, 0);

    // The server is still there, holding the request: the worker gives up on its own.
    ASSERT_TRUE (waitForWorkersToFinish());
    EXPECT_EQ (told->numFailed, 1);
    EXPECT_EQ (told->numDelivered, 0);
    EXPECT_EQ (server.getRequests().size(), 1);
}

// A catalogue kept just above the minimum rate never stalls, yet would take hours (one sent at
// 1,100 bytes every 29 s, 4 MB long, would take 30): it has a time of its own from its request,
// after which it has failed, as for any other reason (the test's 2 s here, 3 minutes in the program).
TEST_F (CatalogueLoading, ACatalogueKeptJustAboveTheMinimumRateFailsAtItsOwnDeadline)
{
    const ShortWindows windows ({}, std::chrono::seconds (1));

    struct ShortCatalogueTime
    {
        ShortCatalogueTime() { CatalogueReading::TestSettings::setCatalogueTimeLimit (std::chrono::seconds (2)); }
        ~ShortCatalogueTime() { CatalogueReading::TestSettings::setCatalogueTimeLimit ({}); }
    } const catalogueTime;

    // 4,194,000 bytes, announced, sent 1,100 bytes every 250 ms: 16 minutes.
    writeFile ("long.json", "{" + juce::String::repeatedString (" ", 4194000 - 2) + "}");
    const juce::String path ("/drip/1100/250/long.json");

    HttpFetch::Session session;
    auto body = CatalogueReading::fetchCatalogue (address (path), session);
    EXPECT_TRUE (body.bytes.isEmpty());
    EXPECT_EQ (body.failure, "not fetched in time: the catalogue had not arrived 2 s after it was requested, the time it has "
                             "(its body was still on its way after HTTP 200)");

    auto told = loadInBackground (path);
    EXPECT_EQ (told->numFailed, 1);
    EXPECT_EQ (told->numDelivered, 0);
}

// One picture server falling silent costs that picture, not the run.
TEST_F (CatalogueLoading, ASilentPictureServerCostsOnlyItsPicture)
{
    const ShortWindows windows ({}, std::chrono::milliseconds (1500));

    writeFile ("catalogue.json", makeCatalogue ({ server.getUrl ("/red.png?banner=0") }, {},
                                                { server.getUrl ("/stall/red.png?plugin=0"), server.getUrl ("/red.png?plugin=1") }));
    auto records = load ("/catalogue.json");

    ASSERT_NE (records, nullptr);
    ASSERT_EQ (records->plugins.size(), 2);
    EXPECT_TRUE (records->mainBanners[0]->image.isValid());
    EXPECT_FALSE (records->plugins[0]->image.isValid());
    EXPECT_TRUE (records->plugins[1]->image.isValid());
}

// A run's requests travel over one kept-alive connection per host, and carry on over a new one
// wherever the server ended the old.
TEST_F (CatalogueLoading, RequestsShareConnectionsAndRecoverWhenTheServerClosesThem)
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
    auto records = load ("/catalogue.json");

    ASSERT_NE (records, nullptr);
    ASSERT_EQ (records->plugins.size(), 7);

    for (auto* plugin : records->plugins)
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

// Two runs at once each have their own connections: no request of one travels over the other's.
TEST_F (CatalogueLoading, TwoRunsAtOnceNeverShareAConnection)
{
    writeFile ("a.json", makeCatalogue (server, 2, 2, 4, "/slow/30/a/red.png"));
    writeFile ("b.json", makeCatalogue (server, 2, 2, 4, "/slow/30/b/red.png"));

    auto toldA = startRun (address ("/a.json"));
    auto toldB = startRun (address ("/b.json"));
    ASSERT_TRUE (waitForWorkersToFinish());

    for (auto* told : { toldA.get(), toldB.get() })
    {
        ASSERT_EQ (told->numDelivered, 1);
        ASSERT_EQ (told->records->plugins.size(), 4);
        EXPECT_TRUE (told->records->plugins[3]->image.isValid());
    }

    auto requests = server.getRequests();
    auto ports = server.getClientPorts();
    ASSERT_EQ (requests.size(), 2 * (1 + 8));

    std::set<int> portsOfA, portsOfB;

    for (int i = 0; i < requests.size(); ++i)
        (requests[i].contains ("/a") ? portsOfA : portsOfB).insert (ports[i]);

    // Each run used one connection of its own throughout.
    EXPECT_EQ (portsOfA.size(), (size_t) 1);
    EXPECT_EQ (portsOfB.size(), (size_t) 1);
    EXPECT_NE (*portsOfA.begin(), *portsOfB.begin());
}

//==============================================================================
// The threads' contract: isWanted is asked once, on the worker, with the message thread held;
// then exactly one of deliver (on the message thread) and failed (on the worker) is called, or
// neither when the run was not wanted.

TEST_F (CatalogueLoading, ARunNotWantedRequestsNothingAndTellsNothing)
{
    writeFile ("catalogue.json", makeCatalogue (server, 1, 1, 1, "/red.png"));

    auto told = startRun (address ("/catalogue.json"), false);
    ASSERT_TRUE (waitForWorkersToFinish());

    EXPECT_EQ (told->numAsked, 1);
    EXPECT_NE (told->askedOn, std::this_thread::get_id());
    EXPECT_TRUE (told->askedWhileMessageThreadWasHeld);
    EXPECT_EQ (told->numDelivered, 0);
    EXPECT_EQ (told->numFailed, 0);
    EXPECT_TRUE (server.getRequests().isEmpty());
}

TEST_F (CatalogueLoading, RecordsAreDeliveredOnceOnTheMessageThreadWithTheirPictures)
{
    writeFile ("catalogue.json", makeCatalogue (server, 1, 1, 2, "/slow/20/red.png"));
    auto told = loadInBackground ("/catalogue.json");

    EXPECT_EQ (told->numAsked, 1);
    EXPECT_NE (told->askedOn, std::this_thread::get_id());
    EXPECT_TRUE (told->askedWhileMessageThreadWasHeld);
    EXPECT_EQ (told->numFailed, 0);
    ASSERT_EQ (told->numDelivered, 1);
    EXPECT_EQ (told->deliveredOn, std::this_thread::get_id());

    // Delivered after the last picture, not before.
    ASSERT_EQ (told->records->plugins.size(), 2);
    EXPECT_TRUE (told->records->plugins[1]->image.isValid());
    EXPECT_EQ (server.getRequests().size(), 1 + 4);
}

TEST_F (CatalogueLoading, ACatalogueThatCannotBeFetchedOrReadIsToldOnceOnTheWorker)
{
    writeFile ("broken.json", "{\"Main Banners\": [");

    const juce::String endpoints[] = {
        server.getUrl ("/broken.json"),
        server.getUrl ("/status/404/missing.json"),
        server.getUrl ("/close/catalogue.json"),
        "http://127.0.0.1:9/catalogue.json", // nothing listens
    };

    for (auto& endpoint : endpoints)
    {
        SCOPED_TRACE (endpoint);
        auto told = startRun (juce::URL (endpoint));
        ASSERT_TRUE (waitForWorkersToFinish());

        EXPECT_EQ (told->numAsked, 1);
        EXPECT_EQ (told->numDelivered, 0);
        ASSERT_EQ (told->numFailed, 1);
        EXPECT_NE (told->failedOn, std::this_thread::get_id());
        EXPECT_EQ (told->failedOn, told->askedOn);
    }

    // Without a failed function, a failure is told to no one.
    CatalogueLoader::loadInBackground (
        juce::URL (server.getUrl ("/broken.json")), [] { return true; }, [] (CatalogueRecords&) { ADD_FAILURE() << "delivered"; });
    ASSERT_TRUE (waitForWorkersToFinish());
}

// Runs overlapping, whose caller stops wanting them at every moment: before the worker asks, while
// the catalogue or a picture is on its way, and after the worker has posted its records but before
// they are delivered, when deliver must refuse them. The caller is an object deleted on the
// message thread, looked at through a weak reference, as a view is. Each run either requests
// nothing or its catalogue and all of its pictures; the callers kept to the end get their records
// once; and every run ends (under ThreadSanitizer: without a race).
TEST_F (CatalogueLoading, ManyRunsAbandonedAtRandomMomentsEndCleanly)
{
    struct Caller
    {
        std::unique_ptr<CatalogueRecords> records;
        int numDeliveries = 0;
        JUCE_DECLARE_WEAK_REFERENCEABLE (Caller)
    };

    constexpr int numRuns = 50;
    constexpr int numPictures = 1 + 1 + 2;

    // Each run has a catalogue of its own, whose every request names its round.
    const auto roundOf = [] (const juce::String& request) {
        if (! request.contains ("round-"))
            return -1;

        return request.fromFirstOccurrenceOf ("round-", false, false).initialSectionContainingOnly ("0123456789").getIntValue();
    };

    for (int round = 0; round < numRuns; ++round)
    {
        const auto picture = "/slow/5/red.png?round-" + juce::String (round);
        writeFile ("round-" + juce::String (round) + ".json", makeCatalogue (server, 1, 1, 2, picture));
    }

    std::mt19937 random (20240611);
    std::vector<std::unique_ptr<Caller>> kept;

    // Deliveries to callers still there (kept or not) and to callers gone.
    auto numDelivered = std::make_shared<std::atomic<int>> (0);
    auto numRefused = std::make_shared<std::atomic<int>> (0);
    int numRefusedForSure = 0;

    for (int round = 0; round < numRuns; ++round)
    {
        SCOPED_TRACE (round);

        // When the caller goes: 0 at once, 1 after a random while, 2 once its catalogue and a
        // random number of its pictures were asked for, 3 once its worker has posted, 4 never.
        const auto moment = round % 5;

        // The moment after posting needs the run alone, to know when it has posted.
        if (moment == 3)
        {
            ASSERT_TRUE (waitForWorkersToFinish());
        }

        auto caller = std::make_unique<Caller>();
        const juce::WeakReference<Caller> weakCaller (caller.get());
        const auto catalogue = "/round-" + juce::String (round) + ".json";

        CatalogueLoader::loadInBackground (
            address (catalogue),
            [weakCaller] { return weakCaller != nullptr; },
            [weakCaller, numDelivered, numRefused] (CatalogueRecords& records) {
                if (auto* target = weakCaller.get())
                {
                    target->records = takeRecords (records);
                    ++target->numDeliveries;
                    ++*numDelivered;
                }
                else
                {
                    ++*numRefused;
                }
            },
            [] { ADD_FAILURE() << "a sound catalogue failed"; });

        if (moment == 1)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (std::uniform_int_distribution<int> (0, 60) (random));

        if (moment == 2)
        {
            ASSERT_TRUE (pumpMessagesUntil ([&] { return server.getRequests().contains (catalogue); }));
            const auto numSeen = std::uniform_int_distribution<int> (0, numPictures) (random);
            ASSERT_TRUE (pumpMessagesUntil ([&] {
                auto requests = server.getRequests();
                return std::count_if (requests.begin(), requests.end(), [&] (auto& r) { return roundOf (r) == round; }) > numSeen;
            }));
        }

        if (moment == 3)
        {
            ASSERT_TRUE (pumpMessagesUntil ([&] { return server.getRequests().contains (catalogue); }));

            // Without running the message loop, so that the delivery stays queued.
            auto deadline = juce::Time::getMillisecondCounter() + 60000;

            while (DetachedWork::getNumRunning() > 0 && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (1);

            ASSERT_EQ (DetachedWork::getNumRunning(), 0);
            ++numRefusedForSure;
        }

        if (moment == 4)
            kept.push_back (std::move (caller));

        caller = nullptr;
    }

    ASSERT_TRUE (waitForWorkersToFinish());

    for (auto& caller : kept)
    {
        ASSERT_EQ (caller->numDeliveries, 1);
        ASSERT_EQ (caller->records->plugins.size(), 2);
        EXPECT_TRUE (caller->records->plugins[1]->image.isValid());
    }

    // A run requests nothing, or its catalogue and then every one of its pictures.
    auto requests = server.getRequests();
    int numFetched = 0;

    for (int round = 0; round < numRuns; ++round)
    {
        juce::StringArray ofRound;

        for (auto& request : requests)
            if (roundOf (request) == round)
                ofRound.add (request);

        // A caller gone before this thread ran its message loop again was never there for the
        // worker's question, which waits for the message thread.
        if (round % 5 == 0)
        {
            EXPECT_TRUE (ofRound.isEmpty()) << round;
        }

        if (ofRound.isEmpty())
            continue;

        ++numFetched;
        EXPECT_EQ (ofRound.size(), 1 + numPictures) << round;
        EXPECT_EQ (ofRound[0], "/round-" + juce::String (round) + ".json") << round;
    }

    EXPECT_EQ (requests.size(), numFetched * (1 + numPictures));

    // Every run that fetched its catalogue posted its records once: delivered or refused.
    EXPECT_EQ (*numDelivered + *numRefused, numFetched);
    EXPECT_GE (*numRefused, numRefusedForSure);
}

//==============================================================================
// A server whose certificate nobody vouches for is not talked to, although it serves the
// catalogue to a client that trusts its certificate.
TEST (CatalogueLoadingOverHttps, ASelfSignedCertificateIsRefused)
{
    TemporaryFolder folder;
    ASSERT_TRUE (folder.getChildFile ("catalogue.json").replaceWithText ("{}"));

    TestServer server ({ folder.getFolder(), getFixture ({}) }, TestServer::Scheme::https);
    ASSERT_TRUE (server.isListening()) << server.getStartupProblem();

    juce::ChildProcess client;
    ASSERT_TRUE (client.start ({ QUILLMOOR_PYTHON, "-c",
                                 "import ssl, sys, urllib.request\n"
                                 "context = ssl.create_default_context(cafile=sys.argv[2])\n"
                                 "print(urllib.request.urlopen(sys.argv[1], context=context).read().decode())\n",
                                 server.getUrl ("/catalogue.json"), server.getCertificate().getFullPathName() }));
    EXPECT_EQ (client.readAllProcessOutput().trim(), "{}");
    EXPECT_TRUE (client.waitForProcessToFinish (60000)); // reaped: no zombie left for later tests

    EXPECT_EQ (CatalogueLoader::load (juce::URL (server.getUrl ("/catalogue.json"))), nullptr);

    ASSERT_TRUE (server.waitForRequests (2));
    EXPECT_EQ (server.getRequests().size(), 2);
    EXPECT_EQ (server.getRequests()[0], "/catalogue.json");
    EXPECT_TRUE (server.getRequests()[1].startsWith ("!tls-handshake-failed")) << server.getRequests()[1];

    EXPECT_FALSE (CatalogueLoader::loadPicture (juce::URL (server.getUrl ("/red.png"))).isValid());
    ASSERT_TRUE (server.waitForRequests (3));
    EXPECT_TRUE (server.getRequests()[2].startsWith ("!tls-handshake-failed")) << server.getRequests()[2];
}
