/*
 * Picks and owns the faces that text is drawn with: a default face opened once, a per-character
 * fallback search whose results are remembered, and an emoji face looked up at most once. Each
 * distinct source opens one TextFace, which lives in faces for as long as this object, so every
 * returned pointer stays valid until then.
 */
#include "TextFaces.h"

TextFaces::TextFaces (const juce::String& defaultFamily)
{
    defaultFace = open (FontSource::findFace (defaultFamily));

    // No such family (a name the framework maps to another font): the desktop's choice for Latin.
    if (defaultFace == nullptr)
        defaultFace = open (FontSource::findFallback ('a'));
}

TextFaces::~TextFaces() = default;

// A source that fails to open is not remembered, so later calls retry it.
TextFace* TextFaces::open (const std::optional<FontSource::Face>& source)
{
    if (! source.has_value())
        return nullptr;

    for (auto& face : faces)
        if (face->getSource() == *source)
            return face.get();

    if (auto made = TextFace::open (*source))
    {
        faces.push_back (std::move (made));
        return faces.back().get();
    }

    return nullptr;
}

TextFace* TextFaces::findFaceFor (char32_t character)
{
    if (defaultFace != nullptr && defaultFace->hasCharacter (character))
        return defaultFace;

    if (auto found = fallbacks.find (character); found != fallbacks.end())
        return found->second;

    // A nullptr choice is stored too, so a character no font has is not searched for again until
    // the map is cleared.
    if (fallbacks.size() >= maxKeptChoices)
        fallbacks.clear();

    auto* face = open (FontSource::findFallback ((juce::juce_wchar) character));

    if (face != nullptr && ! face->hasCharacter (character))
        face = nullptr;

    fallbacks.emplace (character, face);
    return face;
}

TextFace* TextFaces::getEmojiFace()
{
    if (! emojiLookedFor)
    {
        emojiLookedFor = true;
        emojiFace = open (FontSource::findEmojiFace());
    }

    return emojiFace;
}
