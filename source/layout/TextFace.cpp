/*
 * Wraps one font face for HarfBuzz and turns its glyphs into juce paths and images in font units,
 * y down. open() builds a HarfBuzz face from a file or from bytes in memory and rejects anything
 * without glyphs. The constructor sizes a font to the em so that shaped positions come out in font
 * units, and it reads the line metrics and colour support once. getOutline() and getColourGlyph()
 * each draw a glyph on first request and keep it in a bounded per-glyph map, using callbacks that
 * flip y for every outline point.
 */
#include "TextFace.h"

namespace
{
    // Outlines arrive with y growing upwards, as fonts store them; paths grow downwards.
    void moveTo (hb_draw_funcs_t*, void* path, hb_draw_state_t*, float x, float y, void*)
    {
        static_cast<juce::Path*> (path)->startNewSubPath (x, -y);
    }

    void lineTo (hb_draw_funcs_t*, void* path, hb_draw_state_t*, float x, float y, void*)
    {
        static_cast<juce::Path*> (path)->lineTo (x, -y);
    }

    void quadraticTo (hb_draw_funcs_t*, void* path, hb_draw_state_t*, float cx, float cy, float x, float y, void*)
    {
        static_cast<juce::Path*> (path)->quadraticTo (cx, -cy, x, -y);
    }

    void cubicTo (hb_draw_funcs_t*, void* path, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x, float y, void*)
    {
        static_cast<juce::Path*> (path)->cubicTo (c1x, -c1y, c2x, -c2y, x, -y);
    }

    void closePath (hb_draw_funcs_t*, void* path, hb_draw_state_t*, void*)
    {
        static_cast<juce::Path*> (path)->closeSubPath();
    }

    hb_draw_funcs_t* getPathFuncs()
    {
        // Built on the first call and then shared by every face. The target path travels as each
        // call's draw data, so the callbacks need no user data, and being immutable lets the one
        // table serve every draw.
        static HarfBuzz::Owned<hb_draw_funcs_t> funcs = [] {
            HarfBuzz::Owned<hb_draw_funcs_t> made (hb_draw_funcs_create());
            hb_draw_funcs_set_move_to_func (made.get(), moveTo, nullptr, nullptr);
            hb_draw_funcs_set_line_to_func (made.get(), lineTo, nullptr, nullptr);
            hb_draw_funcs_set_quadratic_to_func (made.get(), quadraticTo, nullptr, nullptr);
            hb_draw_funcs_set_cubic_to_func (made.get(), cubicTo, nullptr, nullptr);
            hb_draw_funcs_set_close_path_func (made.get(), closePath, nullptr, nullptr);
            hb_draw_funcs_make_immutable (made.get());
            return made;
        }();

        return funcs.get();
    }

    juce::Path drawGlyph (hb_font_t* font, hb_codepoint_t glyph)
    {
        juce::Path path;
#if HB_VERSION_ATLEAST(7, 0, 0)
        // Both calls feed the same callbacks; which one exists depends on the HarfBuzz version
        // being built against. A glyph with no outline, such as a space, leaves the path empty.
        hb_font_draw_glyph (font, glyph, getPathFuncs(), &path);
#else
        hb_font_get_glyph_shape (font, glyph, getPathFuncs(), &path);
#endif
        return path;
    }

    juce::Colour toColour (hb_color_t colour)
    {
        return juce::Colour ((juce::uint8) hb_color_get_red (colour), (juce::uint8) hb_color_get_green (colour),
                             (juce::uint8) hb_color_get_blue (colour), (juce::uint8) hb_color_get_alpha (colour));
    }
}

