#pragma once

#include <juce_core/juce_core.h>

/** Reads the files of a catalogue on this machine for the checker, which takes a folder from
    whoever hands it over: only regular files, only within the catalogue's folder once every link
    is resolved, never waiting on what opens slowly (a FIFO, a device), and never more than the
    bytes the same file may have over HTTP. One file per platform in source/native.
*/
namespace LocalFile
{
    /** Reads the file at relativePath within folder into body (emptied first). Returns an empty
        text when it was read, else why not, in words for the checker's findings that follow "no such file",
        "outside the catalogue's folder", "not a regular file (a FIFO)", "larger than 4 MiB".
        Blocks only while a regular file is read. */
    juce::String readWithin (const juce::File& folder, const juce::String& relativePath, size_t maxBytes,
                             juce::MemoryBlock& body);

    /** Why a file with more than one name is not read: its other names may lie anywhere on the
        same disk, outside the folder, and a hard link leaves no trace of where they are. */
    inline juce::String describeHardLink (juce::int64 names)
    {
        return "is a hard link (a file with " + juce::String (names) + " names, which may lie outside the catalogue's folder)";
    }
}
