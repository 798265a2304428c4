#include "CatalogueReading.h"
#include "HttpFetch.h"
#include "CatalogueLoader.h"
#include "ServedFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>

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

    bool runOpenssl (const juce::StringArray& arguments)
    {
        juce::ChildProcess openssl;
        juce::StringArray command { QUILLMOOR_OPENSSL };
        command.addArray (arguments);
        return openssl.start (command, 0) && openssl.waitForProcessToFinish (60000) && openssl.getExitCode() == 0;
    }

    /** A certificate authority of the test's own, and the certificates it signs. */
    class TestAuthority
    {
    public:
        explicit TestAuthority (const juce::File& folderToUse) : folder (folderToUse)
        {
            folder.getChildFile ("index.txt").create();
            folder.getChildFile ("serial").replaceWithText ("01\n");
            const juce::StringArray configuration { "[ ca ]", "default_ca = test", "[ test ]",
                                                    "database = " + path ("index.txt"),
                                                    "new_certs_dir = " + folder.getFullPathName(),
                                                    "serial = " + path ("serial"),
                                                    "policy = anything", "copy_extensions = copy", "unique_subject = no",
                                                    "[ anything ]", "commonName = supplied" };
            folder.getChildFile ("ca.cnf").replaceWithText (configuration.joinIntoString ("\n") + "\n");
            made = runOpenssl ({ "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                 "-keyout", path ("ca.key"), "-out", getCertificate().getFullPathName(), "-days", "2", "-subj", "/CN=Test authority" });
        }

        juce::File getCertificate() const { return folder.getChildFile ("ca.pem"); }

        /** Signs a certificate and its key (name.pem, name.key): the key's kind ("ec" or "rsa:1024"),
            the subject alternative name (none when empty), the time it is valid (openssl's
            YYYYMMDDHHMMSSZ) and the hash it is signed with. */
        bool sign (const juce::String& name, const juce::String& key, const juce::String& commonName, const juce::String& alternativeName,
                   const juce::String& from, const juce::String& until, const juce::String& hash) const
        {
            juce::StringArray request { "req", "-new", "-newkey", key, "-nodes", "-keyout", path (name + ".key"), "-out", path (name + ".csr"),
                                        "-subj", "/CN=" + commonName };

            if (key == "ec")
                request.addArray ({ "-pkeyopt", "ec_paramgen_curve:prime256v1" });

            if (alternativeName.isNotEmpty())
                request.addArray ({ "-addext", "subjectAltName=" + alternativeName });

            return made && runOpenssl (request)
                   && runOpenssl ({ "ca", "-batch", "-config", path ("ca.cnf"), "-cert", getCertificate().getFullPathName(), "-keyfile", path ("ca.key"),
                                    "-in", path (name + ".csr"), "-out", path (name + ".pem"), "-startdate", from, "-enddate", until, "-md", hash, "-notext" });
        }

        juce::String path (const juce::String& name) const { return folder.getChildFile (name).getFullPathName(); }

    private:
        juce::File folder;
        bool made = false;
    };

    /** What a picture may cost: its body's cap, no deadline. */
    const HttpFetch::Limits pictureLimits { CatalogueReading::maxPictureBytes };

    HttpFetch::Result fetchResult (const juce::String& address, juce::MemoryBlock& body,
                                   const HttpFetch::Limits& limits = pictureLimits)
    {
        HttpFetch::Session session;
        return session.get (juce::URL::createWithoutParsing (address), body, limits);
    }
}

TEST_F (ServedFixtures, HttpFetchReportsAResponseAndKeepsWhatArrived)
{
    juce::MemoryBlock body;

    ASSERT_TRUE (HttpFetch::get (juce::URL (url ("/status/404/missing")), body, pictureLimits));
    EXPECT_TRUE (body.toString().startsWith ("<!DOCTYPE html>"));

    ASSERT_TRUE (HttpFetch::get (juce::URL (url ("/empty/red.png")), body, pictureLimits));
    EXPECT_EQ (body.getSize(), (size_t) 0);

    juce::MemoryBlock whole;
    ASSERT_TRUE (getFixture ("noise.png").loadFileAsData (whole));
    ASSERT_TRUE (HttpFetch::get (juce::URL (url ("/drop-half/noise.png")), body, pictureLimits));
    EXPECT_EQ (body.getSize(), whole.getSize() / 2);
    EXPECT_EQ (std::memcmp (body.getData(), whole.getData(), body.getSize()), 0);

    // A body that grows past the request's cap ends the transfer there, and counts as no answer.
    EXPECT_FALSE (HttpFetch::get (juce::URL (url ("/pad/257/")), body, pictureLimits));
    EXPECT_TRUE (body.isEmpty());

    // No response at all: nothing was there, or the connection ended before an answer.
    EXPECT_FALSE (HttpFetch::get (juce::URL (url ("/close/red.png")), body, pictureLimits));
    EXPECT_FALSE (HttpFetch::get (juce::URL ("http://127.0.0.1:9/red.png"), body, pictureLimits));
    EXPECT_FALSE (HttpFetch::get (juce::URL(), body, pictureLimits));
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

    // A host name in Unicode goes as IDNA, the rest as before; one that shows other labels than
    // IDNA reads, or holds an unseen character, is encoded with the rest, which no request can use.
    EXPECT_EQ (HttpFetch::makeRequestable (juce::CharPointer_UTF8 ("https://u@B\u00dccher.example:8443/b\u00fccher?q=\u00e4")),
               "https://u@xn--bcher-kva.example:8443/b%C3%BCcher?q=%C3%A4");
    EXPECT_EQ (HttpFetch::makeRequestable (juce::CharPointer_UTF8 ("https://exa\u3002mple.com/")), "https://exa%E3%80%82mple.com/");
    EXPECT_EQ (HttpFetch::makeRequestable (juce::CharPointer_UTF8 ("https://ex\ufe0fample.com/")), "https://ex%EF%B8%8Fample.com/");

    const std::pair<const char*, const char*> hosts[] = {
        { "example.org", "example.org" },
        { "b\u00fccher.example", "xn--bcher-kva.example" },
        { "\u4f8b\u3048.\u30c6\u30b9\u30c8", "xn--r8jz45g.xn--zckzah" },
        { "m\u00fcnchen-\u00e4rzte.de", "xn--mnchen-rzte-r8a91a.de" },
        { "\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444", "xn--e1afmkfd.xn--p1ai" },
        { "exa\uff0fmple.com", "" }, // a fullwidth solidus
        { "exa\u2024mple.com", "" }, // a one dot leader
        { "ex\u3164ample.com", "" }, // a Hangul filler
    };

    for (auto& [host, sent] : hosts)
        EXPECT_EQ (HttpFetch::toNetworkHostName (juce::CharPointer_UTF8 (host)), juce::String (sent)) << host;

    // The name is judged as IDNA 2008 does: a snowman is no letter of a name.
    EXPECT_EQ (HttpFetch::toNetworkHostName (juce::CharPointer_UTF8 ("\u2603.example")), juce::String());
}

// The reasons a later report can give; the program itself only tells success from failure. Each
// request has a cap on its body (a picture's, unless the row gives the catalogue's) and perhaps a
// deadline; the server counts what it sent, so that a cap is seen to stop the transfer itself.
TEST_F (ServedFixtures, SaysWhyAFetchFailed)
{
    using F = HttpFetch::Failure;
    using std::chrono::milliseconds;
    auto port = juce::String (server.getPort());
    constexpr juce::int64 mib = 1024 * 1024;
    constexpr auto noDeadline = milliseconds::max();

    struct Case
    {
        juce::String address;
        F failure;
        long status;
        size_t maxBodyBytes = CatalogueReading::maxPictureBytes;
        milliseconds timeLeft = noDeadline; // the deadline, from the moment the request is made
        juce::int64 mostBytesSent = -1;     // -1: not looked at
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
        // A catalogue of 250 MiB, announced or not, stops at the catalogue's 4 MiB: the server gets
        // no further than the connection's buffers take.
        { url ("/pad/250/"), F::bodyTooLarge, 200, maxCatalogueBytes, noDeadline, 32 * mib },
        { url ("/pad-unannounced/250/"), F::bodyTooLarge, 200, maxCatalogueBytes, noDeadline, 32 * mib },
        // 255 KB that would inflate to 256 MiB: refused at its header, before any of it is inflated.
        { url ("/gzip-transfer/256/"), F::transferCodingRefused, 200, maxCatalogueBytes },
        // 100,000 header lines, and one header line of 100 MiB.
        { url ("/header-flood/lines/red.png"), F::headersTooLarge, 200, maxCatalogueBytes, noDeadline, 32 * mib },
        { url ("/header-flood/line/red.png"), F::headersTooLarge, 200, maxCatalogueBytes, noDeadline, 32 * mib },
        // A deadline that passes while the server holds the answer back, and one already past:
        // that request is not made at all.
        { url ("/hang/red.png?deadline"), F::deadlinePassed, 0, maxCatalogueBytes, milliseconds (500) },
        { url ("/red.png?past"), F::deadlinePassed, 0, maxCatalogueBytes, milliseconds (-1) },
        { "http://127.0.0.1:9/red.png", F::cannotConnect, 0 },
        { "ftp://127.0.0.1:" + port + "/red.png", F::unusableAddress, 0 },
        { "file://" + getFixture ("red.png").getFullPathName(), F::unusableAddress, 0 },
        { "", F::unusableAddress, 0 },
    };

    juce::StringArray wordings;
    std::set<std::tuple<F, long, size_t>> outcomes;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        juce::MemoryBlock body;
        HttpFetch::Limits limits { c.maxBodyBytes };

        if (c.timeLeft != noDeadline)
            limits.deadline = HttpFetch::Clock::now() + c.timeLeft;

        auto result = fetchResult (c.address, body, limits);

        EXPECT_EQ (result.failure, c.failure) << CatalogueReading::describeAnswer (result);
        EXPECT_EQ (result.status, c.status);
        EXPECT_EQ (body.isEmpty(), ! result.succeeded());
        wordings.addIfNotAlreadyThere (CatalogueReading::describeAnswer (result));
        outcomes.insert ({ result.failure, result.status, result.failure == F::bodyTooLarge ? c.maxBodyBytes : 0 });

        if (c.mostBytesSent >= 0)
        {
            auto sent = server.waitForBytesSent (c.address.fromFirstOccurrenceOf (port, false, false));
            EXPECT_GE (sent, 0);
            EXPECT_LT (sent, c.mostBytesSent);
        }
    }

    // Each outcome has its own wording, the status as received and the cap that was passed among them.
    EXPECT_EQ ((size_t) wordings.size(), outcomes.size()) << wordings.joinIntoString (" | ");
    EXPECT_TRUE (wordings.contains ("HTTP 404"));
    EXPECT_TRUE (wordings.contains ("body larger than 4 MiB (after HTTP 200)")) << wordings.joinIntoString (" | ");

    // The request past its deadline never reached the server.
    EXPECT_FALSE (server.getRequests().contains ("/red.png?past"));
}

