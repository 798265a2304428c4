#include "DetachedWork.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace DetachedWork
{
    // Constant-initialised and trivially destructible: safe to touch from a worker even while the
    // process is running its static destructors.
    static std::atomic<int> numRunning { 0 };

    void begin() noexcept   { numRunning.fetch_add (1); }
    void end() noexcept     { numRunning.fetch_sub (1); }

    int getNumRunning() noexcept
    {
        return numRunning.load();
    }

    void endProcessIfAnyRunning (int exitCode)
    {
        if (numRunning.load() == 0)
            return;

        std::fflush (nullptr);
        std::_Exit (exitCode);
    }
}
