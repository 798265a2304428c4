# Shell helpers shared by the window tests; sourced, not run.

# waitFor <tenths of a second> <command...>: true once the command succeeds.
waitFor()
{
    local limit=$1; shift
    for _ in $(seq 1 "$limit"); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# stopServer: stops the test server started as $serverPid, if any.
stopServer()
{
    if [ -n "$serverPid" ]; then
        kill "$serverPid" 2>/dev/null || true
        wait "$serverPid" 2>/dev/null || true
        serverPid=""
    fi
}

# captureWindow <file.png>: saves what the window $windowId shows (scripts/capture-window.sh).
captureWindow()
{
    local capture
    capture="$(dirname "${BASH_SOURCE[0]}")/../../scripts/capture-window.sh"
    bash "$capture" "$windowId" "$1" 2>/dev/null && return 0
    # The window found may have been the one the framework shows first and replaces (a slow run,
    # under valgrind say, keeps it long enough to look like the one that stays): look again.
    findWindow && bash "$capture" "$windowId" "$1"
}

# findWindow: sets $windowId to the window that stays of the program $appPid (scripts/find-window.sh).
findWindow()
{
    windowId=$(bash "$(dirname "${BASH_SOURCE[0]}")/../../scripts/find-window.sh" "$appPid" 1 2>/dev/null)
}
