#include "HttpFetch.h"
#include "MainComponent.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    // The share-link rewrite, as host-and-path texts: the pure test puts "https://" in front, the
    // served test puts the test server's address in front, so that the host becomes part of the
    // path the server sees.
    struct RewriteCase
    {
        const char* address;
        const char* requested;
    };

    const RewriteCase rewriteCases[] = {
        // The www host with dl=0 moves to the download host, same path, query "?dl=1".
        { "www.dropbox.com/s/abc123/red.png?dl=0", "dl.dropboxusercontent.com/s/abc123/red.png?dl=1" },
        // Several parameters are all dropped.
        { "www.dropbox.com/scl/fi/xyz/red.png?rlkey=k3y&dl=0", "dl.dropboxusercontent.com/scl/fi/xyz/red.png?dl=1" },
        // No query: one is added.
        { "www.dropbox.com/s/abc123/red.png", "dl.dropboxusercontent.com/s/abc123/red.png?dl=1" },
        // The bare domain keeps its host.
        { "dropbox.com/s/abc123/red.png?dl=0", "dropbox.com/s/abc123/red.png?dl=1" },
        // Capitals pass the test but the host is replaced only with exact case.
        { "WWW.DROPBOX.COM/s/abc123/red.png?dl=0", "WWW.DROPBOX.COM/s/abc123/red.png?dl=1" },
        { "www.Dropbox.com/s/abc123/red.png", "www.Dropbox.com/s/abc123/red.png?dl=1" },
        // The download host does not contain the bare domain: unchanged, query included.
        { "dl.dropboxusercontent.com/s/abc123/red.png?dl=0&x=1", "dl.dropboxusercontent.com/s/abc123/red.png?dl=0&x=1" },
        // Any host whose text mentions the domain, even in its query, is rewritten.
        { "cdn.example.com/pics/red.png?from=dropbox.com&v=2", "cdn.example.com/pics/red.png?dl=1" },
        // Everything from the first "?" goes; every www host is replaced.
        { "www.dropbox.com/s/a/red.png?dl=0?again", "dl.dropboxusercontent.com/s/a/red.png?dl=1" },
        { "www.dropbox.com/www.dropbox.com/red.png", "dl.dropboxusercontent.com/dl.dropboxusercontent.com/red.png?dl=1" },
        // Other addresses pass untouched.
        { "cdn.example.com/pics/red.png?v=2&w=1", "cdn.example.com/pics/red.png?v=2&w=1" },
    };

    juce::Image fetch (const juce::String& address)
    {
        return MainComponent::loadImageFromURL (juce::URL::createWithoutParsing (address));
    }

    class ServedFixtures : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (server.isListening()) << server.getStartupProblem();
        }

        juce::String url (const juce::String& path) const { return server.getUrl (path); }

        TestServer server { { getFixture ({}) } };
    };
}

TEST (ShareLinkRewrite, TurnsShareAddressesIntoDirectDownloads)
{
    for (auto& c : rewriteCases)
        EXPECT_EQ (MainComponent::rewriteShareLink (juce::String ("https://") + c.address),
                   juce::String ("https://") + c.requested)
            << c.address;

    EXPECT_EQ (MainComponent::rewriteShareLink ({}), juce::String());
}

// One row of the rewrite shows that the fetch applies it (the table above tests the rewrite), and
// that a picture from the server decodes to the colours it holds.
TEST_F (ServedFixtures, RequestsTheRewrittenAddressAndDecodesWhatArrives)
{
    auto image = fetch (url ("/www.dropbox.com/scl/fi/xyz/red.png?rlkey=k3y&dl=0"));

    EXPECT_EQ (server.getRequests().strings.getLast(), "/dl.dropboxusercontent.com/scl/fi/xyz/red.png?dl=1");
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 40, 30));
    EXPECT_EQ (image.getPixelAt (39, 29), juce::Colour (0xffff0000));
}

