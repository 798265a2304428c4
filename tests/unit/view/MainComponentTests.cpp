/*
 * Tests the main view's painting, timer, pointer handling and layout. Each test builds a view
 * whose catalogue run reaches nothing, then fills its lists through the seam. The painting tests
 * render the 1280 x 720 view alone and check it band by band: header rows 0 to 53, banner band 54
 * to 188, grid viewport from 189, footer band 630 to 719. Timer tests stop the real timer and call
 * timerCallback by hand, so every tick is counted. Pointer tests read the addresses a
 * LaunchRecorder captured.
 */
#include "LaunchRecorder.h"
#include "MainComponentTestSeam.h"
#include "ViewTestHelpers.h"

#include <gtest/gtest.h>

using namespace ViewTestHelpers;
using Rect = juce::Rectangle<int>;

namespace
{
    const auto black = juce::Colours::black, white = juce::Colours::white;
    const auto red = juce::Colour (0xffff0000), blue = juce::Colour (0xff0000ff);
    const auto green = juce::Colour (0xff00ff00), yellow = juce::Colour (0xffffff00);

    // Returns a raw new BannerInfo, which the view's owned list deletes once the test adds it. An
    // empty link gives an empty URL, and the press test shows such a banner opens nothing.
    BannerInfo* makeBanner (juce::Image image, juce::String link = {})
    {
        auto* banner = new BannerInfo();
        banner->image = std::move (image);
        banner->linkUrl = juce::URL (link);
        return banner;
    }

    /** Scaled pictures are resampled, which may move a channel by a step or two. */
    bool isNear (juce::Colour actual, juce::Colour expected)
    {
        // Allows 3 steps per channel and ignores alpha.
        auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 3; };
        return near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
               && near (actual.getBlue(), expected.getBlue());
    }

    /** Top half one colour, bottom half another: shows how a picture is stretched vertically. */
    juce::Image makeTwoBandImage (int w, int h, juce::Colour top, juce::Colour bottom)
    {
        // For an odd height the bottom colour takes the extra row: with h = 5, rows 2 to 4 are
        // bottom.
        auto image = makeSolidImage (w, h, top);
        image.clear ({ 0, h / 2, w, h - h / 2 }, bottom);
        return image;
    }

    /** A picture with a different colour in every pixel, to see it land unscaled. */
    juce::Image makeGradientImage (int w, int h)
    {
        juce::Image image (juce::Image::RGB, w, h, false);

        // Red is x mod 256, and blue steps by 40 every 256 columns, so all 1280 columns of a row
        // differ. Green is 2y, which stays distinct for up to 128 rows; the footer uses 90.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x % 256), (juce::uint8) (y * 2), (juce::uint8) (x / 256 * 40)));

        return image;
    }
}

TEST (MainComponentPainting, WaitingViewShowsTheLogoOnBlackAndTwoSpinners)
{
    MainComponent view { unreachableRun() };
    auto image = paintAlone (view);

    // Header band: black, with the white wordmark only inside the logo's rounded rectangle.
    EXPECT_EQ (image.getPixelAt (0, 0), black);
    // Row 53 is the header's last row. Row 54 opens the banner band, which is white while waiting.
    EXPECT_EQ (image.getPixelAt (1279, 53), black);
    EXPECT_EQ (image.getPixelAt (0, 54), white);

    // Every non-black header pixel counts as logo. The logo must lie inside (538, 5, 209, 45) and
    // be wider than 180.
    auto logo = findPixelsNotOfColour (image, { 0, 0, 1280, 54 }, black);
    EXPECT_FALSE (logo.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (538, 5, 209, 45).contains (logo)) << logo.toString();
    EXPECT_GT (logo.getWidth(), 180);

    // Spinners in both bands, centred at (w / 2, band top + band height / 2).
    auto bannerMarks = findPixelsNotOfColour (image, { 0, 54, 1280, 135 }, white);
    // Band centres are 54 + 135 / 2 = 121 and 630 + 90 / 2 = 675. Shifting the banner marks down
    // by 675 - 121 = 554 must give the footer marks exactly, so both spinners paint alike.
    auto footerMarks = findPixelsNotOfColour (image, { 0, 630, 1280, 90 }, white);
    EXPECT_TRUE (juce::Rectangle<int> (640 - 7, 121 - 7, 15, 15).contains (bannerMarks)) << bannerMarks.toString();
    EXPECT_TRUE (juce::Rectangle<int> (640 - 7, 675 - 7, 15, 15).contains (footerMarks)) << footerMarks.toString();
    EXPECT_GE (bannerMarks.getWidth(), 8);
    EXPECT_EQ (bannerMarks.translated (0, 675 - 121), footerMarks);
}

