#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Data files the cell text's line breaking reads, where the platform keeps them. */
namespace TextResources
{
    /** libthai's word list (thbrk.tri), which finds the breaks between Thai words; nothing when the
        library's own installed copy is the one to use. */
    std::optional<juce::File> findThaiDictionary();
}
