#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** A block of text as the text engine laid it out: its lines, from the top, each with the range
    of characters it shows and its extent, and what draws it: glyph outlines, and the pictures or
    coloured layers of colour glyphs (emoji). Positions are in pixels from the block's top left. */
class TextBlock
{
public:
    struct Line
    {
        juce::Range<int> characters; // of the text laid out, in code points
        float top = 0, baseline = 0, bottom = 0;
        float width = 0; // of what is drawn, without the white space ending the line

        /** The line's clusters (a letter with its marks, a ligature) from left to right: each
            one's first character and the x where it is drawn. */
        std::vector<std::pair<int, float>> clusters;
    };

    const std::vector<Line>& getLines() const noexcept { return lines; }
    int getNumLines() const noexcept { return (int) lines.size(); }
    float getHeight() const noexcept { return lines.empty() ? 0.0f : lines.back().bottom; }

    /** Characters no installed font has, drawn as a missing-glyph box (each once, in order). */
    const juce::Array<juce::juce_wchar>& getMissingCharacters() const noexcept { return missing; }

    /** Draws the block in the context's current colour (colour glyphs in their own), its top left
        at the point. Each line's baseline lands on a whole pixel, as the framework draws text. */
    void draw (juce::Graphics&, juce::Point<float> topLeft) const;

private:
    friend class TextEngine;

    struct Picture
    {
        juce::Image image;
        juce::Rectangle<float> area; // from the line's origin on its baseline
    };

    struct Layer
    {
        juce::Path path; // from the line's origin on its baseline
        juce::Colour colour;
    };

    struct Drawing
    {
        juce::Path outlines; // from the line's origin on its baseline
        std::vector<Picture> pictures;
        std::vector<Layer> layers;
    };

    std::vector<Line> lines;
    std::vector<Drawing> drawings; // one per line
    juce::Array<juce::juce_wchar> missing;
};
