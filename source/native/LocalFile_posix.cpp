#include "LocalFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalFile
{
    namespace
    {
        struct FreeDeleter
        {
            void operator() (char* p) const noexcept { std::free (p); }
        };

        /** The path with every link and "." or ".." resolved; empty when it does not exist. */
        std::string getRealPath (const std::string& path)
        {
            std::unique_ptr<char, FreeDeleter> real (realpath (path.c_str(), nullptr));
            return real != nullptr ? std::string (real.get()) : std::string();
        }

        const char* describeKind (mode_t mode)
        {
            if (S_ISDIR (mode)) return "a folder";
            if (S_ISFIFO (mode)) return "a FIFO";
            if (S_ISSOCK (mode)) return "a socket";
            if (S_ISCHR (mode)) return "a character device";
            if (S_ISBLK (mode)) return "a block device";
            return "not a plain file";
        }

        struct Descriptor
        {
            int fd = -1;
            ~Descriptor()
            {
                if (fd >= 0)
                    ::close (fd);
            }
        };

        juce::String describeSize (size_t bytes)
        {
            return bytes % (1024 * 1024) == 0 ? juce::String ((juce::int64) (bytes >> 20)) + " MiB"
                                              : juce::String ((juce::int64) bytes) + " bytes";
        }
    }

    juce::String readWithin (const juce::File& folder, const juce::String& relativePath, size_t maxBytes,
                             juce::MemoryBlock& body)
    {
        body.reset();

        auto realFolder = getRealPath (folder.getFullPathName().toStdString());
        auto real = getRealPath ((folder.getFullPathName() + "/" + relativePath).toStdString());

        if (realFolder.empty() || real.empty())
            return "does not exist";

        // Compared after resolving both, so that neither a link nor ".." leads out unseen.
        if (real.compare (0, realFolder.size(), realFolder) != 0 || real.size() <= realFolder.size()
            || (realFolder != "/" && real[realFolder.size()] != '/'))
            return "leads outside the catalogue's folder";

        // Looked at before it is opened: opening a device can have effects of its own.
        struct stat info
        {};

        if (::stat (real.c_str(), &info) != 0)
            return "does not exist";

        if (! S_ISREG (info.st_mode))
            return juce::String ("is not a regular file (") + describeKind (info.st_mode) + ")";

        // A file with another name may be anyone's file linked in from outside: the folder is what
        // its maker vouches for, and a hard link leaves no trace of where it leads.
        if (info.st_nlink > 1)
            return describeHardLink ((juce::int64) info.st_nlink);

        // Without waiting, and without following a link put there since: what is opened must be
        // the file just looked at.
        Descriptor file;
        file.fd = ::open (real.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);

        struct stat opened
        {};

        if (file.fd < 0 || ::fstat (file.fd, &opened) != 0)
            return "cannot be opened";

        if (! S_ISREG (opened.st_mode) || opened.st_ino != info.st_ino || opened.st_dev != info.st_dev)
            return "changed while it was opened";

        if (opened.st_nlink > 1)
            return describeHardLink ((juce::int64) opened.st_nlink);

        if ((juce::uint64) opened.st_size > (juce::uint64) maxBytes)
            return "is larger than " + describeSize (maxBytes);

        // Read to its end, however its size changes meanwhile, but never beyond the limit.
        body.setSize ((size_t) opened.st_size);
        size_t size = 0;

        for (;;)
        {
            if (size == body.getSize())
            {
                if (size > maxBytes)
                {
                    body.reset();
                    return "is larger than " + describeSize (maxBytes);
                }

                body.setSize (juce::jmin (maxBytes + 1, size + 65536));
            }

            auto numRead = ::read (file.fd, static_cast<char*> (body.getData()) + size, body.getSize() - size);

            if (numRead < 0 && errno == EINTR)
                continue;

            if (numRead < 0)
            {
                body.reset();
                return "cannot be read";
            }

            if (numRead == 0)
                break;

            size += (size_t) numRead;
        }

        body.setSize (size);
        return {};
    }
}
