#!/usr/bin/env bash
# The hardening checks, each timed, after the default test command's (scripts/test.sh):
#  1. AddressSanitizer + UndefinedBehaviorSanitizer + LeakSanitizer build (program, tests and
#     JUCE): every unit and window test, the hostile-server table included;
#  2. ThreadSanitizer build (program, tests and JUCE): the same tests, among them the catalogue
#     worker and its hand-off with views destroyed mid-download 50 times over;
#  3. each libFuzzer target for a minute over its corpus (scripts/fuzz.sh), the differential one of
#     the catalogue's scan against the framework's JSON reader among them;
#  4. a whole run with the demo catalogue under valgrind: no leak of the program's own; and the
#     peak memory of runs with the demo catalogue and with 200 plug-ins with 1024 x 1024 pictures.
# Any sanitizer report, fuzzing find, leak or failed test fails the run.
#   scripts/test-hardening.sh [seconds per fuzz target, default 60]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
fuzzSeconds=${1:-60}
supp=$top/tests/sanitizers

source scripts/lib.sh
bash scripts/setup.sh --hardening

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$supp/ubsan.supp:halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1"

ctestIn() { (cd "$1" && shift && "$top/scripts/with-xvfb.sh" ctest --output-on-failure --timeout 900 "$@"); }

#==================================================================================================
sanitized=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_BUILD_TESTS=ON)

step "build: address + undefined" bash scripts/build.sh build/asan "${sanitized[@]}" "-DQUILLMOOR_SANITIZE=address;undefined"
step "address + undefined + leaks: unit tests" ctestIn build/asan -L "unit|slow" -j 2
step "address + undefined + leaks: window tests" ctestIn build/asan -L app

step "build: thread" bash scripts/build.sh build/tsan "${sanitized[@]}" -DQUILLMOOR_SANITIZE=thread
step "thread: unit tests" ctestIn build/tsan -L "unit|slow" -j 2
step "thread: window tests" ctestIn build/tsan -L app

step "fuzz: $fuzzSeconds s per target" bash scripts/fuzz.sh "$fuzzSeconds" catalogue json-scan picture

#==================================================================================================
# Whole runs of the Release program, from start to close.
step "build: release" bash scripts/build.sh build/test -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_BUILD_TESTS=ON

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
app=build/test/tests/quillmoor-installer-local-catalogue
runWith() { scripts/with-xvfb.sh bash tests/app/run-with-catalogue.sh "$app" build/test/send-close-message python3 \
                tests/server/catalogue_server.py "$@"; }

# valgrind ends with the program, which ends with _Exit once its worker has started: what the
# framework and the system libraries keep in their static state until then is still reachable,
# not lost. The check: no invalid memory access anywhere (valgrind's exit code), and nothing
# definitely or indirectly lost whose allocation passes through the program's own code.
valgrindRun()
{
    runWith demo valgrind --leak-check=full --show-leak-kinds=definite,indirect,possible --num-callers=40 \
        --errors-for-leak-kinds=none --error-exitcode=99 --log-file="$work/valgrind.log" || { tail -n 60 "$work/valgrind.log"; return 1; }
    grep -E "(definitely|indirectly|possibly) lost:|still reachable:|ERROR SUMMARY" "$work/valgrind.log" | sed 's/^==[0-9]*== */valgrind: /'
    python3 tests/tools/own_leaks.py "$work/valgrind.log" build/test/libquillmoor_catalogue.a build/test/libquillmoor_view.a
}
step "valgrind: demo catalogue, start to close" valgrindRun

peakRun()
{
    local folder=$1 label=$2
    runWith "$folder" /usr/bin/time -v -o "$work/time.txt" >/dev/null || return 1
    echo "peak memory, $label: $(awk '/Maximum resident/ { printf "%.0f MB", $6 / 1024 }' "$work/time.txt")"
}

make200()
{
    mkdir -p "$work/big"
    "$im" -seed 3 -size 1024x1024 plasma:red-blue "$work/big/picture.png"
    "$im" -size 1280x135 xc:'#203060' "$work/big/banner.png"
    python3 - "$work/big/catalogue.json" <<'PY'
import json, sys
plugins = [{"Name": "Plug-in %d" % i, "Description": "A plug-in with a 1024 x 1024 picture.",
            "Image URL": "picture.png?n=%d" % i} for i in range(200)]
json.dump({"Main Banners": [{"Image URL": "banner.png"}], "Footers": [{"Image URL": "banner.png"}],
           "Plugins": plugins}, open(sys.argv[1], "w"))
PY
}

peak200() { make200 && peakRun "$work/big" "200 plug-ins with 1024 x 1024 pictures"; }

step "peak memory: demo catalogue" peakRun demo "demo catalogue"
step "peak memory: 200 plug-ins, 1024 x 1024 pictures" peak200

stepTable
exit $stepStatus
