#pragma once

/** A thread's share of the processor against the program's other threads. One file per platform
    (native/ThreadPriority_*.cpp), chosen by the build. */
namespace ThreadPriority
{
    /** Lets the calling thread yield to the program's other threads (on a machine with few cores,
        the window's first frame comes before the pictures' decoding). Failure leaves it as it was. */
    void lowerForCallingThread() noexcept;
}