std::unique_ptr<TextFace> TextFace::open (const FontSource::Face& source)
{
    HarfBuzz::Owned<hb_blob_t> blob;
    juce::MemoryBlock bytes;

    // A file takes precedence over bytes. With neither, blob stays null and open() returns
    // nullptr.
    if (source.file != juce::File())
    {
        blob.reset (hb_blob_create_from_file (source.file.getFullPathName().toRawUTF8()));
    }
    else if (source.data.getSize() > 0)
    {
        bytes = source.data;
        // READONLY with no destroy callback means the blob reads this buffer in place, so the
        // buffer must live as long as the face; it is handed to the TextFace on the last step.
        blob.reset (hb_blob_create (static_cast<const char*> (bytes.getData()), (unsigned int) bytes.getSize(),
                                    HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    }

    // HarfBuzz gives an empty blob rather than null when a file cannot be read, so length 0 is
    // what catches an unreadable file.
    if (blob == nullptr || hb_blob_get_length (blob.get()) == 0)
        return {};

    HarfBuzz::Owned<hb_face_t> face (hb_face_create (blob.get(), source.index));

    // A blob that is not a font, or an index past the faces in a collection, yields a face with
    // zero glyphs.
    if (hb_face_get_glyph_count (face.get()) == 0)
        return {};

    // The bytes are kept once, by the face; the description needs no copy of them.
    FontSource::Face described { source.family, source.file, {}, source.index };
    std::unique_ptr<TextFace> made (new TextFace (described, std::move (face)));
    // bytes is declared before face in TextFace, so it is destroyed after the face and blob that
    // read it.
    made->bytes = std::move (bytes);
    return made;
}

TextFace::TextFace (const FontSource::Face& sourceToUse, HarfBuzz::Owned<hb_face_t> faceToUse)
    : source (sourceToUse), face (std::move (faceToUse))
{
    font.reset (hb_font_create (face.get()));
    unitsPerEm = (float) juce::jmax (1u, hb_face_get_upem (face.get()));
    // With the scale equal to units per em, shaping and extents return font units; for a 2048-unit
    // font, an advance of 1229 means 1229/2048 em.
    hb_font_set_scale (font.get(), (int) unitsPerEm, (int) unitsPerEm);

    hb_font_extents_t extents {};

    // HarfBuzz gives the descender as negative below the baseline, so descent is its negation and
    // the check requires a positive total height.
    if (hb_font_get_h_extents (font.get(), &extents) && extents.ascender - extents.descender > 0)
    {
        ascent = (float) extents.ascender;
        descent = (float) -extents.descender;
    }
    else
    {
        // Without usable extents the split is 80/20 of the em; for a 1000-unit em that is 800
        // above the baseline and 200 below.
        ascent = unitsPerEm * 0.8f;
        descent = unitsPerEm * 0.2f;
    }

    hasPictures = hb_ot_color_has_png (face.get());
    // Layers are only drawn when palettes exist too, because their colours come from palette 0.
    hasLayers = hb_ot_color_has_layers (face.get()) && hb_ot_color_has_palettes (face.get());
}

TextFace::~TextFace() = default;

bool TextFace::hasCharacter (char32_t character) const noexcept
{
    hb_codepoint_t glyph = 0;
    // Glyph 0 is the missing-glyph box, so a mapping to it does not count as having the character.
    return hb_font_get_nominal_glyph (font.get(), (hb_codepoint_t) character, &glyph) && glyph != 0;
}

const juce::Path& TextFace::getOutline (hb_codepoint_t glyph)
{
    if (auto found = outlines.find (glyph); found != outlines.end())
        return found->second;

    // Clearing everything at once invalidates every reference returned earlier, so a caller must
    // not keep one across a later call to this method.
    if (outlines.size() >= maxKeptGlyphs)
        outlines.clear();

    return outlines.emplace (glyph, drawGlyph (font.get(), glyph)).first->second;
}

const TextFace::ColourGlyph& TextFace::getColourGlyph (hb_codepoint_t glyph)
{
    if (auto found = colourGlyphs.find (glyph); found != colourGlyphs.end())
        return found->second;

    if (colourGlyphs.size() >= maxKeptGlyphs)
        colourGlyphs.clear();

    ColourGlyph made;

    if (hasLayers)
    {
        // The layers' outlines in order, each in its palette colour (or the text's: black).
        unsigned int numLayers = hb_ot_color_glyph_get_layers (face.get(), glyph, 0, nullptr, nullptr);
        std::vector<hb_ot_color_layer_t> layers (numLayers);
        // The first call counted the layers; this call fills them. numLayers comes back as the
        // number actually written.
        hb_ot_color_glyph_get_layers (face.get(), glyph, 0, &numLayers, layers.data());

        // Same two-step read for palette 0.
        unsigned int numColours = hb_ot_color_palette_get_colors (face.get(), 0, 0, nullptr, nullptr);
        std::vector<hb_color_t> colours (numColours);
        hb_ot_color_palette_get_colors (face.get(), 0, 0, &numColours, colours.data());

        for (unsigned int i = 0; i < numLayers; ++i)
        {
            auto index = layers[i].color_index;
            // A colour index past the palette's size falls back to black.
            auto colour = index < numColours ? toColour (colours[index]) : juce::Colours::black;
            made.layers.emplace_back (drawGlyph (font.get(), layers[i].glyph), colour);
        }
    }

    // A glyph drawn with layers never also gets a picture.
    if (made.layers.empty() && hasPictures)
    {
        HarfBuzz::Owned<hb_blob_t> png (hb_ot_color_glyph_reference_png (font.get(), glyph));
        unsigned int length = 0;
        const char* data = hb_blob_get_data (png.get(), &length);
        hb_glyph_extents_t extents {};

        // A picture needs the glyph's extents in order to be placed; without them it is left out,
        // and the entry may be empty.
        if (length > 0 && hb_font_get_glyph_extents (font.get(), glyph, &extents))
        {
            juce::PNGImageFormat format;
            juce::MemoryInputStream stream (data, length, false);
            made.picture = format.decodeImage (stream);
            // HarfBuzz extents are y up with a negative height. For x_bearing 10, y_bearing 900,
            // width 1000 and height -1100, the area is x 10, y -900, size 1000 x 1100.
            made.pictureArea = { (float) extents.x_bearing, (float) -extents.y_bearing,
                                 (float) extents.width, (float) -extents.height };
        }
    }

    // Empty results are stored too, so a plain glyph is not looked up again.
    return colourGlyphs.emplace (glyph, std::move (made)).first->second;
}
