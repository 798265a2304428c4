#include "TextResources.h"

// The word list ships beside the program's executable (libthai's own default place is a folder of
// the machine the library was built on).
std::optional<juce::File> TextResources::findThaiDictionary()
{
    auto dictionary = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("thbrk.tri");

    if (! dictionary.existsAsFile())
        return std::nullopt;

    return dictionary;
}
