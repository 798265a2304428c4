/*
 * Appends status lines to a file named by the environment, but only in local-run builds; in other
 * builds both calls do nothing.
 */
#include "RunStatus.h"

#include <juce_core/juce_core.h>

namespace RunStatus
{
#if QUILLMOOR_LOCAL_RUN
    namespace
    {
        void report (const char* line)
        {
            auto path = juce::SystemStats::getEnvironmentVariable ("QUILLMOOR_STATUS_FILE", {});

            // A relative or empty path writes nothing.
            if (juce::File::isAbsolutePath (path))
                juce::File (path).appendText (juce::String (line) + "\n", false, false, "\n");
        }
    }

    void catalogueShown() { report ("shown"); }
    void catalogueFailed() { report ("failed"); }
#else
    void catalogueShown()
    {}
    void catalogueFailed() {}
#endif
}
