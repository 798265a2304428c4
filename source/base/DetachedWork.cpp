#include "DetachedWork.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
 #define QUILLMOOR_LEAK_CHECKED 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
  #define QUILLMOOR_LEAK_CHECKED 1
 #endif
#endif

#ifdef QUILLMOOR_LEAK_CHECKED
 #include <sanitizer/lsan_interface.h>
#endif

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

#ifdef QUILLMOOR_LEAK_CHECKED
        // LeakSanitizer checks at exit, which _Exit skips: check here instead, while the framework's
        // objects and whatever a worker is still using are reachable. Found leaks end the run with
        // the sanitizer's exit code.
        __lsan_do_leak_check();
#endif

        std::_Exit (exitCode);
    }
}
