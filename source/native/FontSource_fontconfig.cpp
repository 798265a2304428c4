/*
 * Finds font faces through fontconfig: a named family, the first face in the sans-serif fallback
 * order that has a character, and the face the "emoji" name resolves to. Each request asks for the
 * regular, upright style and goes through fontconfig's configuration and default substitutions
 * before matching. Every answer is described by its file path, family and face index, and matches
 * without an absolute file path are rejected.
 */
#include "FontSource.h"

#include <fontconfig/fontconfig.h>

// Fonts as the desktop's own text stack finds them: fontconfig's match and fallback order.
namespace
{
    struct PatternDeleter
    {
        void operator() (FcPattern* pattern) const noexcept { FcPatternDestroy (pattern); }
        void operator() (FcFontSet* set) const noexcept { FcFontSetDestroy (set); }
    };

    using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

    juce::String getString (FcPattern* pattern, const char* key)
    {
        FcChar8* value = nullptr;

        if (FcPatternGetString (pattern, key, 0, &value) == FcResultMatch && value != nullptr)
            return juce::String::fromUTF8 (reinterpret_cast<const char*> (value));

        return {};
    }

    std::optional<FontSource::Face> describe (FcPattern* font)
    {
        auto path = getString (font, FC_FILE);

        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            return std::nullopt;

        int index = 0;
        FcPatternGetInteger (font, FC_INDEX, 0, &index);
        // Only the low 16 bits of FC_INDEX are kept as the face's index in its file.
        return FontSource::Face { getString (font, FC_FAMILY), juce::File (path), {}, (unsigned int) juce::jmax (0, index & 0xffff) };
    }

    Pattern makeRequest (const char* family)
    {
        Pattern pattern (FcPatternCreate());
        FcPatternAddString (pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*> (family));
        FcPatternAddInteger (pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
        FcPatternAddInteger (pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
        // FcFontMatch and FcFontSort expect both substitution steps to have run, configuration
        // first and defaults second.
        FcConfigSubstitute (nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute (pattern.get());
        return pattern;
    }

    std::optional<FontSource::Face> match (const char* family)
    {
        auto request = makeRequest (family);
        FcResult result = FcResultNoMatch;
        Pattern font (FcFontMatch (nullptr, request.get(), &result));

        if (font == nullptr)
            return std::nullopt;

        return describe (font.get());
    }

    /** The sans-serif fallback order, sorted once as the desktop sorts it. */
    FcFontSet* getFallbackOrder()
    {
        static std::unique_ptr<FcFontSet, PatternDeleter> order = [] {
            auto request = makeRequest ("sans-serif");
            FcResult result = FcResultNoMatch;
            // Trimming drops fonts that add no characters to those before them. The sort happens
            // once per process, and if it fails order stays null and findFallback finds nothing.
            return std::unique_ptr<FcFontSet, PatternDeleter> (FcFontSort (nullptr, request.get(), FcTrue, nullptr, &result));
        }();

        return order.get();
    }
}

std::optional<FontSource::Face> FontSource::findFace (const juce::String& family)
{
    auto face = match (family.toRawUTF8());

    // fontconfig always answers with some font: only the family asked for will do.
    if (! face.has_value() || ! face->family.equalsIgnoreCase (family))
        return std::nullopt;

    return face;
}

std::optional<FontSource::Face> FontSource::findFallback (juce::juce_wchar character)
{
    auto* order = getFallbackOrder();

    if (order == nullptr)
        return std::nullopt;

    for (int i = 0; i < order->nfont; ++i)
    {
        FcCharSet* characters = nullptr;

        // Fonts are tried in the sorted order and the first one covering the character wins; a
        // font without a character set is skipped.
        if (FcPatternGetCharSet (order->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch
            && FcCharSetHasChar (characters, (FcChar32) character))
            return describe (order->fonts[i]);
    }

    return std::nullopt;
}

std::optional<FontSource::Face> FontSource::findEmojiFace()
{
    auto face = match ("emoji");

    // The generic name resolves to a colour font where one is installed; otherwise to any font.
    if (face.has_value() && face->family.containsIgnoreCase ("emoji"))
        return face;

    return std::nullopt;
}
