# Shell helpers of the project's scripts and window tests. Sourced, not run; sourcing defines
# functions and a few names and runs nothing:
#   source "$top/scripts/lib.sh"

quillmoorTop=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# ImageMagick 6's convert by the name Debian gives it (plain `convert` is whichever ImageMagick the
# alternatives system picked, or none); IMAGEMAGICK_CONVERT names another.
im=${IMAGEMAGICK_CONVERT:-convert-im6.q16}

#==================================================================================================
# Timed steps. step NAME COMMAND...: runs the command as one step and times it; a failed step sets
# stepStatus to 1 and the run goes on. stepTable prints a line per step and the total time.
stepTimings=()
stepStatus=0

step()
{
    local name=$1; shift
    local started=$SECONDS result=passed
    echo "== $name"
    "$@" || { result=FAILED; stepStatus=1; }
    stepTimings+=("$name|$((SECONDS - started))|$result")
}

stepTable()
{
    local line name seconds result width=0
    for line in "${stepTimings[@]}"; do
        name=${line%%|*}
        [ ${#name} -le "$width" ] || width=${#name}
    done
    echo
    for line in "${stepTimings[@]}"; do
        IFS='|' read -r name seconds result <<<"$line"
        printf '%-*s %6d s  %s\n' "$width" "$name" "$seconds" "$result"
    done
    echo "total $SECONDS s"
}

#==================================================================================================
# buildTargets FOLDER TARGET... [-- CMAKE_OPTIONS...]: configures FOLDER (Ninja, ccache when there is one)
# and builds only the targets named and what they need, not the whole tree (a sanitized or fuzz
# build that checks part of the program does not compile the rest).
buildTargets()
{
    local folder=$1 targets=() launcher=(); shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do targets+=("$1"); shift; done
    [ $# -eq 0 ] || shift
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi

    echo "== Configuring $folder"
    mkdir -p "$folder"
    cmake -S "$quillmoorTop" -B "$folder" -G Ninja "${launcher[@]}" "$@" >"$folder/configure.log" 2>&1 \
        || { cat "$folder/configure.log" >&2; return 1; }
    echo "== Building $folder: ${targets[*]}"
    cmake --build "$folder" --parallel "$(nproc)" --target "${targets[@]}"
}

#==================================================================================================
# ensurePackages PACKAGE...: installs with apt the Debian packages not installed yet, through sudo
# unless run as root; does nothing when all are there.
ensurePackages()
{
    local package missing=() sudo=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0

    echo "Installing ${#missing[@]} packages with apt (minutes on a fresh machine): ${missing[*]}"
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

#==================================================================================================
# Waiting and processes.

# waitFor TENTHS COMMAND...: true once the command succeeds, tried every tenth of a second.
waitFor()
{
    local limit=$1; shift
    for _ in $(seq 1 "$limit"); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

processEnded() { ! kill -0 "$1" 2>/dev/null; }

# closeWindow CLOSER WINDOW PID [TENTHS, default 300]: sends the window the window manager's close
# message with CLOSER (the build's send-close-message), as its close button would, and waits for
# the process PID, a child of this shell, to end. Returns the process's exit code, or 124 (and says
# so) when it has not ended in time.
closeWindow()
{
    local closer=$1 window=$2 pid=$3 limit=${4:-300} code=0
    "$closer" "$window"
    waitFor "$limit" processEnded "$pid" || { echo "the close message did not end the program" >&2; return 124; }
    wait "$pid" || code=$?
    return "$code"
}

#==================================================================================================
# The local catalogue server (tests/server/catalogue_server.py) of the tests and the demo.
# A test given its own interpreter and script by the build sets catalogueServer=("$python" "$script").
catalogueServer=(python3 "$quillmoorTop/tests/server/catalogue_server.py")
serverPid=""

# startCatalogueServer WORK [server options...]: starts the server on a free port, logging each
# request to WORK/requests.log, and waits until it listens; exports its port in
# QUILLMOOR_CATALOGUE_PORT (the demo and test builds ask it) and sets serverPid. Stops the server
# started before, if any.
startCatalogueServer()
{
    local work=$1; shift
    stopCatalogueServer
    rm -f "$work/port" "$work/requests.log"
    "${catalogueServer[@]}" --port 0 --port-file "$work/port" --log "$work/requests.log" "$@" 2>"$work/server.err" &
    serverPid=$!
    for _ in $(seq 1 200); do
        [ -s "$work/port" ] || processEnded "$serverPid" && break
        sleep 0.05
    done
    [ -s "$work/port" ] || { cat "$work/server.err" >&2; echo "the catalogue server did not start" >&2; return 1; }
    export QUILLMOOR_CATALOGUE_PORT; QUILLMOOR_CATALOGUE_PORT=$(head -n 1 "$work/port")
}

stopCatalogueServer()
{
    [ -n "$serverPid" ] || return 0
    kill "$serverPid" 2>/dev/null || true
    wait "$serverPid" 2>/dev/null || true
    serverPid=""
}

# numRequests WORK: the requests the server started on WORK has answered so far.
numRequests() { [ -f "$1/requests.log" ] && wc -l <"$1/requests.log" || echo 0; }

#==================================================================================================
# When the catalogue is shown. The demo and test builds, when QUILLMOOR_STATUS_FILE names a file,
# append one line to it: "shown" once the catalogue (with the pictures it names, fetched or failed)
# has been handed to the view and painted, or "failed" when the catalogue could not be fetched or
# read (the reason goes to the program's standard error).

# waitForCatalogue STATUS_FILE SECONDS [PID]: true once the program has written "shown"; false,
# saying why, once it has written "failed", when the process PID ends first, or after SECONDS.
waitForCatalogue()
{
    local file=$1 seconds=$2 pid=${3:-} deadline=$((SECONDS + $2))
    while :; do
        if grep -qx shown "$file" 2>/dev/null; then return 0; fi
        if grep -qx failed "$file" 2>/dev/null; then
            echo "the program could not fetch or read the catalogue (its standard error says why)" >&2
            return 1
        fi
        if [ -n "$pid" ] && processEnded "$pid"; then echo "the program ended before it showed the catalogue" >&2; return 1; fi
        if [ "$SECONDS" -ge "$deadline" ]; then echo "the catalogue was not shown within $seconds s" >&2; return 1; fi
        sleep 0.1
    done
}

#==================================================================================================
# The program's window on the current display: these set and use appPid and windowId.
appPid="" windowId=""

# findWindow [SECONDS, default 1]: sets windowId to the window that stays of the program appPid
# (scripts/find-window.sh).
findWindow() { windowId=$(bash "$quillmoorTop/scripts/find-window.sh" "$appPid" "${1:-1}" 2>/dev/null); }

# captureWindow FILE.png: saves what the window windowId shows (scripts/capture-window.sh).
captureWindow()
{
    bash "$quillmoorTop/scripts/capture-window.sh" "$windowId" "$1" 2>/dev/null && return 0
    # The window found may have been the one the framework shows first and replaces (a slow run,
    # under valgrind say, keeps it long enough to look like the one that stays): look again.
    findWindow && bash "$quillmoorTop/scripts/capture-window.sh" "$windowId" "$1"
}

# pixel FILE.png X Y: the pixel's colour as RRGGBB.
pixel() { "$im" "$1" -format "%[hex:p{$2,$3}]" info:; }
