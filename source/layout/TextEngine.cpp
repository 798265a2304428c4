/*
 * Turns spans of text into a TextBlock. The spans are joined into one string of code points,
 * line-break opportunities are found over all of it, and the string is cut into paragraphs at
 * mandatory breaks. Each Paragraph finds bidirectional levels with FriBidi, picks a face and a
 * script for each character, and shapes runs of equal face, level, script and span with HarfBuzz
 * into glyphs and per-cluster advances. layOut then takes the paragraph's line ranges, puts each
 * line's runs in visual order and places outlines, colour layers and rescaled emoji pictures along
 * a pen position. The single engine builds its faces lazily, and layOut and findFamilyFor hold its
 * mutex while using them.
 */
#include "TextEngine.h"
#include "JuceCompatibility.h"
#include "LineBreaks.h"
#include "TextFaces.h"

#include <fribidi.h>

#include <cmath>
#include <map>

namespace
{
    using Break = LineBreaks::Break;

    // HarfBuzz's default Unicode functions answer every category and script question asked here.
    hb_unicode_funcs_t* getUnicode() noexcept
    {
        return hb_unicode_funcs_get_default();
    }

    bool isMark (char32_t c) noexcept
    {
        auto category = hb_unicode_general_category (getUnicode(), c);
        return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK
               || category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK
               || category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
    }

    bool isControl (char32_t c) noexcept
    {
        return hb_unicode_general_category (getUnicode(), c) == HB_UNICODE_GENERAL_CATEGORY_CONTROL;
    }

    bool isWhiteSpace (char32_t c) noexcept
    {
        // A tab counts as white space although its category is control; a line feed and other
        // controls do not.
        return c == '\t' || hb_unicode_general_category (getUnicode(), c) == HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR;
    }

    // Characters that belong to the one before them: marks, joiners, selectors, skin tones, tags.
    bool joinsPrevious (char32_t c) noexcept
    {
        return isMark (c) || c == 0x200c || c == 0x200d || (c >= 0xfe00 && c <= 0xfe0f) || (c >= 0x1f3fb && c <= 0x1f3ff)
               || (c >= 0xe0020 && c <= 0xe007f) || (c >= 0xe0100 && c <= 0xe01ef);
    }

    // Shown as an emoji picture: asked for by U+FE0F, or a character that is shown so by default.
    bool wantsEmoji (const std::u32string& text, size_t i, size_t end) noexcept
    {
        auto c = text[i];
        // The U+FE0F test looks no further than end; U+1F000 to U+1FAFF is taken as emoji without
        // a selector.
        return (i + 1 < end && text[i + 1] == 0xfe0f) || (c >= 0x1f000 && c <= 0x1faff);
    }

    bool isStrongScript (hb_script_t script) noexcept
    {
        // Common, Inherited and Unknown characters get no script of their own here; chooseFaces
        // gives them their neighbours'.
        return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN;
    }

    struct Glyph
    {
        // One shaped glyph, already in pixels: advance and offsets are HarfBuzz's values times
        // scale.
        hb_codepoint_t id;
        int cluster; // the first character it draws, in the whole text
        float advance, offsetX, offsetY;
        TextFace* face;
        float scale; // pixels per font unit
    };

    struct Run
    {
        // A stretch of one paragraph shaped in one call: same face, bidi level, script and span
        // throughout.
        int start, end; // characters, in the whole text
        FriBidiLevel level;
        std::vector<Glyph> glyphs; // in visual order, left to right
    };

    // A part of a line: the glyphs of one run that fall in the line, at a level of embedding.
    struct Piece
    {
        const Run* run;
        // The characters of the run inside the line; the run's glyphs outside this range are
        // skipped when the line is drawn.
        int start, end;
        FriBidiLevel level;
    };

    /** The text of all spans as code points, with each one's span. */
    struct Text
    {
        std::u32string characters;
        std::vector<int> spanOf;
    };

