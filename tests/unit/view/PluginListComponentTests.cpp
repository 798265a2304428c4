/*
 * Checks the plug-in grid's layout, painting and pointer handling against fixed pixel rectangles.
 * makeGrid fills a PluginListComponent with solid-coloured icons and pictures so that findColour
 * can recover each drawn rectangle. The static getCellLayout is checked directly, and painting and
 * clicks are then checked against the same numbers. Painting the whole grid is compared with
 * painting it in clipped bands. Clicks are observed through onDownloadClicked, which the icon
 * calls, and onImageClicked, which the picture calls.
 */
#include "PluginListComponent.h"
#include "ViewTestHelpers.h"

#include <gtest/gtest.h>

using namespace ViewTestHelpers;
using Rect = juce::Rectangle<int>;

namespace
{
    const auto white = juce::Colours::white;
    // Red and blue differ from the white background and from each other, so each colour's bounding
    // box picks out only icons or only pictures.
    const auto iconColour = juce::Colour (0xffff0000), pictureColour = juce::Colour (0xff0000ff);

    /** A grid with opaque solid pictures, so that what is drawn shows its exact rectangle. */
    std::unique_ptr<PluginListComponent> makeGrid (int numPlugins, int w, int h, bool withPictures = true)
    {
        auto grid = std::make_unique<PluginListComponent> (makeSolidImage (5, 5, iconColour));

        for (int i = 0; i < numPlugins; ++i)
        {
            auto* plugin = new PluginInfo();
            plugin->name = "Plug-in " + juce::String (i);
            plugin->description = "Short.";

            if (withPictures)
                plugin->image = makeSolidImage (7, 7, pictureColour, juce::Image::RGB);

            grid->plugins.add (plugin);
        }

        grid->setSize (w, h);
        return grid;
    }

}