// A transfer is given up when fewer than 1 KiB arrives in a stall window, whatever it is sent:
// nothing at all, a body or header lines trickled a byte at a time, a redirect chain silent before
// each hop. One that keeps moving at the rate completes, however long it takes in all.
TEST (HttpFetch, GivesUpWhatArrivesBelowTheMinimumRateButNotWhatKeepsIt)
{
    TemporaryFolder folder;
    const auto text = juce::String::repeatedString ("eight b.", 1024); // 8 KiB
    ASSERT_TRUE (folder.getChildFile ("slow.txt").replaceWithText (text));

    TestServer server ({ folder.getFolder(), getFixture ({}) });
    ASSERT_TRUE (server.isListening()) << server.getStartupProblem();

    const ShortStallWindow window (std::chrono::milliseconds (1500));
    juce::MemoryBlock body;

    // Silent before any answer; silent after the headers; the body a byte every 100 ms; header
    // lines a byte every 100 ms (a whole line every 600 ms); five redirects, each after 600 ms of
    // silence (a hop's headers, about 150 bytes, every 600 ms).
    for (auto* path : { "/hang/red.png", "/stall/red.png", "/trickle/100/noise.png", "/trickle-headers/100/red.png",
                        "/silent-redirect/5/600/red.png" })
    {
        auto result = fetchResult (server.getUrl (path), body);
        EXPECT_EQ (result.failure, HttpFetch::Failure::stalled) << path << ": " << CatalogueReading::describeAnswer (result);
        EXPECT_TRUE (body.isEmpty());
    }

    // 512 bytes every 250 ms: 4 s in all, more than twice the window.
    auto start = juce::Time::getMillisecondCounterHiRes();
    auto result = fetchResult (server.getUrl ("/drip/512/250/slow.txt"), body);
    EXPECT_EQ (result.failure, HttpFetch::Failure::none) << CatalogueReading::describeAnswer (result);
    EXPECT_EQ (body.toString(), text);
    EXPECT_GT (juce::Time::getMillisecondCounterHiRes() - start, 2 * 1500.0);

    // Also a picture arriving slowly reaches the decoder whole, and a redirect chain with short
    // silences is followed.
    EXPECT_TRUE (CatalogueLoader::loadPicture (juce::URL (server.getUrl ("/drip/2048/250/noise.png"))).isValid());
    EXPECT_TRUE (CatalogueLoader::loadPicture (juce::URL (server.getUrl ("/silent-redirect/5/100/red.png"))).isValid());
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
        EXPECT_EQ (result.failure, HttpFetch::Failure::none) << CatalogueReading::describeAnswer (result);
        EXPECT_EQ (CatalogueLoader::loadPicture (juce::URL (server.getUrl ("/red.png"))).getBounds(),
                   juce::Rectangle<int> (0, 0, 40, 30));

        EXPECT_EQ (fetchResult (otherName, body).failure, HttpFetch::Failure::secureConnectionFailed);
        EXPECT_TRUE (body.isEmpty());
    }

    EXPECT_EQ (fetchResult (server.getUrl ("/red.png"), body).failure, HttpFetch::Failure::secureConnectionFailed);

    // The refused connections never got as far as a request.
    auto requests = server.getRequests();
    EXPECT_EQ (std::count (requests.begin(), requests.end(), juce::String ("/red.png")), 2) << requests.joinIntoString ("\n");
}

