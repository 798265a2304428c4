#!/usr/bin/env bash
# A window test of the Windows program under Wine, in a Wine prefix of its own, on the display it
# is run on (scripts/with-xvfb.sh, with openbox):
#   window-test.sh <scenario> <program.exe> <python> <server script> <demo folder>
#   window-test.sh script-cells <program.exe> <python> <server script> <test pictures folder>
# runs storefront_test.py <scenario> (or, for script-cells, the Linux test that reads each script's
# cell back from the window, tests/app/script_cells_test.py) with the program started by `wine`. When the program met Wine's
# start-up race instead of opening its window, the scenario runs once more (see wine.sh).
# The fits scenario takes the display scale from QUILLMOOR_WINE_LOGPIXELS and reads the window's
# geometry with the window-probe.exe QUILLMOOR_WINDOW_PROBE names.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scenario=$1 exe=$2 python=$3 server=$4 demo=$5
source "$here/wine.sh"

work=$(mktemp -d)
trap 'endWine; rm -rf "$work"' EXIT
useOwnWinePrefix "$work"

# The resize test drags the window's frame: Wine draws it itself there, so that the drag is Windows'
# own sizing (with the window manager's frame, Wine takes the size the window manager gives).
if [ "$scenario" = resize ]; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wineserver --wait
fi

# The fits test: the display scale Windows' settings give (LogPixels, 96 at 100 %), a task bar of
# QUILLMOOR_TASK_BAR pixels (none unless told) that the work area leaves out, and the frame and
# title bar drawn by Wine as Windows draws them, the window manager still placing the window (with
# the window manager's own frame, Wine puts that frame where Windows' client area begins: the window
# shows a title bar's height lower than Windows has it, whatever the program does).
if [ "$scenario" = fits ]; then
    if [ -n "${QUILLMOOR_TASK_BAR:-}" ]; then
        "$python" "$here/task-bar.py" "$QUILLMOOR_TASK_BAR" >"$work/task-bar" &
        taskBar=$!
        trap 'kill "$taskBar" 2>/dev/null || true; endWine; rm -rf "$work"' EXIT
        for _ in $(seq 1 300); do
            grep -q ready "$work/task-bar" && break
            kill -0 "$taskBar" 2>/dev/null || { echo "window-test: the task bar did not start" >&2; exit 1; }
            sleep 0.05
        done
        grep -q ready "$work/task-bar" || { echo "window-test: the work area never left the task bar out" >&2; exit 1; }
    fi
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "${QUILLMOOR_WINE_LOGPIXELS:-96}" /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    wineserver --wait
fi

# The program under Wine, as the test starts it: the process stays the one the test started.
cat >"$work/app" <<SCRIPT
#!/bin/sh
exec wine "$exe" 2>>"$work/app.err"
SCRIPT
chmod +x "$work/app"

attempt()
{
    : >"$work/app.err"
    if [ "$scenario" = script-cells ]; then
        "$python" "$here/../app/script_cells_test.py" "$work/app" "$here/send-close-message.py" "$server" "$demo"
    else
        "$python" "$here/storefront_test.py" "$scenario" "$work/app" "$here/send-close-message.py" "$server" "$demo"
    fi
}

code=0
attempt || code=$?
if [ "$code" -ne 0 ] && wasStartupRace "$work/app.err"; then
    cat "$work/app.err" >&2
    noteStartupRace "window test $scenario"
    code=0
    attempt || code=$?
fi
echo "--- the program's standard error under Wine:" >&2
cat "$work/app.err" >&2
exit "$code"
