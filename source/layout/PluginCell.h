#pragma once

#include "TextBlock.h"

/** One cell of the plug-in grid: where its download icon, picture and text box lie at a pixel size
    of the grid, and its text block as the grid lays it out. The grid draws from these and the
    catalogue checker measures with them, so that both see the same box, fonts and lines. Needs no
    window: the fonts are measured wherever the program's fonts can be found. */
namespace PluginCell
{
    /** One cell's rectangles in pixels. */
    struct Layout
    {
        juce::Rectangle<int> iconDrawArea, pictureDrawArea, textBox;
        juce::Rectangle<float> iconHitArea, pictureHitArea;
    };

    /** Where cell index of a grid of numPlugins cells lies at the given pixel size of the grid. */
    Layout getLayout (int index, int numPlugins, int width, int height) noexcept;

    /** The grid's vertical scale, pixels per design unit, at a pixel height of the grid. */
    float getScaleY (int numPlugins, int height) noexcept;

    /** The fonts of the text block at a vertical scale: the name's and the description's. */
    juce::Font makeNameFont (float scaleY);
    juce::Font makeDescriptionFont (float scaleY);

    /*  Catalogue texts are outside input of any length. Laying out megabytes of text on every
        repaint would stall the window, and a line millions of pixels long makes the framework's
        renderer write outside its image: it places glyphs in 24.8 fixed point, which wraps around
        beyond 2^23 pixels. So a cell lays out at most this many characters of each text: many
        times what its box holds, and a description this long, centred on its box, already covers
        the whole visible grid at any window size. */
    constexpr int maxCharactersLaidOut = 1024;

    /** The text block: the name on a line of its own in the name's font, then the description,
        each cut to maxCharactersLaidOut, laid out to the text box's width by the text engine. The
        block's characters are those of the name, a line feed, then the description, so cut. */
    TextBlock layOutText (const juce::String& name, const juce::String& description,
                          const juce::Font& nameFont, const juce::Font& descriptionFont, float width);
}
