#pragma once

/** Keeps count of the program's detached worker threads, so that the end of the run can tell
    whether one of them may still be inside the framework or the libraries it uses.

    Nothing waits for a detached worker. If the process tore itself down while one is still
    downloading, the worker could run into the framework's message queue after it is deleted, into
    static objects after their destructors ran, or into the TLS library after its exit handler
    freed it. So the run ends in one of two ways: with no worker left, normally; with a worker
    still running, by ending the process at once, before any of that teardown starts.
*/
namespace DetachedWork
{
    /** Counts a worker in. Called on the thread that starts the worker, before starting it, so that
        a worker is never running uncounted. */
    void begin() noexcept;

    /** Counts a worker out. The last thing a worker does, after everything it owned is destroyed. */
    void end() noexcept;

    /** The number of workers counted in and not yet out. */
    int getNumRunning() noexcept;

    /** To be called at the end of the run, once the windows are gone and before the framework shuts
        down. If a worker is still running, flushes the standard streams and ends the process with
        the given code without the framework's teardown, atexit handlers or static destructors.
        Returns when no worker is running; none can start after this point. */
    void endProcessIfAnyRunning (int exitCode);
}
