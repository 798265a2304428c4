#include "ThreadPriority.h"

// Elsewhere the system shares the processor as it does by default (a BSD's nice value is the
// whole process's).
void ThreadPriority::lowerForCallingThread() noexcept {}
