#include "LinkLauncher.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace LinkLauncher
{
    namespace
    {
        /** In the launcher, before exec: the program's descriptors (the message queue's sockets, a
        download's live connection, open files) are not the browser's business, and few of them are
        close-on-exec. Closes every descriptor above 2 except the one given. */
        void closeInheritedDescriptors (int keep, int maxDescriptor) noexcept
        {
#ifdef SYS_close_range
            if ((keep <= 3 || syscall (SYS_close_range, 3u, (unsigned) keep - 1, 0u) == 0)
                && syscall (SYS_close_range, (unsigned) keep + 1, ~0u, 0u) == 0)
                return;
#endif

            for (int fd = 3; fd < maxDescriptor; ++fd)
                if (fd != keep)
                    close (fd);
        }
    }

    bool launch (const juce::String& address)
    {
        // The framework's own launch hands the text to a shell. Instead run xdg-open directly with the
        // address as its only argument. The launcher runs in a grandchild that init adopts, so the
        // intermediate child is reaped at once and no zombie is left behind, whatever the browser does.
        // Everything the children need is made before the fork: after it only calls that are safe in
        // the child of a threaded process remain.
        auto utf8 = address.toStdString();
        char program[] = "xdg-open";
        char* argv[] = { program, utf8.data(), nullptr };

        rlimit limit {};
        auto maxDescriptor = getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                 ? (int) juce::jmin (limit.rlim_cur, (rlim_t) 1 << 20)
                                 : 65536;

        // The grandchild reports a failed exec through this pipe; a successful exec closes its end
        // unwritten, so the parent reads end-of-file.
        int launchReport[2];

        if (pipe2 (launchReport, O_CLOEXEC) != 0)
            return false;

        auto child = fork();

        if (child < 0)
        {
            close (launchReport[0]);
            close (launchReport[1]);
            return false;
        }

        if (child == 0)
        {
            auto grandchild = fork();

            if (grandchild == 0)
            {
                closeInheritedDescriptors (launchReport[1], maxDescriptor);
                execvp (program, argv);

                auto error = errno;
                [[maybe_unused]] auto written = write (launchReport[1], &error, sizeof (error));
                _exit (127);
            }

            _exit (grandchild < 0 ? 1 : 0);
        }

        close (launchReport[1]);

        int status = 0;
        while (waitpid (child, &status, 0) < 0 && errno == EINTR) {}

        auto started = WIFEXITED (status) && WEXITSTATUS (status) == 0;

        if (started)
        {
            int error = 0;
            ssize_t numRead;
            while ((numRead = read (launchReport[0], &error, sizeof (error))) < 0 && errno == EINTR) {}
            started = numRead == 0;
        }

        close (launchReport[0]);
        return started;
    }
}
