#include "DetachedWork.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace DetachedWork
{
    // Constant-initialised and trivially destructible: safe to touch from a worker at any moment,
    // even while the process ends.
    static std::atomic<int> numRunning { 0 };
    static std::atomic<bool> anyStarted { false };

    void begin() noexcept
    {
        anyStarted.store (true);
        numRunning.fetch_add (1);
    }

    void end() noexcept
    {
        numRunning.fetch_sub (1);
    }

    int getNumRunning() noexcept
    {
        return numRunning.load();
    }

    void endProcessIfAnyWasStarted (int exitCode)
    {
        if (! anyStarted.load())
            return;

        std::fflush (nullptr);
        std::_Exit (exitCode);
    }
}
