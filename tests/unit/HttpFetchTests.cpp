#include "HttpFetch.h"
#include "MainComponent.h"
#include "ServedFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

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