// What the server answers matters, its status does not; up to five redirects are followed.
TEST_F (ServedFixtures, FetchesWhatArrivesAndRefusesTheRest)
{
    struct Case
    {
        juce::String address;
        bool valid;
    };

    const Case cases[] = {
        { url ("/redirect/5/red.png"), true },
        { url ("/redirect-abs/5/red.png"), true },
        { url ("/slow/100/redirect/1/red.png"), true },
        { url ("/status/500/red.png"), true },
        { url ("/status/404/red.png"), true },
        { url ("/redirect/6/red.png"), false },
        { url ("/redirect-abs/6/red.png"), false },
        { url ("/status/404/missing.png"), false },
        { url ("/missing.png"), false },
        { url ("/empty/red.png"), false },
        { url ("/close/red.png"), false },
        { url ("/drop-half/red.png"), false },
        { url ("/four-bytes.bin"), false },
        { url ("/five-bytes.bin"), false },
        { url ("/red.bmp"), false },
        { url ("/huge.jpg"), false },
        { url ("/truncated.gif"), false },
        { url ("/bad-crc.png"), false },
        { "http://127.0.0.1:9/red.png", false },
        { "file://" + getFixture ("red.png").getFullPathName(), false },
        { "not an address", false },
        { {}, false },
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
}

// The address a catalogue names reaches the server exactly as the catalogue wrote it: the exact
// path and query, escapes untouched.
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
    auto expectedSize = [] (const juce::String& name) -> juce::Point<int> {
        if (name.startsWith ("s") && name.substring (1, 3).containsOnly ("0123456789"))
            return { name.substring (1, 3).getIntValue(), name.substring (1, 3).getIntValue() };

        if (name.startsWith ("cdf")) return { 8, 32 };
        if (name.startsWith ("cdh")) return { 32, 8 };
        if (name.startsWith ("cds")) return { 8, 8 };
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

//==============================================================================
namespace
{
    /** Sets a test stall window for as long as it exists. */
    struct ShortStallWindow
    {
        explicit ShortStallWindow (std::chrono::milliseconds window) { HttpFetch::TestSettings::setStallWindow (window); }
        ~ShortStallWindow() { HttpFetch::TestSettings::setStallWindow ({}); }
    };

    /** Trusts a certificate as well as the system's for as long as it exists. */
    struct ExtraTrust
    {
        explicit ExtraTrust (const juce::File& pem) { HttpFetch::TestSettings::setExtraTrustedCertificates (pem.getFullPathName()); }
        ~ExtraTrust() { HttpFetch::TestSettings::setExtraTrustedCertificates ({}); }
    };

    HttpFetch::Result fetchResult (const juce::String& address, juce::MemoryBlock& body)
    {
        HttpFetch::Session session;
        return session.get (juce::URL::createWithoutParsing (address), body);
    }
}

// What the catalogue wrote is kept; only what cannot stand in an address is encoded, once.
TEST (HttpFetch, EncodesOnlyWhatCannotStandInAnAddress)
{
    const std::pair<const char*, const char*> cases[] = {
        // Signed addresses and queries with escapes, '+' and empty values go out exactly as written.
        { "https://cdn.example.com/a.png?Expires=1700000000&Signature=abc~d-e_f.%2B%2F%3D&Key-Pair-Id=K1",
          "https://cdn.example.com/a.png?Expires=1700000000&Signature=abc~d-e_f.%2B%2F%3D&Key-Pair-Id=K1" },
        { "https://h.example/p?sig=a%2bb%3d&plus=a+b&empty=&flag#part", "https://h.example/p?sig=a%2bb%3d&plus=a+b&empty=&flag#part" },
        { "https://h.example/already%20encoded%C3%A9.png", "https://h.example/already%20encoded%C3%A9.png" },
        { "https://user:pw@h.example:8443/a/b;c=d/e.png?x=[1]&y=@!$'()*,;:", "https://user:pw@h.example:8443/a/b;c=d/e.png?x=[1]&y=@!$'()*,;:" },
        // Bytes that cannot stand in an address.
        { "https://h.example/a b.png?q=c d", "https://h.example/a%20b.png?q=c%20d" },
        { "https://h.example/p?q=<x>&r=\"y\"", "https://h.example/p?q=%3Cx%3E&r=%22y%22" },
        { "https://h.example/{a}|b^c`d\\e", "https://h.example/%7Ba%7D%7Cb%5Ec%60d%5Ce" },
        { "https://h.example/t\tn\nd\x7f", "https://h.example/t%09n%0Ad%7F" },
        // A '%' that starts no escape is itself encoded.
        { "https://h.example/100%?a=%zz&b=%4", "https://h.example/100%25?a=%25zz&b=%254" },
        { "", "" },
    };

    for (auto& [address, requested] : cases)
        EXPECT_EQ (HttpFetch::makeRequestable (juce::String::fromUTF8 (address)), juce::String (requested)) << address;

    // Non-ASCII as the escapes of its UTF-8 bytes.
    EXPECT_EQ (HttpFetch::makeRequestable (juce::String::fromUTF8 ("https://h.example/caf\xc3\xa9/\xe2\x82\xac.png?n=\xc3\xbc")),
               "https://h.example/caf%C3%A9/%E2%82%AC.png?n=%C3%BC");

    // Encoding what it gives changes nothing more.
    for (auto& [address, requested] : cases)
        EXPECT_EQ (HttpFetch::makeRequestable (requested), juce::String (requested)) << requested;
}

TEST_F (ServedFixtures, RequestsAddressesWithBytesThatNeedEncoding)
{
    EXPECT_TRUE (fetch (url ("/red.png?name=a b&sign=<") + juce::String::fromUTF8 ("\xc3\xa9") + ">&keep=%2B+x").isValid());
    EXPECT_EQ (server.getRequests().strings.getLast(), "/red.png?name=a%20b&sign=%3C%C3%A9%3E&keep=%2B+x");

    EXPECT_TRUE (fetch (url ("/red.png?already=a%20b")).isValid());
    EXPECT_EQ (server.getRequests().strings.getLast(), "/red.png?already=a%20b");
}

// The reasons a later report can give; the program itself only tells success from failure.
TEST_F (ServedFixtures, SaysWhyAFetchFailed)
{
    using F = HttpFetch::Failure;
    auto port = juce::String (server.getPort());

    struct Case
    {
        juce::String address;
        F failure;
        long status;
    };

    const Case cases[] = {
        { url ("/red.png"), F::none, 200 },
        { url ("/status/404/missing.png"), F::none, 404 },
        { url ("/drop-half/noise.png"), F::none, 200 }, // cut short: what came is kept
        { url ("/redirect/6/red.png"), F::tooManyRedirects, 302 },
        { url ("/redirect-to/file%3A%2F%2F" + juce::URL::addEscapeChars (getFixture ("red.png").getFullPathName(), false)),
          F::redirectRefused, 302 },
        { url ("/redirect-to/ftp%3A%2F%2F127.0.0.1%3A" + port + "%2Fred.png"),
          F::redirectRefused, 302 },
        { url ("/close/red.png"), F::noResponse, 0 },
        { url ("/pad/257/"), F::bodyTooLarge, 200 },
        { "http://127.0.0.1:9/red.png", F::cannotConnect, 0 },
        { "ftp://127.0.0.1:" + port + "/red.png", F::unusableAddress, 0 },
        { "file://" + getFixture ("red.png").getFullPathName(), F::unusableAddress, 0 },
        { "", F::unusableAddress, 0 },
    };

    juce::StringArray wordings;
    std::set<std::pair<F, long>> outcomes;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        juce::MemoryBlock body;
        auto result = fetchResult (c.address, body);

        EXPECT_EQ (result.failure, c.failure) << HttpFetch::describe (result);
        EXPECT_EQ (result.status, c.status);
        EXPECT_EQ (body.isEmpty(), ! result.succeeded());
        wordings.addIfNotAlreadyThere (HttpFetch::describe (result));
        outcomes.insert ({ result.failure, result.status });
    }

    // Each outcome has its own wording, the status as received among them.
    EXPECT_EQ ((size_t) wordings.size(), outcomes.size()) << wordings.joinIntoString (" | ");
    EXPECT_TRUE (wordings.contains ("HTTP 404"));
}

// A silent transfer is given up after the stall window; one that keeps moving, however slowly and
// for however long in all, completes.
TEST (HttpFetch, GivesUpASilentServerButNotATricklingOne)
{
    TemporaryFolder folder;
    const juce::String text ("twelve bytes");
    ASSERT_TRUE (folder.getChildFile ("slow.txt").replaceWithText (text));

    TestServer server ({ folder.getFolder(), getFixture ({}) });
    ASSERT_TRUE (server.isListening()) << server.getStartupProblem();

    const ShortStallWindow window (std::chrono::milliseconds (1500));
    juce::MemoryBlock body;

    // Silent before any answer, and silent after the headers.
    for (auto* path : { "/hang/red.png", "/stall/red.png" })
    {
        auto result = fetchResult (server.getUrl (path), body);
        EXPECT_EQ (result.failure, HttpFetch::Failure::stalled) << path;
        EXPECT_TRUE (body.isEmpty());
    }

    // One byte every half second: 6 s in all, four times the window.
    auto start = juce::Time::getMillisecondCounterHiRes();
    auto result = fetchResult (server.getUrl ("/trickle/500/slow.txt"), body);
    EXPECT_EQ (result.failure, HttpFetch::Failure::none) << HttpFetch::describe (result);
    EXPECT_EQ (body.toString(), text);
    EXPECT_GT (juce::Time::getMillisecondCounterHiRes() - start, 3 * 1500.0);

    // Also a picture arriving slowly reaches the decoder whole.
    EXPECT_TRUE (MainComponent::loadImageFromURL (juce::URL (server.getUrl ("/trickle/40/blue.gif"))).isValid());
}

// Certificates are checked against the host name: a server the test trusts serves, the same server
// reached under another name does not, and nobody vouches for it without the test's trust.
TEST (HttpFetch, DownloadsOverHttpsOnlyFromTheCertifiedHost)
{
    TestServer server ({ getFixture ({}) }, TestServer::Scheme::https);
    ASSERT_TRUE (server.isListening()) << server.getStartupProblem();
    auto otherName = "https://localhost:" + juce::String (server.getPort()) + "/red.png";
    juce::MemoryBlock body;

    {
        const ExtraTrust trust (server.getCertificate());

        auto result = fetchResult (server.getUrl ("/red.png"), body);
        EXPECT_EQ (result.failure, HttpFetch::Failure::none) << HttpFetch::describe (result);
        EXPECT_EQ (MainComponent::loadImageFromURL (juce::URL (server.getUrl ("/red.png"))).getBounds(),
                   juce::Rectangle<int> (0, 0, 40, 30));

        EXPECT_EQ (fetchResult (otherName, body).failure, HttpFetch::Failure::secureConnectionFailed);
        EXPECT_TRUE (body.isEmpty());
    }

    EXPECT_EQ (fetchResult (server.getUrl ("/red.png"), body).failure, HttpFetch::Failure::secureConnectionFailed);

    // The refused connections never got as far as a request.
    auto requests = server.getRequests();
    EXPECT_EQ (std::count (requests.begin(), requests.end(), juce::String ("/red.png")), 2) << requests.joinIntoString ("\n");
}
