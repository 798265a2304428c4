#include "CatalogueLoader.h"
#include "CatalogueReading.h"
#include "ServedFixtures.h"
#include "ShareLinkCases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace
{
    juce::Image fetch (const juce::String& address)
    {
        return CatalogueLoader::loadPicture (juce::URL::createWithoutParsing (address));
    }

    void setEnvironment (const char* name, const char* value)
    {
#ifdef _WIN32
        _putenv_s (name, value != nullptr ? value : "");
#else
        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
#endif
    }

    /** Plain http requests go through this proxy for as long as the object exists: the test server
        as the proxy sees the whole address a request names, its host included. */
    struct ThroughProxy
    {
        explicit ThroughProxy (const juce::String& proxy)
        {
            for (auto* name : names)
            {
                auto* value = std::getenv (name);
                saved.add (value != nullptr ? juce::String (value) : juce::String());
                wasSet.add (value != nullptr);
            }

            setEnvironment ("http_proxy", proxy.toRawUTF8());
            setEnvironment ("no_proxy", nullptr);
            setEnvironment ("NO_PROXY", nullptr);
        }

        ~ThroughProxy()
        {
            for (int i = 0; i < 3; ++i)
                setEnvironment (names[i], wasSet[i] ? saved[i].toRawUTF8() : nullptr);
        }

        static constexpr const char* names[] = { "http_proxy", "no_proxy", "NO_PROXY" };
        juce::StringArray saved;
        juce::Array<bool> wasSet;
    };
}

// The fetch applies the rewrite (the table above tests the rewrite): a share address is requested
// as the service's direct download, an address elsewhere that mentions the service's domain as it
// is written. A picture from the server decodes to the colours it holds.
TEST_F (ServedFixtures, RequestsTheRewrittenAddressAndDecodesWhatArrives)
{
    const ThroughProxy proxy (url ({}));

    auto image = fetch ("http://www.dropbox.com/red.png?rlkey=k3y&dl=0");
    EXPECT_EQ (server.getRequests().strings.getLast(), "http://dl.dropboxusercontent.com/red.png?dl=1");
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 40, 30));
    EXPECT_EQ (image.getPixelAt (39, 29), juce::Colour (0xffff0000));

    const juce::String signedAddress ("http://cdn.example.com/red.png?X-Amz-Signature=abc&note=moved-from-dropbox.com");
    EXPECT_TRUE (fetch (signedAddress).isValid());
    EXPECT_EQ (server.getRequests().strings.getLast(), signedAddress);
}

// A picture's host name in Unicode goes to the network as IDNA, its path encoded as before (it was
// once encoded with the path, and the picture refused as at an unusable address).
TEST_F (ServedFixtures, RequestsAHostNameInUnicodeAsIdna)
{
    const ThroughProxy proxy (url ({}));

    auto image = fetch (juce::CharPointer_UTF8 ("http://b\u00fccher.example/red.png?n=\u00e4"));
    EXPECT_EQ (server.getRequests().strings.getLast(), "http://xn--bcher-kva.example/red.png?n=%C3%A4");
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 40, 30));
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

    EXPECT_FALSE (CatalogueLoader::loadPicture (juce::URL()).isValid());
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

    EXPECT_TRUE (CatalogueLoader::loadPicture (banners[0]->imageUrl).isValid());
    EXPECT_EQ (server.getRequests().strings.getLast(), "/red.png" + query);
}

TEST_F (ServedFixtures, RequestsAddressesWithBytesThatNeedEncoding)
{
    EXPECT_TRUE (fetch (url ("/red.png?name=a b&sign=<") + juce::String::fromUTF8 ("\xc3\xa9") + ">&keep=%2B+x").isValid());
    EXPECT_EQ (server.getRequests().strings.getLast(), "/red.png?name=a%20b&sign=%3C%C3%A9%3E&keep=%2B+x");

    EXPECT_TRUE (fetch (url ("/red.png?already=a%20b")).isValid());
    EXPECT_EQ (server.getRequests().strings.getLast(), "/red.png?already=a%20b");
}

// A body counts against the pictures' budget from its arrival until it is decoded, beside what the
// decoder takes, and then goes back: a run holds no more than the budget and the body on its way
// (eight of the largest pictures, each body 256 MiB, once peaked at 1.46 GB against 1 GiB).
TEST (PictureFetch, ABodyCountsAgainstTheBudgetUntilItIsDecoded)
{
    TemporaryFolder folder;
    juce::MemoryBlock padded;
    ASSERT_TRUE (getFixture ("red.png").loadFileAsData (padded)); // 40 x 30: 4800 bytes of pixels
    padded.setSize (16000, true);                                 // zeros after its end, never read
    ASSERT_TRUE (folder.getChildFile ("padded.png").replaceWithData (padded.getData(), padded.getSize()));

    TestServer server (juce::Array<juce::File> { folder.getFolder() });
    ASSERT_TRUE (server.isListening()) << server.getStartupProblem();
    const juce::URL address (server.getUrl ("/padded.png"));
    HttpFetch::Session session;
    constexpr auto noDeadline = HttpFetch::Clock::time_point::max();

    PictureDecoder::Budget exact (16000 + 4800);
    auto picture = CatalogueReading::fetchPicture (address, session, exact, noDeadline);
    EXPECT_EQ (picture.image.getBounds(), juce::Rectangle<int> (0, 0, 40, 30)) << picture.failure;
    EXPECT_EQ (exact.getRemainingBytes(), 16000) << "the body's bytes go back, the pixels' stay";

    PictureDecoder::Budget lessByOne (16000 + 4800 - 1);
    picture = CatalogueReading::fetchPicture (address, session, lessByOne, noDeadline);
    EXPECT_FALSE (picture.image.isValid());
    EXPECT_EQ (picture.failure, "over the budget for all pictures together: 40 x 30 pixels in PNG need 4.7 KiB while decoding, 4.7 KiB of 1 GiB left");
    EXPECT_EQ (lessByOne.getRemainingBytes(), 16000 + 4800 - 1);

    PictureDecoder::Budget belowTheBody (15999);
    picture = CatalogueReading::fetchPicture (address, session, belowTheBody, noDeadline);
    EXPECT_FALSE (picture.image.isValid());
    EXPECT_EQ (picture.failure, "over the budget for all pictures together: its body takes 15.6 KiB until it is decoded, 15.6 KiB of 1 GiB left");
    EXPECT_EQ (belowTheBody.getRemainingBytes(), 15999);
}
