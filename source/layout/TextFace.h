#pragma once

#include "FontSource.h"
#include "HarfBuzz.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

/** One installed font face as the text engine uses it: HarfBuzz shapes with it, and its glyphs'
    outlines and colour pictures come from it, in font units with y growing downwards. */
class TextFace
{
public:
    /** The face, or nullptr when the file cannot be read as a font. */
    static std::unique_ptr<TextFace> open (const FontSource::Face&);

    ~TextFace();

    const FontSource::Face& getSource() const noexcept { return source; }
    const juce::String& getFamily() const noexcept { return source.family; }

    /** HarfBuzz's font, scaled so that positions come out in font units. */
    hb_font_t* getFont() const noexcept { return font.get(); }
    float getUnitsPerEm() const noexcept { return unitsPerEm; }

    /** The line's extent above and below the baseline the face asks for, in font units. */
    float getAscent() const noexcept { return ascent; }
    float getDescent() const noexcept { return descent; }

    bool hasCharacter (char32_t) const noexcept;

    /** A glyph's outline in font units (y down), kept for the glyphs drawn most recently. */
    const juce::Path& getOutline (hb_codepoint_t glyph);

    /** A colour glyph: a picture (colour bitmap fonts) and/or coloured layers (layered fonts),
        placed in font units (y down). Empty for a glyph drawn as a plain outline. */
    struct ColourGlyph
    {
        juce::Image picture;
        juce::Rectangle<float> pictureArea;
        std::vector<std::pair<juce::Path, juce::Colour>> layers;

        bool isEmpty() const noexcept { return ! picture.isValid() && layers.empty(); }
    };

    const ColourGlyph& getColourGlyph (hb_codepoint_t glyph);
    bool hasColourGlyphs() const noexcept { return hasPictures || hasLayers; }

private:
    TextFace (const FontSource::Face&, HarfBuzz::Owned<hb_face_t>);

    FontSource::Face source;
    juce::MemoryBlock bytes;
    HarfBuzz::Owned<hb_face_t> face;
    HarfBuzz::Owned<hb_font_t> font;
    float unitsPerEm = 1000.0f, ascent = 800.0f, descent = 200.0f;
    bool hasPictures = false, hasLayers = false;

    /*  Kept glyphs: a cell's text shows at most a thousand or so different glyphs, while a
        catalogue may use a whole font. Past this many the oldest are dropped all at once. */
    static constexpr size_t maxKeptGlyphs = 4096;
    std::map<hb_codepoint_t, juce::Path> outlines;
    std::map<hb_codepoint_t, ColourGlyph> colourGlyphs;

    JUCE_DECLARE_NON_COPYABLE (TextFace)
};
