#include "CatalogueReading.h"
#include "DetachedWork.h"
#include "HttpFetch.h"
#include "MainComponentTestSeam.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

/*  One table of hostile servers and catalogues, each row a behaviour of the server and what the
    view ends up with: the waiting view (spinners, empty grid) or the catalogue, with or without
    each plug-in's picture. Every row also paints the whole view, so that what the catalogue holds
    goes through the text layout and the picture drawing. The rows are in tests/server/hostile-rows.txt,
    which tests/app/hostile-server-test.sh runs against the real program in a real window.
*/
namespace
{
    struct Row
    {
        juce::String behaviour;
        juce::String endpoint;  // "{http}" and "{https}" stand for the two test servers
        int numPlugins;         // -1: nothing is handed over and the view keeps waiting
        juce::String pictures;  // for the first plug-ins, in order: 'y' has its picture, 'n' has none
        juce::String firstName; // the first plug-in's name as it reaches the view
        juce::String holdsBack; // "stalls", "slow", "late" or empty (see the rows' file)
    };

    /** The short windows of the "slow" and "late" rows, for as long as it exists. */
    struct ShortWindows
    {
        explicit ShortWindows (const juce::String& holdsBack)
        {
            if (holdsBack == "slow")
                HttpFetch::TestSettings::setStallWindow (std::chrono::seconds (1));

            if (holdsBack == "late")
                CatalogueReading::TestSettings::setPicturesTimeLimit (std::chrono::seconds (3));
        }

        ~ShortWindows()
        {
            HttpFetch::TestSettings::setStallWindow ({});
            CatalogueReading::TestSettings::setPicturesTimeLimit ({});
        }
    };

    /** The rows of tests/server/hostile-rows.txt, which the window test reads as well. */
    std::vector<Row> readRows()
    {
        std::vector<Row> rows;
        juce::StringArray lines;
        juce::File (QUILLMOOR_TEST_DIR "/server/hostile-rows.txt").readLines (lines);

        for (auto& line : lines)
        {
            if (line.trim().isEmpty() || line.startsWith ("#"))
                continue;

            auto fields = juce::StringArray::fromTokens (line, "|", {});
            fields.trim();

            if (fields.size() != 7)
                return {}; // the test fails on a malformed table, below

            auto orEmpty = [] (const juce::String& field) { return field == "-" ? juce::String() : field; };

            rows.push_back ({ fields[0], fields[1], fields[3] == "-" ? -1 : fields[3].getIntValue(),
                              orEmpty (fields[4]), orEmpty (fields[5]), orEmpty (fields[6]) });
        }

        return rows;
    }

    /** Writes the catalogues the rows name, with tests/server/make_hostile_catalogues.py. */
    bool writeCatalogues (const juce::File& folder)
    {
        juce::ChildProcess maker;
        auto script = juce::File (QUILLMOOR_SERVER_SCRIPT).getSiblingFile ("make_hostile_catalogues.py");

        return maker.start ({ QUILLMOOR_PYTHON, script.getFullPathName(), folder.getFullPathName() })
               && maker.waitForProcessToFinish (60000) && maker.getExitCode() == 0;
    }

    juce::String fillIn (juce::String endpoint, const TestServer& http, const TestServer& https)
    {
        return endpoint.replace ("{http}", http.getUrl ({})).replace ("{https}", https.getUrl ({}));
    }

    juce::Image paintWholeView (MainComponent& view)
    {
        return view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    }

    /** The first plug-in cell's text box, in the view's coordinates. */
    juce::Rectangle<int> getFirstTextBox (MainComponent& view)
    {
        auto& grid = seam (view).grid();
        auto cell = PluginListComponent::getCellLayout (0, grid.plugins.size(), grid.getWidth(), grid.getHeight());
        return view.getLocalArea (&grid, cell.textBox);
    }

    bool hasDarkPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                    return true;

        return false;
    }
}