TEST (PluginGridGeometry, ThreeWaysFromDesignUnitsToPixels)
{
    struct Case
    {
        int index, w, h;
        Rect icon, picture, text;
    };

    // Cells lie in two columns, in rows of 80 design units. At 600 x 200 one unit is one pixel:
    // cell 1 sits in the right half, and cell 2 starts the second row at y 100. At 1280 x 360, x
    // scales by 1280/600 and y by 360/200, so the 60 x 60 picture becomes 128 x 108. The 30 x 20
    // case shrinks the text box to nothing.
    const Case cases[] = {
        { 2, 600, 200, { 40, 115, 30, 30 }, { 70, 100, 60, 60 }, { 134, 104, 142, 52 } },
        { 1, 600, 200, { 320, 35, 30, 30 }, { 350, 20, 60, 60 }, { 414, 24, 142, 52 } },
        { 1, 1280, 360, { 682, 63, 64, 54 }, { 746, 36, 128, 108 }, { 879, 40, 312, 100 } },
        { 0, 30, 20, { 2, 3, 1, 3 }, { 3, 2, 3, 6 }, { 11, 6, 0, 0 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE ("cell " + juce::String (c.index) + " at " + juce::String (c.w) + " x " + juce::String (c.h));
        auto cell = PluginListComponent::getCellLayout (c.index, 3, c.w, c.h);
        EXPECT_EQ (cell.iconDrawArea, c.icon);
        EXPECT_EQ (cell.pictureDrawArea, c.picture);
        EXPECT_EQ (cell.textBox, c.text);
    }

    // One plug-in still lays out one row: design height 120.
    EXPECT_EQ (PluginListComponent::getCellLayout (0, 1, 600, 120).pictureDrawArea, Rect (70, 20, 60, 60));
}

TEST (PluginGridPainting, DrawsIconsPicturesAndCentredTextInEveryCell)
{
    auto grid = makeGrid (3, 600, 200);
    auto image = paintAlone (*grid);

    // The icons of cells 0 and 2 start at x 40 and cell 1's ends at 350, so across the whole image
    // their box is 310 wide.
    EXPECT_EQ (findColour (image, image.getBounds(), iconColour).getWidth(), 310);
    EXPECT_EQ (findColour (image, { 0, 100, 70, 100 }, iconColour), Rect (40, 115, 30, 30));
    EXPECT_EQ (findColour (image, { 0, 100, 300, 100 }, pictureColour), Rect (70, 100, 60, 60));
    EXPECT_EQ (findColour (image, { 300, 0, 300, 100 }, pictureColour), Rect (350, 20, 60, 60));

    // The right half of the second row stays white; the text sits inside its box, centred on it.
    EXPECT_TRUE (findPixelsNotOfColour (image, { 300, 100, 300, 100 }, white).isEmpty());
    // The search area reaches above and below the text box (y 104 to 156), so any spill would be
    // found; 130 is the box's centre.
    auto text = findPixelsNotOfColour (image, { 130, 90, 170, 80 }, white);
    EXPECT_TRUE (Rect (134, 90, 142, 80).contains (text)) << text.toString();
    EXPECT_NEAR (text.getCentreY(), 130, 4);
    EXPECT_GT (text.getHeight(), 20);
}

TEST (PluginGridPainting, LongDescriptionsSpillEquallyAboveAndBelowAndEmptyGridsAreWhite)
{
    // One row at 600 x 120 is one design unit per pixel, with the text box at y 24 to 76 (centre
    // 50). Without pictures, the blue search further down must find nothing.
    auto grid = makeGrid (1, 600, 120, false);
    grid->plugins[0]->description = juce::String::repeatedString ("A long description that wraps. ", 3);
    auto image = paintAlone (*grid);

    auto text = findPixelsNotOfColour (image, { 130, 0, 160, 120 }, white);
    EXPECT_LT (text.getY(), 24);
    EXPECT_GT (text.getBottom(), 76);
    EXPECT_NEAR (text.getCentreY(), 50, 4);
    EXPECT_TRUE (findColour (image, image.getBounds(), pictureColour).isEmpty());

    // An empty grid must paint nothing but white.
    auto empty = makeGrid (0, 600, 40);
    EXPECT_TRUE (findPixelsNotOfColour (paintAlone (*empty), { 0, 0, 600, 40 }, white).isEmpty());
}

// A repaint draws only what can reach the area being painted; cells far away are left out, but never
// one whose text spills into it: painting the grid band by band gives exactly the pixels of painting
// it whole, with descriptions long enough to spill over many rows.
TEST (PluginGridPainting, PaintingPartOfTheGridDrawsWhatPaintingAllOfItDraws)
{
    // 15 rows of two cells: (15 x 80 + 40) x 1.8 = 2232 pixels. 157 does not divide this, so the
    // last band is cut short.
    const int numPlugins = 30, width = 1280, height = juce::roundToInt ((15 * 80 + 40) * 1.8f);
    auto grid = makeGrid (numPlugins, width, height);
    auto longText = juce::String::repeatedString ("spills over the rows around it ", 50);

    // Plug-ins 3, 10, 17 and 24 get text long enough to spill over many rows; the last plug-in's
    // long name checks spilling from the final cell.
    for (int i = 3; i < numPlugins; i += 7)
        grid->plugins[i]->description = longText;

    grid->plugins[numPlugins - 1]->name = longText;

    auto whole = paintAlone (*grid);
    const int bandHeight = 157;

    for (int top = 0; top < height; top += bandHeight)
    {
        SCOPED_TRACE (top);
        // A freshly cleared image for each band, so pixels left from an earlier band cannot hide a
        // missed cell; only the band's own rows are compared.
        juce::Image part (juce::Image::RGB, width, height, true);

        {
            juce::Graphics g (part);
            g.reduceClipRegion (0, top, width, bandHeight);
            grid->paint (g);
        }

        int differing = 0;

        // jmin stops the last band at the image's bottom.
        for (int y = top; y < juce::jmin (height, top + bandHeight); ++y)
            for (int x = 0; x < width; ++x)
                differing += part.getPixelAt (x, y) != whole.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0);
    }
}

TEST (PluginGridPointer, HitAreasAreUnroundedWithRightAndBottomEdgesOutside)
{
    struct Case
    {
        int w, h;
        float x, y;
        int index;
        bool onIcon;
    };

    // At 600 x 200 the icon spans x 40 to 70 and y 35 to 65, and the picture spans x 70 to 130 and
    // y 20 to 80. Left and top edges hit while right and bottom edges miss, and 69.9 still hits
    // the icon. At 1280 x 360 cell 1's icon begins at 320 x 1280 / 600 = 682.67, so 682.5 misses
    // even though the drawn icon starts at pixel 682.
    const Case cases[] = {
        { 600, 200, 70.0f, 50.0f, 0, false },
        { 600, 200, 69.9f, 50.0f, 0, true },
        { 600, 200, 130.0f, 50.0f, -1, false },
        { 600, 200, 40.0f, 35.0f, 0, true },
        { 600, 200, 40.0f, 65.0f, -1, false },
        { 600, 200, 360.0f, 79.9f, 1, false },
        { 600, 200, 80.0f, 130.0f, 2, false },
        { 600, 200, 500.0f, 130.0f, -1, false },
        { 1280, 360, 682.5f, 80.0f, -1, false },
        { 1280, 360, 682.7f, 80.0f, 1, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y) + " at " + juce::String (c.w) + " x " + juce::String (c.h));

        // Pictures missing: the hit areas are the same without them.
        auto grid = makeGrid (3, c.w, c.h, false);
        std::vector<std::pair<char, int>> calls;
        grid->onDownloadClicked = [&] (int i) { calls.push_back ({ 'd', i }); };
        grid->onImageClicked = [&] (int i) { calls.push_back ({ 'i', i }); };

        EXPECT_EQ (showsPointingHand (*grid, { c.x, c.y }), c.index >= 0);
        // A right-button press is used; the expected calls show that it still triggers the
        // callbacks.
        grid->mouseDown (makeMouseEvent (*grid, { c.x, c.y }, juce::ModifierKeys::rightButtonModifier));

        // A miss must call nothing. A hit makes exactly one call with the cell's index: the
        // download callback for the icon, or the image callback for the picture.
        if (c.index < 0)
            EXPECT_TRUE (calls.empty());
        else
            EXPECT_EQ (calls, (std::vector<std::pair<char, int>> { { c.onIcon ? 'd' : 'i', c.index } }));
    }
}

TEST (PluginGridPointer, EmptyGridAndEmptyCallbacksDoNothing)
{
    auto grid = makeGrid (0, 600, 40);
    int calls = 0;
    grid->onImageClicked = [&] (int) { ++calls; };
    EXPECT_FALSE (showsPointingHand (*grid, { 100.0f, 30.0f }));
    grid->mouseDown (makeMouseEvent (*grid, { 100.0f, 30.0f }));
    EXPECT_EQ (calls, 0);

    // Presses on the picture at (100, 40) and on the icon at (50, 40), with both callbacks unset,
    // must simply return.
    auto withoutCallbacks = makeGrid (1, 600, 120);
    withoutCallbacks->mouseDown (makeMouseEvent (*withoutCallbacks, { 100.0f, 40.0f }));
    withoutCallbacks->mouseDown (makeMouseEvent (*withoutCallbacks, { 50.0f, 40.0f }));
}
