#include "HttpFetch.h"
#include "MainComponent.h"
#include "TestServer.h"

#include <gtest/gtest.h>

namespace
{
    // The share-link rewrite, as host-and-path texts: the pure test puts "https://" in front, the
    // served test puts the test server's address in front, so that the host becomes part of the
    // path the server sees.
    struct RewriteCase { const char* address; const char* requested; };

    const RewriteCase rewriteCases[] =
    {
        // The www host with dl=0 moves to the download host, same path, query "?dl=1".
        { "www.dropbox.com/s/abc123/red.png?dl=0",                   "dl.dropboxusercontent.com/s/abc123/red.png?dl=1" },
        // Several parameters are all dropped.
        { "www.dropbox.com/scl/fi/xyz/red.png?rlkey=k3y&dl=0",       "dl.dropboxusercontent.com/scl/fi/xyz/red.png?dl=1" },
        // No query: one is added.
        { "www.dropbox.com/s/abc123/red.png",                        "dl.dropboxusercontent.com/s/abc123/red.png?dl=1" },
        // The bare domain keeps its host.
        { "dropbox.com/s/abc123/red.png?dl=0",                       "dropbox.com/s/abc123/red.png?dl=1" },
        // Capitals pass the test but the host is replaced only with exact case.
        { "WWW.DROPBOX.COM/s/abc123/red.png?dl=0",                   "WWW.DROPBOX.COM/s/abc123/red.png?dl=1" },
        { "www.Dropbox.com/s/abc123/red.png",                        "www.Dropbox.com/s/abc123/red.png?dl=1" },
        // The download host does not contain the bare domain: unchanged, query included.
        { "dl.dropboxusercontent.com/s/abc123/red.png?dl=0&x=1",     "dl.dropboxusercontent.com/s/abc123/red.png?dl=0&x=1" },
        // Any host whose text mentions the domain, even in its query, is rewritten.
        { "cdn.example.com/pics/red.png?from=dropbox.com&v=2",       "cdn.example.com/pics/red.png?dl=1" },
        // Everything from the first "?" goes; every www host is replaced.
        { "www.dropbox.com/s/a/red.png?dl=0?again",                  "dl.dropboxusercontent.com/s/a/red.png?dl=1" },
        { "www.dropbox.com/www.dropbox.com/red.png",                 "dl.dropboxusercontent.com/dl.dropboxusercontent.com/red.png?dl=1" },
        // Other addresses pass untouched.
        { "cdn.example.com/pics/red.png?v=2&w=1",                    "cdn.example.com/pics/red.png?v=2&w=1" },
    };

    juce::Image fetch (const juce::String& address)
    {
        return MainComponent::loadImageFromURL (juce::URL::createWithoutParsing (address));
    }

    class ServedFixtures  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (server.isListening()) << server.getStartupProblem();
        }

        juce::String url (const juce::String& path) const   { return server.getUrl (path); }

        TestServer server { { getFixture ({}) } };
    };
}

TEST (ShareLinkRewrite, TurnsShareAddressesIntoDirectDownloads)
{
    for (auto& c : rewriteCases)
        EXPECT_EQ (MainComponent::rewriteShareLink (juce::String ("https://") + c.address),
                   juce::String ("https://") + c.requested) << c.address;

    EXPECT_EQ (MainComponent::rewriteShareLink ({}), juce::String());
}

TEST_F (ServedFixtures, RequestsTheRewrittenAddress)
{
    for (auto& c : rewriteCases)
    {
        SCOPED_TRACE (c.address);
        auto image = fetch (url ("/") + c.address);

        EXPECT_EQ (server.getRequests().strings.getLast(), juce::String ("/") + c.requested);
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 40, 30));
    }
}

TEST_F (ServedFixtures, DecodesEachFormatFromTheServer)
{
    auto png = fetch (url ("/red.png"));
    ASSERT_EQ (png.getBounds(), juce::Rectangle<int> (0, 0, 40, 30));
    EXPECT_EQ (png.getPixelAt (39, 29), juce::Colour (0xffff0000));

    auto jpeg = fetch (url ("/green.jpg"));
    ASSERT_EQ (jpeg.getBounds(), juce::Rectangle<int> (0, 0, 36, 20));
    auto green = jpeg.getPixelAt (18, 10);
    EXPECT_LE (green.getRed(), 4);
    EXPECT_GE (green.getGreen(), 251);
    EXPECT_LE (green.getBlue(), 4);

    auto gif = fetch (url ("/blue.gif"));
    ASSERT_EQ (gif.getBounds(), juce::Rectangle<int> (0, 0, 24, 12));
    EXPECT_EQ (gif.getPixelAt (0, 0), juce::Colour (0xff0000ff));
}

