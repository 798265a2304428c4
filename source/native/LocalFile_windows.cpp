#include "LocalFile.h"

#include <windows.h>

// Windows folders hold no FIFOs or devices among their files: the links are resolved before the
// folder is compared, and the file is then read through the one handle it was judged by.
namespace LocalFile
{
    namespace
    {
        juce::File resolveLinks (juce::File file)
        {
            for (int i = 0; i < 40 && file.isSymbolicLink(); ++i)
                file = file.getLinkedTarget();

            return file;
        }

        juce::String describeSize (size_t maxBytes)
        {
            return "is larger than " + juce::String ((juce::int64) (maxBytes >> 20)) + " MiB";
        }

        struct Handle
        {
            HANDLE handle;

            ~Handle()
            {
                if (handle != INVALID_HANDLE_VALUE)
                    CloseHandle (handle);
            }
        };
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

        const Handle opened { CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr) };
        BY_HANDLE_FILE_INFORMATION information {};

        if (opened.handle == INVALID_HANDLE_VALUE || ! GetFileInformationByHandle (opened.handle, &information))
            return "cannot be opened";

        // A second name of a file may lie outside the folder: as on every system, not read.
        if (information.nNumberOfLinks > 1)
            return describeHardLink ((juce::int64) information.nNumberOfLinks);

        const auto size = ((juce::uint64) information.nFileSizeHigh << 32) | information.nFileSizeLow;

        if (size > (juce::uint64) maxBytes)
            return describeSize (maxBytes);

        // One byte beyond the size is asked for, so that a file grown past the cap since is still
        // refused; the memory is the file's, never the cap's.
        body.setSize ((size_t) size + 1);
        size_t filled = 0;

        for (DWORD got = 0; filled < body.getSize(); filled += got)
        {
            const auto asked = (DWORD) juce::jmin ((size_t) (1 << 20), body.getSize() - filled);

            if (! ReadFile (opened.handle, static_cast<char*> (body.getData()) + filled, asked, &got, nullptr))
            {
                body.reset();
                return "cannot be read";
            }

            if (got == 0)
                break;
        }

        body.setSize (filled);

        if (filled > maxBytes)
        {
            body.reset();
            return describeSize (maxBytes);
        }

        return {};
    }
}