TEST (MainComponentPainting, SpinnerTurnsThirtyDegreesATick)
{
    MainComponent view { unreachableRun() };
    view.stopTimer();
    auto before = paintAlone (view);
    // With the timer stopped, this is the only tick between the two snapshots.
    view.timerCallback();
    auto after = paintAlone (view);

    // A 21-pixel square round (640, 121) holds the banner spinner. Moved down 554 it holds the
    // footer spinner, and every changed pixel must fall in one of the two.
    juce::Rectangle<int> spinner (630, 111, 21, 21);
    EXPECT_FALSE (findPixelsNotOfColour (after, spinner, white).isEmpty());

    int changed = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
            {
                ++changed;
                EXPECT_TRUE (spinner.contains (x, y) || spinner.translated (0, 554).contains (x, y)) << x << ", " << y;
            }

    EXPECT_GT (changed, 0);
}

TEST (MainComponentPainting, BannersAndFootersAreStretchedOverTheirBands)
{
    MainComponent view { unreachableRun() };
    seam (view).mainBanners().add (makeBanner (makeTwoBandImage (640, 100, green, yellow)));
    auto footer = makeGradientImage (1280, 90);
    seam (view).footers().add (makeBanner (footer));
    auto image = paintAlone (view);

    // 640 x 100 stretched by 2.0 and 1.35: the whole band is covered, corner to corner, and the
    // picture's middle row lands at 54 + 67.5.
    EXPECT_TRUE (isNear (image.getPixelAt (0, 54), green));
    EXPECT_TRUE (isNear (image.getPixelAt (1279, 54), green));
    // Scaled by 1.35, the green half ends near row 121.5, so rows 118 and 125 sit a few rows clear
    // of the resampled edge.
    EXPECT_TRUE (isNear (image.getPixelAt (1279, 118), green));
    EXPECT_TRUE (isNear (image.getPixelAt (0, 125), yellow));
    EXPECT_TRUE (isNear (image.getPixelAt (1279, 188), yellow));
    // Row 53 stays header black and row 189 stays white, so the stretched picture stays inside
    // rows 54 to 188.
    EXPECT_EQ (image.getPixelAt (640, 53), black);
    EXPECT_EQ (image.getPixelAt (640, 189), white);

    // 1280 x 90 lands unscaled at (0, 630).
    for (auto p : { juce::Point<int> (0, 0), { 1, 0 }, { 255, 1 }, { 700, 44 }, { 1279, 89 } })
        EXPECT_EQ (image.getPixelAt (p.x, 630 + p.y), footer.getPixelAt (p.x, p.y)) << p.toString();
}

TEST (MainComponentPainting, MissingPicturesAndBadIndicesShowTheSpinner)
{
    MainComponent view { unreachableRun() };
    seam (view).mainBanners().add (makeBanner ({})); // not fetched
    seam (view).footers().add (makeBanner (makeSolidImage (10, 10, red)));
    seam (view).currentFooterIndex() = 3; // outside the list
    // With no logo picture, the header must be plain black.
    seam (view).logoImage() = {};

    auto image = paintAlone (view);
    // The banner without a picture and the footer index past the list both fall back to the
    // spinner in their band.
    EXPECT_TRUE (findPixelsNotOfColour (image, { 0, 0, 1280, 54 }, black).isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (633, 114, 15, 15).contains (findPixelsNotOfColour (image, { 0, 54, 1280, 135 }, white)));
    EXPECT_TRUE (juce::Rectangle<int> (633, 668, 15, 15).contains (findPixelsNotOfColour (image, { 0, 630, 1280, 90 }, white)));

    // Back in range, the 10 x 10 red footer covers its band, so (5, 700) is red.
    seam (view).currentFooterIndex() = 0;
    EXPECT_EQ (paintAlone (view).getPixelAt (5, 700), red);
}

TEST (MainComponentTimer, SpinnerAndRotationClock)
{
    MainComponent view { unreachableRun() };
    view.stopTimer();

    for (int tick = 1; tick <= 12; ++tick)
    {
        view.timerCallback();
        // Each tick adds 30 degrees and wraps at 360: tick 12 gives 360 % 360 = 0.
        EXPECT_EQ (seam (view).spinnerAngle(), (float) ((tick * 30) % 360)) << tick;
    }

    EXPECT_EQ (seam (view).spinnerAngle(), 0.0f);
}

