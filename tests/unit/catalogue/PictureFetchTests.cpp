#include "CatalogueLoader.h"
#include "ServedFixtures.h"
#include "ShareLinkCases.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    juce::Image fetch (const juce::String& address)
    {
        return CatalogueLoader::loadPicture (juce::URL::createWithoutParsing (address));
    }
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
