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

# findWindow: sets $windowId to the window of the program $appPid, and to one that stays: the
# framework replaces the first window it shows with another right away, and the window of a run
# before may still be on screen for a moment after its process has ended.
findWindow()
{
    windowId=$(xdotool search --onlyvisible --pid "$appPid" --name '^Quillmoor Installer$' 2>/dev/null | tail -n 1)
    [ -n "$windowId" ] && sleep 0.3 \
        && xdotool search --onlyvisible --pid "$appPid" --name '^Quillmoor Installer$' 2>/dev/null | grep -qx "$windowId"
}