    Text makeText (const std::vector<TextEngine::Span>& spans)
    {
        // Index i of characters and of spanOf refer to the same code point; an empty span adds
        // nothing, so no index points at it.
        Text text;

        for (int s = 0; s < (int) spans.size(); ++s)
            for (auto c : spans[(size_t) s].text)
            {
                text.characters.push_back ((char32_t) c);
                text.spanOf.push_back (s);
            }

        return text;
    }


    // One paragraph, characters [start, end) of the shared Text, analysed once in the constructor.
    // It keeps references to the text, breaks, faces and em sizes, and arrange hands out pointers
    // into runs, so it must not outlive any of these.
    class Paragraph
    {
    public:
        Paragraph (const Text& textToUse, const std::vector<Break>& breaksToUse, int startIndex, int endIndex,
                   TextFaces& facesToUse, const std::vector<float>& emSizes)
            : text (textToUse), breaks (breaksToUse), start (startIndex), end (endIndex), faces (facesToUse), ems (emSizes)
        {
            // The characters as shaped: a control character (a tab, a stray escape) takes a
            // space's place rather than a missing glyph's.
            for (auto i = start; i < end; ++i)
            {
                auto c = text.characters[(size_t) i];
                // shaped and every per-character vector below are indexed from the paragraph's
                // start, while text.characters is indexed from the whole text's start.
                shaped.push_back (isControl (c) ? U' ' : c);
            }

            // The order matters: shapeRuns cuts runs where levels, chosen faces or scripts change,
            // so all of these must exist before it.
            findLevels();
            chooseFaces();
            shapeRuns();
        }

        /** The lines of the paragraph, each a range of characters, at most maxWidth wide where
            its words allow; a word wider than that is broken between its letters. */
        std::vector<juce::Range<int>> breakLines (float maxWidth) const
        {
            // Greedy filling: each segment between break opportunities joins the current line
            // unless its visible part overflows. For example, at maxWidth 100 with 90 pixels on
            // the line, a next segment "world " of width 40, 35 without its space, gives 125 and
            // starts a new line.
            std::vector<juce::Range<int>> lines;
            auto lineStart = start;
            float lineWidth = 0;

            for (auto segmentStart = start; segmentStart < end;)
            {
                auto segmentEnd = findNextBreak (segmentStart);
                auto width = measure (segmentStart, segmentEnd);
                // Trailing spaces are left out of the fit test, so a space never pushes its word
                // onto the next line; they still count in lineWidth once added.
                auto visible = width - measureTrailingSpace (segmentStart, segmentEnd);

                // Only a line that already holds something is ended, so a segment never leaves an
                // empty line behind it.
                if (lineStart < segmentStart && lineWidth + visible > maxWidth)
                {
                    lines.push_back ({ lineStart, segmentStart });
                    lineStart = segmentStart;
                    lineWidth = 0;
                }

                // With a width of zero or less, words are not split; the test above then puts each
                // segment with anything visible on a line of its own.
                if (lineStart == segmentStart && visible > maxWidth && maxWidth > 0)
                {
                    // Alone and still too wide: as much of the word as fits, at least one letter.
                    auto fitEnd = segmentStart + 1;
                    // The first cluster is taken even if it alone is too wide, so every cut line
                    // holds at least one cluster and the loop always advances.
                    float fitWidth = advances[(size_t) (segmentStart - start)];

                    while (fitEnd < segmentEnd && ! isClusterStart (fitEnd))
                        fitWidth += advances[(size_t) (fitEnd++ - start)];

                    for (auto next = fitEnd; next < segmentEnd;)
                    {
                        auto clusterEnd = next + 1;
                        float clusterWidth = advances[(size_t) (next - start)];

                        while (clusterEnd < segmentEnd && ! isClusterStart (clusterEnd))
                            clusterWidth += advances[(size_t) (clusterEnd++ - start)];

                        // White space is always taken, even past the width, so a split line ends
                        // after its spaces rather than starting the next with them.
                        if (fitWidth + clusterWidth > maxWidth && ! isWhiteSpace (text.characters[(size_t) next]))
                            break;

                        fitWidth += clusterWidth;
                        fitEnd = next = clusterEnd;
                    }

                    // Otherwise the whole segment was taken and it is added below like any other.
                    if (fitEnd < segmentEnd)
                    {
                        lines.push_back ({ lineStart, fitEnd });
                        // The rest of the word is handled again from the loop's top as a new
                        // segment on a fresh line; lineWidth is still zero, as this line held
                        // nothing before it.
                        lineStart = segmentStart = fitEnd;
                        continue;
                    }
                }

                lineWidth += width;
                segmentStart = segmentEnd;
            }

            // The last line always runs to the paragraph's end, so an empty paragraph still yields
            // one empty line.
            lines.push_back ({ lineStart, end });
            return lines;
        }

