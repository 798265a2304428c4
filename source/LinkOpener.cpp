#include "LinkOpener.h"

#if JUCE_LINUX || JUCE_BSD
 #include <sys/types.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace LinkOpener
{

bool isOpenableAddress (const juce::String& addressText)
{
    for (auto scheme : { "http://", "https://" })
    {
        if (addressText.startsWithIgnoreCase (scheme))
        {
            auto rest = addressText.substring ((int) std::strlen (scheme));
            auto host = rest.upToFirstOccurrenceOf ("/", false, false)
                            .upToFirstOccurrenceOf ("?", false, false)
                            .upToFirstOccurrenceOf ("#", false, false);

            if (host.isEmpty())
                return false;

            // Control characters have no place in an address a browser is asked to open.
            for (auto p = addressText.getCharPointer(); ! p.isEmpty(); ++p)
                if (*p < 0x20 || *p == 0x7f)
                    return false;

            return true;
        }
    }

    return false;
}

bool openInDefaultBrowser (const juce::URL& address)
{
    // The text exactly as the catalogue gave it.
    auto text = address.toString (true);

    if (! isOpenableAddress (text))
        return false;

   #if JUCE_LINUX || JUCE_BSD
    // The framework's own launch hands the text to a shell. Instead run xdg-open directly with the
    // address as its only argument. The launcher runs in a grandchild that init adopts, so the
    // intermediate child is reaped at once and no zombie is left behind, whatever the browser does.
    auto utf8 = text.toStdString();

    auto child = fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        if (fork() == 0)
        {
            char program[] = "xdg-open";
            char* argv[] = { program, utf8.data(), nullptr };
            execvp (program, argv);
            _exit (127);
        }

        _exit (0);
    }

    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
   #else
    return address.launchInDefaultBrowser();
   #endif
}

}
