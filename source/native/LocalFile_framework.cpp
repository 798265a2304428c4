/*
 * Reads a file named relative to a folder into body, or leaves body empty and returns the reason
 * for refusing it: the file is missing, lies outside the folder once links are resolved, is not a
 * file, or exceeds maxBytes. An empty string means the read succeeded.
 */
#include "LocalFile.h"

// Where there are no FIFOs or devices among a folder's files, the framework's files do: only the
// links need resolving before the folder is compared.
namespace LocalFile
{
    namespace
    {
        juce::File resolveLinks (juce::File file)
        {
            // The 40-hop limit ends a loop of links, and what is left may still be a link.
            for (int i = 0; i < 40 && file.isSymbolicLink(); ++i)
                file = file.getLinkedTarget();

            return file;
        }
    }

    juce::String readWithin (const juce::File& folder, const juce::String& relativePath, size_t maxBytes,
                             juce::MemoryBlock& body)
    {
        body.reset();

        auto realFolder = resolveLinks (folder);
        auto file = resolveLinks (folder.getChildFile (relativePath));

        if (! file.exists())
            return "does not exist";

        if (! file.isAChildOf (realFolder))
            return "leads outside the catalogue's folder";

        if (! file.existsAsFile())
            return "is not a regular file (a folder)";

        if (file.getSize() > (juce::int64) maxBytes)
            return "is larger than " + juce::String ((juce::int64) (maxBytes >> 20)) + " MiB";

        juce::FileInputStream stream (file);

        if (! stream.openedOk())
            return "cannot be opened";

        // One byte past the cap is asked for, so a file that grew after its size was checked is
        // still refused.
        stream.readIntoMemoryBlock (body, (ssize_t) maxBytes + 1);

        if (body.getSize() > maxBytes)
        {
            body.reset();
            return "is larger than " + juce::String ((juce::int64) (maxBytes >> 20)) + " MiB";
        }

        return {};
    }
}