TEST (MainComponentTimer, BannersMoveOnTogetherAtTheHundredAndFirstTick)
{
    struct Case
    {
        int banners, footers;
        std::vector<int> bannerIndices, footerIndices;
    };

    // Each case lists the indices expected after four rotations. Three banners wrap 1, 2, 0, 1; a
    // single entry or an empty list stays at 0; two footers alternate. Both lists move on the same
    // tick but wrap on their own lengths.
    const Case cases[] = {
        { 3, 2, { 1, 2, 0, 1 }, { 1, 0, 1, 0 } },
        { 1, 0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
        { 0, 2, { 0, 0, 0, 0 }, { 1, 0, 1, 0 } },
    };

    for (auto& c : cases)
    {
        MainComponent view { unreachableRun() };
        view.stopTimer();

        for (int i = 0; i < c.banners; ++i) seam (view).mainBanners().add (makeBanner ({}));
        for (int i = 0; i < c.footers; ++i) seam (view).footers().add (makeBanner ({}));

        for (size_t rotation = 0; rotation < c.bannerIndices.size(); ++rotation)
        {
            for (int tick = 0; tick < 100; ++tick)
                view.timerCallback();

            // After 100 ticks the index still holds the previous rotation's value, although the
            // clock is past 19.9. The 101st tick moves both indices and sets the clock back to 0.
            EXPECT_EQ (seam (view).currentBannerIndex(), rotation == 0 ? 0 : c.bannerIndices[rotation - 1]) << "100 ticks";
            EXPECT_GT (seam (view).rotationElapsed(), 19.9);

            view.timerCallback();
            EXPECT_EQ (seam (view).currentBannerIndex(), c.bannerIndices[rotation]);
            EXPECT_EQ (seam (view).currentFooterIndex(), c.footerIndices[rotation]);
            EXPECT_EQ (seam (view).rotationElapsed(), 0.0);
        }
    }
}

TEST (MainComponentPointer, HandOverTheLogoAndOverBandsWithEntries)
{
    MainComponent view { unreachableRun() };

    struct Case
    {
        float x, y;
        bool hand;
    };
    // The logo's unrounded rectangle (537.6, 5.4, 209.07 x 45): its top-left corner inside, its
    // right and bottom edges outside.
    const Case waiting[] = { { 537.7f, 30.0f, true }, { 537.6f, 5.4f, true }, { 746.8f, 30.0f, false }, { 537.5f, 30.0f, false }, { 600.0f, 50.4f, false }, { 10.0f, 30.0f, false }, { 10.0f, 54.0f, false }, { 10.0f, 700.0f, false } };

    for (auto& c : waiting)
        EXPECT_EQ (showsPointingHand (view, { c.x, c.y }), c.hand) << c.x << ", " << c.y;

    seam (view).mainBanners().add (makeBanner ({})); // no picture, no link: the hand all the same
    seam (view).footers().add (makeBanner ({}));

    // The banner band takes y from 54 up to 189 and the footer band from 630 to the bottom. The
    // points at 53.9 and 629.9 fall just outside.
    const Case filled[] = { { 10.0f, 54.0f, true }, { 1279.9f, 188.9f, true }, { 10.0f, 53.9f, false }, { 10.0f, 630.0f, true }, { 10.0f, 629.9f, false }, { 10.0f, 719.9f, true } };

    for (auto& c : filled)
        EXPECT_EQ (showsPointingHand (view, { c.x, c.y }), c.hand) << c.x << ", " << c.y;
}

TEST (MainComponentPointer, PressesOpenTheHomePageAndTheCurrentLinks)
{
    LaunchRecorder recorder;
    MainComponent view { unreachableRun() };
    view.stopTimer();

    // Presses default to the left button. The second batch uses right and middle to show that any
    // button opens a link.
    auto press = [&] (float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier) {
        view.mouseDown (makeMouseEvent (view, { x, y }, mods));
    };

    // Nothing to open before the catalogue is there, nor outside the logo (whose edges the pointer
    // test above walks: presses and the pointer ask the same rectangle).
    auto launches = recorder.getLaunchesAfterSentinel ([&] {
        // Only the press inside the logo opens anything. The empty banner band, the empty footer
        // band and the header outside the logo open nothing.
        press (10.0f, 100.0f);
        press (10.0f, 700.0f);
        press (10.0f, 30.0f);
        press (537.7f, 30.0f);
    });
    EXPECT_EQ (launches, juce::StringArray (QUILLMOOR_HOME_URL));

    seam (view).mainBanners().add (makeBanner ({}, "https://quillmoor.example/banner-0"));
    seam (view).mainBanners().add (makeBanner ({}, "https://quillmoor.example/banner-1"));
    seam (view).footers().add (makeBanner ({}, {}));

    // Deletes the recorder's log, so the second batch reads only its own launches.
    recorder.getLog().deleteFile();
    launches = recorder.getLaunchesAfterSentinel ([&] {
        // Opens banner 0: a right-button press on the banner band counts like a left one.
        press (10.0f, 54.0f, juce::ModifierKeys::rightButtonModifier);
        press (10.0f, 189.0f); // the grid band's top: not the banner
        press (10.0f, 700.0f); // a footer without a link
        seam (view).currentBannerIndex() = 1;
        press (1279.0f, 188.9f, juce::ModifierKeys::middleButtonModifier);
        // An index past the list makes a banner press open nothing.
        seam (view).currentBannerIndex() = 5; // outside the list
        press (10.0f, 100.0f);
    });
    // Each launch runs detached, so two may be recorded in either order.
    launches.sort (false);
    EXPECT_EQ (launches, juce::StringArray ("https://quillmoor.example/banner-0", "https://quillmoor.example/banner-1"))
        << launches.joinIntoString (", ");
}

TEST (MainComponentPointer, GridCallbacksOpenThePluginsAddresses)
{
    LaunchRecorder recorder;
    MainComponent view { unreachableRun() };

    auto* withLinks = new PluginInfo();
    withLinks->productPageUrl = juce::URL ("https://quillmoor.example/fernwave");
    withLinks->macUrl = juce::URL ("https://quillmoor.example/fernwave.dmg");
    withLinks->winUrl = juce::URL ("https://quillmoor.example/fernwave.exe");
    auto* withoutMac = new PluginInfo();
    withoutMac->productPageUrl = juce::URL ("https://quillmoor.example/tidecomb");
    seam (view).grid().plugins.add (withLinks);
    seam (view).grid().plugins.add (withoutMac);

    auto launches = recorder.getLaunchesAfterSentinel ([&] {
        // The expected launches show a download opening the mac address, not the Windows one.
        seam (view).grid().onDownloadClicked (0);
        seam (view).grid().onImageClicked (1);
        // An empty mac address, index 2 past the two plug-ins, and index -1 all open nothing.
        seam (view).grid().onDownloadClicked (1); // empty "MAC URL"
        seam (view).grid().onDownloadClicked (2);
        seam (view).grid().onImageClicked (-1);
    });

    launches.sort (false);
    EXPECT_EQ (launches, juce::StringArray ("https://quillmoor.example/fernwave.dmg", "https://quillmoor.example/tidecomb"));
}

TEST (MainComponentLayout, ViewportFillsTheGridBandAndTheGridFollowsTheWindow)
{
    MainComponent view { unreachableRun() };
    EXPECT_EQ (view.getBounds(), Rect (0, 0, 1280, 720));
    EXPECT_EQ (seam (view).viewport().getBounds(), Rect (0, 189, 1280, 441));

    // The grid is created after the constructor's first layout and keeps its own size until the next.
    EXPECT_EQ (seam (view).grid().getBounds(), Rect (0, 0, 600, 300));
    EXPECT_TRUE (seam (view).logoImage().isValid());
    EXPECT_EQ (seam (view).logoImage().getBounds(), Rect (0, 0, 1200, 306));
    EXPECT_TRUE (seam (view).downloadIcon().isValid());
    EXPECT_EQ (seam (view).downloadIcon().getBounds(), Rect (0, 0, 500, 500));
    EXPECT_TRUE (seam (view).grid().downloadIcon == seam (view).downloadIcon());
    EXPECT_TRUE (view.isTimerRunning());
    EXPECT_EQ (view.getTimerInterval(), 200);

    // At 300 x 200 the viewport starts at 53 and is 122 tall. The empty grid is 300 x 20, matching
    // 72 x 200 / 720.
    view.setSize (300, 200);
    EXPECT_EQ (seam (view).viewport().getBounds(), Rect (0, 53, 300, 122));
    EXPECT_EQ (seam (view).grid().getBounds(), Rect (0, 0, 300, 20));

    // The grid heights elsewhere (3 plug-ins 360, 6 give 504) show two cells per 144-pixel row
    // plus 72 of margin. Seven plug-ins take 4 rows: 72 + 4 x 144 = 648.
    for (int i = 0; i < 7; ++i)
        seam (view).grid().plugins.add (new PluginInfo());

    view.setSize (1280, 720);
    EXPECT_EQ (seam (view).grid().getHeight(), 648);
    EXPECT_EQ (seam (view).grid().getWidth(), 1280);
    // Only the vertical scrollbar uses the bright look-and-feel; the horizontal one keeps its own.
    EXPECT_EQ (&seam (view).viewport().getVerticalScrollBar().getLookAndFeel(), seam (view).scrollbarLookAndFeel());
    EXPECT_NE (&seam (view).viewport().getHorizontalScrollBar().getLookAndFeel(), seam (view).scrollbarLookAndFeel());
}