// Each way a secure connection fails says which: the program's standard error and the checker word
// it from what the TLS library said, where all once read "certificate or TLS". A certificate that
// names its host only as its subject's common name is refused, as browsers refuse it.
TEST (HttpFetchOverHttps, SaysWhyASecureConnectionFailed)
{
    TemporaryFolder folder;
    const TestAuthority authority (folder.getFolder());
    const ExtraTrust trust (authority.getCertificate());

    struct Case
    {
        const char* name;
        const char* key;
        const char* commonName;
        const char* alternativeName;
        const char* from;
        const char* until;
        const char* hash;
        juce::StringArray serverOptions;
        const char* reason; // nullptr: fetched
    };

    const char* now = "20250101000000Z";
    const char* later = "20400101000000Z";
    const Case cases[] = {
        { "sound", "ec", "127.0.0.1", "IP:127.0.0.1", now, later, "sha256", {}, nullptr },
        { "expired", "ec", "127.0.0.1", "IP:127.0.0.1", "20200101000000Z", "20210101000000Z", "sha256", {}, "the server's certificate has expired" },
        { "not-yet-valid", "ec", "127.0.0.1", "IP:127.0.0.1", later, "20410101000000Z", "sha256", {}, "the server's certificate is not valid yet (or this machine's clock is behind)" },
        { "other-host", "ec", "other.example", "DNS:other.example", now, later, "sha256", {}, "the server's certificate is for another host" },
        { "common-name-only", "ec", "127.0.0.1", "", now, later, "sha256", {}, "the server's certificate names its host only as its subject's common name, without a subject alternative name, which browsers refuse too" },
        { "weak-key", "rsa:1024", "127.0.0.1", "IP:127.0.0.1", now, later, "sha256", { "--tls-weak" }, "the server's certificate has a key too weak to be trusted" },
        { "sha-1", "ec", "127.0.0.1", "IP:127.0.0.1", now, later, "sha1", { "--tls-weak" }, "the server's certificate is signed with a weak hash (SHA-1 or MD5)" },
        { "tls-1.0", "ec", "127.0.0.1", "IP:127.0.0.1", now, later, "sha256", { "--tls-only-1.0" }, "the server offers only an outdated TLS (version 1.0 or 1.1, or SHA-1 signatures)" },
        { "closed-in-handshake", "ec", "127.0.0.1", "IP:127.0.0.1", now, later, "sha256", { "--tls-close-in-handshake" }, "the connection closed during the TLS handshake" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (authority.sign (c.name, c.key, c.commonName, c.alternativeName, c.from, c.until, c.hash));

        juce::StringArray options { "--tls-cert", authority.path (juce::String (c.name) + ".pem"), "--tls-key", authority.path (juce::String (c.name) + ".key") };
        options.addArray (c.serverOptions);
        TestServer server ({ getFixture ({}) }, TestServer::Scheme::https, options);
        ASSERT_TRUE (server.isListening()) << server.getStartupProblem();

        juce::MemoryBlock body;
        auto result = fetchResult (server.getUrl ("/red.png"), body);

        if (c.reason == nullptr)
        {
            EXPECT_EQ (result.failure, HttpFetch::Failure::none) << CatalogueReading::describeAnswer (result);
            continue;
        }

        EXPECT_EQ (result.failure, HttpFetch::Failure::secureConnectionFailed);
        EXPECT_EQ (CatalogueReading::describeAnswer (result), juce::String ("secure connection failed: ") + c.reason) << result.libraryMessage;
        EXPECT_FALSE (server.getRequests().contains ("/red.png")) << "no request went out";
    }

    // The test server's own certificate, which no one trusts, and plain HTTP at an https address.
    TestServer selfSigned (juce::Array<juce::File> { getFixture ({}) }, TestServer::Scheme::https), plain (juce::Array<juce::File> { getFixture ({}) });
    ASSERT_TRUE (selfSigned.isListening() && plain.isListening());
    juce::MemoryBlock body;

    EXPECT_EQ (CatalogueReading::describeAnswer (fetchResult (selfSigned.getUrl ("/red.png"), body)),
               "secure connection failed: the server's certificate is self-signed: no authority this machine trusts vouches for it");
    EXPECT_EQ (CatalogueReading::describeAnswer (fetchResult (plain.getUrl ("/red.png").replace ("http://", "https://"), body)),
               "secure connection failed: the server does not speak TLS there (plain HTTP at an https address?)");
}
