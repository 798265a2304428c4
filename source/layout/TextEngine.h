#pragma once

#include "TextBlock.h"

#include <mutex>

class TextFaces;

/** Lays out text in any script for the grid's cells: the framework's default typeface first and
    the desktop's fallback fonts for what it lacks, shaped (joining, conjuncts, marks, ligatures),
    in the reading order of the Unicode bidirectional algorithm, broken into lines by the Unicode
    line-breaking rules (Thai by a dictionary) and, for a word longer than the line, inside the
    word. Lines are left-justified. One engine serves the whole program (the grid and the
    checker); it may be called from any thread, one call at a time. */
class TextEngine
{
public:
    /** A piece of the text in its font size: the name, then the description. */
    struct Span
    {
        juce::String text;
        float height; // the font's height in pixels, ascent plus descent of the default typeface
    };

    /** The spans laid out one after the other, in lines at most maxWidth wide. */
    TextBlock layOut (const std::vector<Span>& spans, float maxWidth);

    /** The family whose face draws the character, or empty when no installed font has it. */
    juce::String findFamilyFor (juce::juce_wchar);

    /** The name of the character's script, in English ("Thai", "Arabic"), or its ISO 15924 code;
        empty for characters shared by all scripts (digits, punctuation, spaces). */
    static juce::String getScriptName (juce::juce_wchar);

    static TextEngine& getInstance();

    TextEngine();
    ~TextEngine();

private:
    TextFaces& getFaces();

    std::mutex lock;
    std::unique_ptr<TextFaces> faces;

    JUCE_DECLARE_NON_COPYABLE (TextEngine)
};