        /** The line's runs in visual order, with the white space ending it at the paragraph's level. */
        std::vector<Piece> arrange (juce::Range<int> line) const
        {
            auto trailing = line.getEnd();

            // Trailing white space takes the paragraph's base level (rule L1), so it stays at the
            // line's end in the paragraph's direction and not inside a reversed run.
            while (trailing > line.getStart() && isWhiteSpace (text.characters[(size_t) trailing - 1]))
                --trailing;

            std::vector<Piece> pieces;

            for (const auto& run : runs)
            {
                auto from = juce::jmax (run.start, line.getStart()), to = juce::jmin (run.end, line.getEnd());

                if (from >= to)
                    continue;

                // A run that straddles the trailing space becomes two pieces: the part before it
                // at its own level, the space at the base level.
                if (from < trailing)
                    pieces.push_back ({ &run, from, juce::jmin (to, trailing), run.level });

                if (to > trailing)
                    pieces.push_back ({ &run, juce::jmax (from, trailing), to, baseLevel });
            }

            // From the highest level down to the lowest odd one, each stretch at that level or
            // above reverses (rule L2 of the bidirectional algorithm).
            int highest = 0, lowestOdd = 1000;

            for (auto& piece : pieces)
            {
                highest = juce::jmax (highest, (int) piece.level);

                if ((piece.level & 1) != 0)
                    lowestOdd = juce::jmin (lowestOdd, (int) piece.level);
            }

            // Only the order of pieces is reversed; each run's glyphs are already in visual order
            // from shaping. With levels 0, 1, 1, 0, level 1 reverses the middle two; with no odd
            // level lowestOdd stays 1000 and nothing moves.
            for (int level = highest; level >= lowestOdd && level > 0; --level)
                for (size_t i = 0; i < pieces.size();)
                {
                    if (pieces[i].level < level)
                    {
                        ++i;
                        continue;
                    }

                    auto j = i;

                    while (j < pieces.size() && pieces[j].level >= level)
                        ++j;

                    std::reverse (pieces.begin() + (long) i, pieces.begin() + (long) j);
                    i = j;
                }

            return pieces;
        }

        float getEmSize (int character) const noexcept
        {
            // character indexes the whole text; the result is that span's em size in pixels.
            return ems[(size_t) text.spanOf[(size_t) character]];
        }