TEST (HostileServers, TheViewEndsUpWaitingOrShowingWhatArrivedWhateverTheServerDoes)
{
    TemporaryFolder folder;
    ASSERT_TRUE (writeCatalogues (folder.getFolder()));

    const juce::Array<juce::File> served { folder.getFolder(), getFixture ({}) };
    TestServer http (served, TestServer::Scheme::http, { "--resolve-relative" });
    TestServer https (served, TestServer::Scheme::https, { "--resolve-relative" });
    ASSERT_TRUE (http.isListening()) << http.getStartupProblem();
    ASSERT_TRUE (https.isListening()) << https.getStartupProblem();

    const auto rows = readRows();
    ASSERT_GE (rows.size(), 10u) << "tests/server/hostile-rows.txt is missing or malformed";

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.behaviour.toStdString());
        const ShortWindows windows (row.holdsBack);
        const bool stalls = row.holdsBack == "stalls";

        // A stalling server gets its own process, which is stopped to end the stall.
        std::unique_ptr<TestServer> ownServer;

        if (stalls)
        {
            ownServer = std::make_unique<TestServer> (served, TestServer::Scheme::http, juce::StringArray { "--resolve-relative" });
            ASSERT_TRUE (ownServer->isListening()) << ownServer->getStartupProblem();
        }

        auto& server = ownServer != nullptr ? *ownServer : http;
        auto before = server.getRequests().size();

        auto view = std::make_unique<MainComponent> (unreachableRun());
        view->loadConfigFromJSON (juce::URL::createWithoutParsing (fillIn (row.endpoint, server, https)));

        if (stalls)
        {
            // The worker waits for the body as long as the server holds it back; the message
            // loop meanwhile keeps running the view's timer.
            ASSERT_TRUE (server.waitForRequests (before + 1));
            auto angle = seam (*view).spinnerAngle();
            ASSERT_TRUE (pumpMessagesUntil ([&] { return std::abs (seam (*view).spinnerAngle() - angle) > 1.0f; }));
            EXPECT_GT (DetachedWork::getNumRunning(), 0);
            EXPECT_TRUE (seam (*view).grid().plugins.isEmpty());

            server.stop();
        }

        ASSERT_TRUE (waitForWorkersToFinish());

        auto& plugins = seam (*view).grid().plugins;
        auto picture = paintWholeView (*view);

        if (row.numPlugins < 0)
        {
            EXPECT_TRUE (seam (*view).mainBanners().isEmpty());
            EXPECT_TRUE (seam (*view).footers().isEmpty());
            EXPECT_TRUE (plugins.isEmpty());
            EXPECT_EQ (seam (*view).grid().getBounds(), juce::Rectangle<int> (0, 0, 600, 300));

            // The spinner turns in the middle of the banner band.
            EXPECT_TRUE (hasDarkPixels (picture, { 630, 111, 21, 21 }));
            continue;
        }

        ASSERT_EQ (plugins.size(), row.numPlugins);
        ASSERT_EQ (seam (*view).mainBanners().size(), 1);
        ASSERT_EQ (seam (*view).footers().size(), 1);
        EXPECT_FALSE (seam (*view).footers()[0]->image.isValid());
        EXPECT_EQ (picture.getPixelAt (640, 121), juce::Colour (0xffff0000));
        // One row of cells is 144 pixels tall in the 441-pixel viewport, plus 72 for the margins.
        const std::map<int, int> gridHeights { { 1, 216 }, { 2, 216 }, { 3, 360 }, { 6, 504 }, { 10000, 720072 } };
        ASSERT_EQ (gridHeights.count (row.numPlugins), 1u) << "no grid height written for " << row.numPlugins;
        EXPECT_EQ (seam (*view).grid().getHeight(), gridHeights.at (row.numPlugins));

        for (int i = 0; i < row.pictures.length(); ++i)
            EXPECT_EQ (plugins[i]->image.isValid(), row.pictures[i] == 'y') << "plug-in " << i;

        EXPECT_EQ (plugins[0]->name, row.firstName);
        EXPECT_TRUE (hasDarkPixels (picture, getFirstTextBox (*view)));

        // The far end of the grid paints as well.
        seam (*view).viewport().setViewPosition (0, seam (*view).grid().getHeight());
        auto bottom = paintWholeView (*view);
        auto lastCell = PluginListComponent::getCellLayout (plugins.size() - 1, plugins.size(),
                                                            seam (*view).grid().getWidth(), seam (*view).grid().getHeight());
        EXPECT_TRUE (hasDarkPixels (bottom, view->getLocalArea (&seam (*view).grid(), lastCell.textBox)));
    }
}
