#pragma once

/** Keeps track of the program's detached worker threads, so that the end of the run knows whether
    the process may safely tear itself down.

    Nothing waits for a detached worker. If the process tore itself down while one is still
    downloading, the worker could run into the framework's message queue after it is deleted, into
    static objects after their destructors ran, or into the TLS library after its exit handler freed
    it. Even a worker that has finished its work is still inside its thread's exit for a moment,
    where the TLS library clears the thread's own state; nothing tells when that is over short of
    joining the thread, and the process's exit handlers clear the same library. So once a worker has
    been started, the run ends by ending the process directly, after the windows are gone and
    before any of that teardown begins.
*/
namespace DetachedWork
{
    /** Counts a worker in. Called on the thread that starts the worker, before starting it, so that
        a worker is never running uncounted. */
    void begin() noexcept;

    /** Counts a worker out: the last thing a worker does, after everything it owned is destroyed. */
    void end() noexcept;

    /** The number of workers counted in and not yet out. */
    int getNumRunning() noexcept;

    /** To be called at the end of the run, once the windows are gone and before the framework shuts
        down. If a worker was ever started, flushes the standard streams and ends the process with
        the given code, without the framework's teardown, atexit handlers or static destructors.
        Returns only if no worker was ever started. */
    void endProcessIfAnyWasStarted (int exitCode);
}