    private:
        void findLevels()
        {
            auto length = (FriBidiStrIndex) shaped.size();
            std::vector<FriBidiChar> characters (shaped.begin(), shaped.end());
            std::vector<FriBidiCharType> types ((size_t) length);
            std::vector<FriBidiBracketType> brackets ((size_t) length);
            // Levels are zero-filled before the empty check, so an empty paragraph ends with an
            // empty vector and base level 0.
            levels.assign ((size_t) length, 0);

            if (length == 0)
                return;

            fribidi_get_bidi_types (characters.data(), length, types.data());
            // Bracket types let FriBidi pair brackets (rule N0), so a mirrored pair takes one
            // direction.
            fribidi_get_bracket_types (characters.data(), length, types.data(), brackets.data());
            // Asks FriBidi to take the direction from the first strong character; it writes back
            // the resolved direction, left to right when there is none.
            FriBidiParType direction = FRIBIDI_PAR_ON;

            // If FriBidi fails, the whole paragraph is laid out left to right.
            if (fribidi_get_par_embedding_levels_ex (types.data(), brackets.data(), length, &direction, levels.data()) == 0)
                std::fill (levels.begin(), levels.end(), (FriBidiLevel) 0);

            // 0 for a left-to-right paragraph, 1 for a right-to-left one.
            baseLevel = FRIBIDI_DIR_TO_LEVEL (direction);
        }

        void chooseFaces()
        {
            chosen.assign (shaped.size(), nullptr);
            scripts.assign (shaped.size(), HB_SCRIPT_COMMON);
            auto* emoji = faces.getEmojiFace();

            for (size_t i = 0; i < shaped.size(); ++i)
            {
                auto c = shaped[i];
                TextFace* face = nullptr;

                // A joining character stays in the face before it, so a sequence with joiners or
                // selectors is shaped in one run. A mark moves only if that face lacks it; a
                // non-mark stays even then. The first character of a paragraph never joins.
                if (i > 0 && joinsPrevious (c) && chosen[i - 1] != nullptr
                    && (chosen[i - 1]->hasCharacter (c) || ! isMark (c)))
                    face = chosen[i - 1];
                else if (emoji != nullptr && wantsEmoji (shaped, i, shaped.size()) && emoji->hasCharacter (c))
                    face = emoji;
                else
                    face = faces.findFaceFor (c);

                // No installed font has it: the default face draws its missing-glyph box.
                chosen[i] = face != nullptr ? face : faces.getDefault();
                // Scripts come from shaped, so a control character already replaced by a space
                // counts as Common.
                scripts[i] = hb_unicode_script (getUnicode(), c);
            }

            // Characters of no script of their own (digits, spaces, marks) take their neighbours'.
            auto last = HB_SCRIPT_INVALID;

            // Forward pass: each neutral takes the last strong script before it. The backward pass
            // then gives leading neutrals the first strong script after them. In "12 abc" the
            // digits and space end as Latin; with no strong character all stay Common.
            for (auto& script : scripts)
                if (isStrongScript (script))
                    last = script;
                else if (last != HB_SCRIPT_INVALID)
                    script = last;

            for (auto i = (int) scripts.size() - 1; i >= 0; --i)
                if (isStrongScript (scripts[(size_t) i]))
                    last = scripts[(size_t) i];
                else if (last != HB_SCRIPT_INVALID)
                    scripts[(size_t) i] = last;
        }

