#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Where the cell text's fonts come from: the installed fonts, as the desktop's own text stack
    finds them (fontconfig on X11 desktops, the system's fonts on Windows). The text engine asks for
    the face the framework draws its default typeface from, then, for each character that face
    lacks, for the face the desktop would fall back to. Answers may be slow (a search of the
    installed fonts): the engine keeps them. Called from one thread at a time. */
namespace FontSource
{
    /** One face of an installed font: its file's bytes, from a path or held in memory, and the
        face's index within the file (a collection holds several faces). */
    struct Face
    {
        juce::String family;    // the family's name, as the checker reports it
        juce::File file;        // the font file, where the system names one
        juce::MemoryBlock data; // the file's bytes, where the system gives them instead of a path
        unsigned int index = 0; // the face within a collection (.ttc), else 0

        bool operator== (const Face& other) const
        {
            // Empty blocks are compared by size alone: the framework would hand memcmp no data.
            return file == other.file && index == other.index && data.getSize() == other.data.getSize()
                   && (data.isEmpty() || data == other.data);
        }
    };

    /** The regular face of the named family, or nothing when no installed font has that name. */
    std::optional<Face> findFace (const juce::String& family);

    /** The face the desktop would draw this character with when the faces before it lack it, or
        nothing when no installed font has it. */
    std::optional<Face> findFallback (juce::juce_wchar character);

    /** The desktop's colour emoji face (what it draws an emoji with when the text asks for the
        emoji's picture, U+FE0F), or nothing. */
    std::optional<Face> findEmojiFace();
}
