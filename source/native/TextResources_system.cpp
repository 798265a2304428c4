#include "TextResources.h"

// Installed with libthai's data package, where the library looks by itself.
std::optional<juce::File> TextResources::findThaiDictionary()
{
    return std::nullopt;
}
