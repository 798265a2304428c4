#pragma once

#include "TextFace.h"

#include <unordered_map>

/** The faces a cell's text is drawn with: the face of the framework's default sans-serif typeface
    first, then, for each character it lacks, the face the desktop falls back to. Opens each face
    once and remembers each character's choice. */
class TextFaces
{
public:
    /** Faces for text whose first choice is the named family (the framework's default). */
    explicit TextFaces (const juce::String& defaultFamily);
    ~TextFaces();

    /** The first choice; nullptr only when no font at all is installed. */
    TextFace* getDefault() noexcept { return defaultFace; }

    /** The face that draws the character: the default when it has it, else the desktop's
        fallback, else nullptr (no installed font has it). */
    TextFace* findFaceFor (char32_t);

    /** The face of the desktop's colour emoji font, or nullptr. */
    TextFace* getEmojiFace();

    /** Every face opened so far, in the order first used. */
    const std::vector<std::unique_ptr<TextFace>>& getOpenedFaces() const noexcept { return faces; }

private:
    TextFace* open (const std::optional<FontSource::Face>&);

    std::vector<std::unique_ptr<TextFace>> faces;
    TextFace* defaultFace = nullptr;
    TextFace* emojiFace = nullptr;
    bool emojiLookedFor = false;

    /*  Each character's fallback, found once: a search of the installed fonts costs far more
        than shaping. Bounded: a catalogue may use every character there is. */
    static constexpr size_t maxKeptChoices = 1 << 16;
    std::unordered_map<char32_t, TextFace*> fallbacks;

    JUCE_DECLARE_NON_COPYABLE (TextFaces)
};