        void shapeRuns()
        {
            advances.assign (shaped.size(), 0.0f);
            clusterStarts.assign (shaped.size(), false);
            // One buffer serves every run of the paragraph; it is cleared before each use.
            HarfBuzz::Owned<hb_buffer_t> buffer (hb_buffer_create());

            for (size_t runStart = 0; runStart < shaped.size();)
            {
                auto runEnd = runStart + 1;

                // A run also ends where the span changes, because each span may have its own em
                // size and scale.
                while (runEnd < shaped.size() && chosen[runEnd] == chosen[runStart] && levels[runEnd] == levels[runStart]
                       && scripts[runEnd] == scripts[runStart] && text.spanOf[(size_t) start + runEnd] == text.spanOf[(size_t) start + runStart])
                    ++runEnd;

                auto* face = chosen[runStart];
                Run run { start + (int) runStart, start + (int) runEnd, levels[runStart], {} };

                // A null face can only come from a missing default face; such a run has no glyphs,
                // its characters take no width and none is a cluster start.
                if (face != nullptr)
                {
                    hb_buffer_clear_contents (buffer.get());
                    // The whole paragraph is passed as context while only [runStart, runEnd) is
                    // shaped, so joining and contextual forms see the neighbouring characters
                    // across run boundaries.
                    hb_buffer_add_utf32 (buffer.get(), reinterpret_cast<const uint32_t*> (shaped.data()), (int) shaped.size(),
                                         (unsigned int) runStart, (int) (runEnd - runStart));
                    // Direction follows the level's parity: odd levels shape right to left.
                    hb_buffer_set_direction (buffer.get(), (run.level & 1) != 0 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
                    hb_buffer_set_script (buffer.get(), scripts[runStart]);
                    hb_buffer_set_language (buffer.get(), hb_language_get_default());
                    // Joiners, selectors and other default-ignorable characters are removed rather
                    // than drawn as visible glyphs.
                    hb_buffer_set_flags (buffer.get(), HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
                    hb_shape (face->getFont(), buffer.get(), nullptr, 0);

                    unsigned int count = 0;
                    auto* infos = hb_buffer_get_glyph_infos (buffer.get(), &count);
                    auto* positions = hb_buffer_get_glyph_positions (buffer.get(), &count);
                    // Pixels per font unit. For example, a 16-pixel em in a face of 2048 units per
                    // em gives 0.0078125.
                    auto scale = getEmSize (run.start) / face->getUnitsPerEm();

                    for (unsigned int g = 0; g < count; ++g)
                    {
                        // HarfBuzz clusters index the buffer's text, which starts at the
                        // paragraph's start; adding start makes them whole-text indices.
                        auto cluster = (int) infos[g].cluster;
                        run.glyphs.push_back ({ infos[g].codepoint, start + cluster, (float) positions[g].x_advance * scale,
                                                (float) positions[g].x_offset * scale, (float) positions[g].y_offset * scale, face, scale });
                        // A cluster's whole advance is summed on its first character and its other
                        // characters stay at zero, so measure over any range of whole clusters
                        // gives its width; clusterStarts marks where a line may be cut.
                        advances[(size_t) cluster] += (float) positions[g].x_advance * scale;
                        clusterStarts[(size_t) cluster] = true;
                    }
                }

                runs.push_back (std::move (run));
                runStart = runEnd;
            }
        }

        bool isClusterStart (int character) const noexcept
        {
            // The paragraph's end and anything past it always count as a cluster start, so a line
            // may always end there.
            return character >= end || clusterStarts[(size_t) (character - start)];
        }

        // The next place after `from` where a line may end: after an allowed break, at a cluster's start.
        int findNextBreak (int from) const noexcept
        {
            // breaks[i] allows a break after character i; a break inside a cluster is skipped. The
            // last character is not tested, since the paragraph's end is returned anyway.
            for (auto i = from; i < end - 1; ++i)
                if (breaks[(size_t) i] != Break::none && isClusterStart (i + 1))
                    return i + 1;

            return end;
        }

        float measure (int from, int to) const noexcept
        {
            float width = 0;

            for (auto i = from; i < to; ++i)
                width += advances[(size_t) (i - start)];

            return width;
        }

        float measureTrailingSpace (int from, int to) const noexcept
        {
            float width = 0;

            // Walks back over trailing white space, summing the advances stored on those
            // characters.
            while (to > from && isWhiteSpace (text.characters[(size_t) to - 1]))
                width += advances[(size_t) (--to - start)];

            return width;
        }

        const Text& text;
        const std::vector<Break>& breaks;
        int start, end;
        TextFaces& faces;
        const std::vector<float>& ems;

        // The paragraph's characters with control characters replaced by spaces, as given to
        // FriBidi, face choice and HarfBuzz.
        std::u32string shaped;
        std::vector<FriBidiLevel> levels;
        FriBidiLevel baseLevel = 0;
        std::vector<TextFace*> chosen;
        std::vector<hb_script_t> scripts;
        // Each entry is a character's cluster advance in pixels, summed on the cluster's first
        // character.
        std::vector<float> advances; // of each character's cluster, at its first character
        std::vector<bool> clusterStarts;
        // In logical order, covering every character of the paragraph exactly once.
        std::vector<Run> runs;
    };

    /*  No window is wider than this: glyphs further along a line are not drawn (the renderer
        places glyphs in 24.8 fixed point, which wraps around beyond 2^23 pixels). */
    constexpr float maxGlyphOffset = (float) (1 << 20);
}

//==============================================================================
TextEngine::TextEngine() = default;
// Defined here, where TextFaces is complete, because unique_ptr must see the full type to destroy
// it.
TextEngine::~TextEngine() = default;

TextEngine& TextEngine::getInstance()
{
    // A function-local static: built on the first call, and initialised once even when threads
    // race to it.
    static TextEngine engine;
    return engine;
}

TextFaces& TextEngine::getFaces()
{
    // Faces are built on first use; callers hold lock, which keeps two threads from building them
    // twice.
    if (faces == nullptr)
    {
        // The default face is named after the typeface of a plain 12-pixel font, or "sans-serif"
        // when that font has no typeface.
        auto defaultTypeface = JuceCompatibility::makeLegacyFont (12.0f, juce::Font::plain).getTypefacePtr();
        faces = std::make_unique<TextFaces> (defaultTypeface != nullptr ? defaultTypeface->getName() : juce::String ("sans-serif"));
    }

    return *faces;
}

juce::String TextEngine::getScriptName (juce::juce_wchar character)
{
    auto script = hb_unicode_script (getUnicode(), (hb_codepoint_t) character);

    // Neutral characters get an empty name, not "Zyyy".
    if (! isStrongScript (script))
        return {};

    static const std::map<hb_script_t, const char*> names {
        { HB_SCRIPT_LATIN, "Latin" }, { HB_SCRIPT_GREEK, "Greek" }, { HB_SCRIPT_CYRILLIC, "Cyrillic" }, { HB_SCRIPT_ARMENIAN, "Armenian" }, { HB_SCRIPT_GEORGIAN, "Georgian" }, { HB_SCRIPT_HEBREW, "Hebrew" }, { HB_SCRIPT_ARABIC, "Arabic" }, { HB_SCRIPT_SYRIAC, "Syriac" }, { HB_SCRIPT_THAANA, "Thaana" }, { HB_SCRIPT_DEVANAGARI, "Devanagari" }, { HB_SCRIPT_BENGALI, "Bengali" }, { HB_SCRIPT_GURMUKHI, "Gurmukhi" }, { HB_SCRIPT_GUJARATI, "Gujarati" }, { HB_SCRIPT_ORIYA, "Oriya" }, { HB_SCRIPT_TAMIL, "Tamil" }, { HB_SCRIPT_TELUGU, "Telugu" }, { HB_SCRIPT_KANNADA, "Kannada" }, { HB_SCRIPT_MALAYALAM, "Malayalam" }, { HB_SCRIPT_SINHALA, "Sinhala" }, { HB_SCRIPT_THAI, "Thai" }, { HB_SCRIPT_LAO, "Lao" }, { HB_SCRIPT_TIBETAN, "Tibetan" }, { HB_SCRIPT_MYANMAR, "Myanmar" }, { HB_SCRIPT_KHMER, "Khmer" }, { HB_SCRIPT_ETHIOPIC, "Ethiopic" }, { HB_SCRIPT_HAN, "Han (Chinese, Japanese kanji)" }, { HB_SCRIPT_HIRAGANA, "Hiragana" }, { HB_SCRIPT_KATAKANA, "Katakana" }, { HB_SCRIPT_HANGUL, "Hangul" }, { HB_SCRIPT_BOPOMOFO, "Bopomofo" }, { HB_SCRIPT_MONGOLIAN, "Mongolian" }
    };

    if (auto found = names.find (script); found != names.end())
        return found->second;

    // hb_tag_to_string writes four characters without a terminator; the fifth, zeroed byte ends
    // the string.
    char tag[5] = {};
    hb_tag_to_string (hb_script_to_iso15924_tag (script), tag);
    return tag;
}

juce::String TextEngine::findFamilyFor (juce::juce_wchar character)
{
    // The faces are shared with layOut, so this takes the same lock.
    const std::scoped_lock hold (lock);

    if (auto* face = getFaces().findFaceFor ((char32_t) character))
        return face->getFamily();

    return {};
}

TextBlock TextEngine::layOut (const std::vector<Span>& spans, float maxWidth)
{
    const std::scoped_lock hold (lock);
    auto& textFaces = getFaces();
    auto* defaultFace = textFaces.getDefault();

    // A font of height h draws the default face at the size where its ascent and descent add up
    // to h, as the framework measures; every other face is drawn at the same em size.
    std::vector<float> ems;

    // Each span's pixel em size, so that the default face's ascent plus descent equals the span's
    // height. For example, height 24 with ascent 1900, descent 500 and 2048 units per em gives 24
    // × 2048 / 2400 = 20.48.
    for (auto& span : spans)
        ems.push_back (defaultFace != nullptr ? span.height * defaultFace->getUnitsPerEm() / (defaultFace->getAscent() + defaultFace->getDescent())
                                              : span.height);

    auto text = makeText (spans);
    // One entry per character of the whole text, used both for paragraph ends and for line breaks.
    auto breaks = LineBreaks::find (text.characters);
    auto count = (int) text.characters.size();

    // Empty text yields a block with no lines, whose height is zero.
    TextBlock block;
    float top = 0;
    // Rescaled emoji pictures per face and glyph, so repeats in this call rescale once per pixel
    // size.
    std::map<std::pair<TextFace*, hb_codepoint_t>, juce::Image> pictures;

    for (int paragraphStart = 0; paragraphStart < count;)
    {
        // A paragraph ends at a line feed or the like, which is not drawn.
        auto paragraphEnd = paragraphStart;

        while (paragraphEnd < count && ! (breaks[(size_t) paragraphEnd] == Break::mandatory && LineBreaks::endsParagraph (text.characters[(size_t) paragraphEnd])))
            ++paragraphEnd;

        // The character that ended the paragraph is skipped; text ending in a line feed gets no
        // empty last line after it.
        auto next = paragraphEnd + 1;

        // A carriage return and line feed end one paragraph together.
        if (paragraphEnd > paragraphStart && text.characters[(size_t) paragraphEnd - 1] == '\r' && paragraphEnd < count
            && text.characters[(size_t) paragraphEnd] == '\n')
            --paragraphEnd;

        // Built for every paragraph, including an empty one between two line ends, which gives one
        // empty line.
        Paragraph paragraph (text, breaks, paragraphStart, paragraphEnd, textFaces, ems);

        for (auto range : paragraph.breakLines (maxWidth))
        {
            TextBlock::Line line;
            TextBlock::Drawing drawing;
            line.characters = range;

            // An empty line is as tall as the default face in its span's size.
            auto spanAt = juce::jlimit (0, count - 1, range.getStart());
            // An empty line's height comes from the span of its first character; the index is
            // clamped into the text.
            auto em = spans.empty() ? 0.0f : ems[(size_t) text.spanOf[(size_t) spanAt]];
            float ascent = 0, descent = 0;

            if (defaultFace != nullptr)
            {
                ascent = defaultFace->getAscent() * em / defaultFace->getUnitsPerEm();
                descent = defaultFace->getDescent() * em / defaultFace->getUnitsPerEm();
            }

            float x = 0, visibleWidth = 0;
            bool anyGlyph = false;

            // Pieces arrive in visual order and each run's glyphs are left to right, so x grows
            // steadily across the line.
            for (auto& piece : paragraph.arrange (range))
            {
                for (auto& glyph : piece.run->glyphs)
                {
                    // Glyphs outside this piece belong to another line or to the trailing-space
                    // piece of the same run.
                    if (glyph.cluster < piece.start || glyph.cluster >= piece.end)
                        continue;

                    // Once a glyph is drawn, the line's height comes from the faces actually used
                    // rather than the default face.
                    if (! anyGlyph)
                    {
                        ascent = descent = 0;
                        anyGlyph = true;
                    }

                    auto* face = glyph.face;
                    ascent = juce::jmax (ascent, face->getAscent() * glyph.scale);
                    descent = juce::jmax (descent, face->getDescent() * glyph.scale);

                    // Glyph 0 is the font's missing-glyph box; at most 64 such characters are
                    // recorded per block.
                    if (glyph.id == 0 && block.missing.size() < 64)
                        block.missing.addIfNotAlreadyThere ((juce::juce_wchar) text.characters[(size_t) glyph.cluster]);

                    auto gx = x + glyph.offsetX, gy = -glyph.offsetY;

                    // Each cluster is recorded once, at the x of its first glyph; following glyphs
                    // of the same cluster add nothing.
                    if (line.clusters.empty() || line.clusters.back().first != glyph.cluster)
                        line.clusters.emplace_back (glyph.cluster, x);

                    x += glyph.advance;

                    // Glyphs too far along are not drawn, but x and the cluster positions above
                    // still advance.
                    if (std::abs (gx) > maxGlyphOffset)
                        continue;

                    // Only glyphs of visible characters extend the width, so trailing and other
                    // white space do not count.
                    if (glyph.cluster < range.getEnd() && ! isWhiteSpace (text.characters[(size_t) glyph.cluster]))
                        visibleWidth = juce::jmax (visibleWidth, x);

                    // Font units are scaled to pixels, then moved to the pen position; gy is
                    // negated because HarfBuzz offsets grow upward and pixel y grows downward.
                    auto place = juce::AffineTransform::scale (glyph.scale).translated (gx, gy);
                    // A glyph with no colour data, or from a face without colour glyphs, is drawn
                    // as a plain outline in the caller's colour.
                    const auto& colour = face->hasColourGlyphs() ? face->getColourGlyph (glyph.id) : TextFace::ColourGlyph {};

                    if (colour.isEmpty())
                    {
                        drawing.outlines.addPath (face->getOutline (glyph.id), place);
                        continue;
                    }

                    for (auto& layer : colour.layers)
                    {
                        juce::Path path (layer.first);
                        path.applyTransform (place);
                        drawing.layers.push_back ({ std::move (path), layer.second });
                    }

                    if (colour.picture.isValid())
                    {
                        auto area = colour.pictureArea.transformedBy (place);
                        // The picture's size is rounded to whole pixels and kept at least one
                        // pixel each way.
                        auto size = std::make_pair (juce::jmax (1, juce::roundToInt (area.getWidth())), juce::jmax (1, juce::roundToInt (area.getHeight())));
                        auto& image = pictures[{ face, glyph.id }];

                        // The cached image is reused only when it has exactly this size; otherwise
                        // the picture is rescaled again.
                        if (! image.isValid() || image.getWidth() != size.first || image.getHeight() != size.second)
                            image = colour.picture.rescaled (size.first, size.second, juce::Graphics::highResamplingQuality);

                        drawing.pictures.push_back ({ image, area });
                    }
                }
            }

            // Lines stack with no gap: each starts at the previous line's bottom.
            line.top = top;
            line.baseline = top + ascent;
            line.bottom = line.baseline + descent;
            line.width = visibleWidth;
            top = line.bottom;
            block.lines.push_back (line);
            block.drawings.push_back (std::move (drawing));
        }

        // Skips the character that ended the paragraph; after the last paragraph this lands past
        // the end and stops the loop.
        paragraphStart = next;
    }

    return block;
}