// What the server answers matters, its status does not; up to five redirects are followed.
TEST_F (ServedFixtures, FetchesWhatArrivesAndRefusesTheRest)
{
    struct Case { juce::String address; bool valid; };

    const Case cases[] =
    {
        { url ("/redirect/5/red.png"),         true },
        { url ("/redirect-abs/5/red.png"),     true },
        { url ("/slow/100/redirect/1/red.png"), true },
        { url ("/status/500/red.png"),         true },
        { url ("/status/404/red.png"),         true },
        { url ("/redirect/6/red.png"),         false },
        { url ("/redirect-abs/6/red.png"),     false },
        { url ("/status/404/missing.png"),     false },
        { url ("/missing.png"),                false },
        { url ("/empty/red.png"),              false },
        { url ("/close/red.png"),              false },
        { url ("/drop-half/red.png"),          false },
        { url ("/four-bytes.bin"),             false },
        { url ("/five-bytes.bin"),             false },
        { url ("/red.bmp"),                    false },
        { url ("/huge.jpg"),                   false },
        { url ("/truncated.gif"),              false },
        { url ("/bad-crc.png"),                false },
        { "http://127.0.0.1:9/red.png",        false },
        { "file://" + getFixture ("red.png").getFullPathName(), false },
        { "not an address",                    false },
        { {},                                  false },
    };

    for (auto& c : cases)
        EXPECT_EQ (fetch (c.address).isValid(), c.valid) << c.address;

    EXPECT_FALSE (MainComponent::loadImageFromURL (juce::URL()).isValid());
}

TEST_F (ServedFixtures, HttpFetchReportsAResponseAndKeepsWhatArrived)
{
    juce::MemoryBlock body;

    ASSERT_TRUE (HttpFetch::get (juce::URL (url ("/status/404/missing")), body));
    EXPECT_TRUE (body.toString().startsWith ("<!DOCTYPE html>"));

    ASSERT_TRUE (HttpFetch::get (juce::URL (url ("/empty/red.png")), body));
    EXPECT_EQ (body.getSize(), (size_t) 0);

    juce::MemoryBlock whole;
    ASSERT_TRUE (getFixture ("noise.png").loadFileAsData (whole));
    ASSERT_TRUE (HttpFetch::get (juce::URL (url ("/drop-half/noise.png")), body));
    EXPECT_EQ (body.getSize(), whole.getSize() / 2);
    EXPECT_EQ (std::memcmp (body.getData(), whole.getData(), body.getSize()), 0);

    // A body that grows past the bound ends the transfer there, and counts as no answer.
    EXPECT_FALSE (HttpFetch::get (juce::URL (url ("/pad/257/")), body));
    EXPECT_TRUE (body.isEmpty());

    // No response at all: nothing was there, or the connection ended before an answer.
    EXPECT_FALSE (HttpFetch::get (juce::URL (url ("/close/red.png")), body));
    EXPECT_FALSE (HttpFetch::get (juce::URL ("http://127.0.0.1:9/red.png"), body));
    EXPECT_FALSE (HttpFetch::get (juce::URL(), body));
    EXPECT_TRUE (body.isEmpty());

    // Sent as given: no headers of the program's own, a GET of the exact path and query.
    ASSERT_TRUE (HttpFetch::get (juce::URL::createWithoutParsing (url ("/red.png?sig=a%2Bb%3D%3D&x=1%202&flag")), body));
    EXPECT_EQ (server.getRequests().strings.getLast(), "/red.png?sig=a%2Bb%3D%3D&x=1%202&flag");
}

// The address a catalogue names reaches the server exactly as the catalogue wrote it.
TEST_F (ServedFixtures, RequestsCatalogueAddressesVerbatim)
{
    juce::OwnedArray<BannerInfo> banners, footers;
    juce::OwnedArray<PluginInfo> plugins;
    const juce::String query = "?sig=a%2Bb%3D%3D&x=1%202&flag&empty=&plus=a+b";

    ASSERT_TRUE (parseCatalogue ("{ \"Main Banners\": [ { \"Image URL\": \"" + url ("/red.png") + query + "\" } ] }",
                                 banners, footers, plugins));

    EXPECT_TRUE (MainComponent::loadImageFromURL (banners[0]->imageUrl).isValid());
    EXPECT_EQ (server.getRequests().strings.getLast(), "/red.png" + query);
}

TEST (ImageFetch, DecodesPngSuiteFilesOrRefusesTheCorruptOnes)
{
    auto suite = juce::File (QUILLMOOR_CORPORA_DIR).getChildFile ("pngsuite/png");
    auto files = suite.findChildFiles (juce::File::findFiles, false, "*.png");
    ASSERT_GT (files.size(), 150);

    TestServer server (juce::Array<juce::File> { suite });
    ASSERT_TRUE (server.isListening()) << server.getStartupProblem();

    // PngSuite's names tell the size: sNN is NN x NN; cdf, cdh and cds are 8 x 32, 32 x 8 and 8 x 8;
    // all others are 32 x 32. Names starting with x are deliberately corrupt.
    auto expectedSize = [] (const juce::String& name) -> juce::Point<int>
    {
        if (name.startsWith ("s") && name.substring (1, 3).containsOnly ("0123456789"))
            return { name.substring (1, 3).getIntValue(), name.substring (1, 3).getIntValue() };

        if (name.startsWith ("cdf"))  return { 8, 32 };
        if (name.startsWith ("cdh"))  return { 32, 8 };
        if (name.startsWith ("cds"))  return { 8, 8 };
        return { 32, 32 };
    };

    for (auto& file : files)
    {
        auto name = file.getFileName();
        auto image = MainComponent::loadImageFromURL (juce::URL (server.getUrl ("/" + name)));

        if (name.startsWith ("x"))
        {
            EXPECT_FALSE (image.isValid()) << name;
        }
        else
        {
            ASSERT_TRUE (image.isValid()) << name;
            EXPECT_EQ (juce::Point<int> (image.getWidth(), image.getHeight()), expectedSize (name)) << name;
        }
    }

    EXPECT_EQ (server.getRequests().size(), files.size());
}
