/*
 * On Windows, only the calling thread is lowered, one step below normal.
 */
#include "ThreadPriority.h"

#include <windows.h>

void ThreadPriority::lowerForCallingThread() noexcept
{
    // GetCurrentThread's pseudo-handle needs no closing.
    SetThreadPriority (GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}
