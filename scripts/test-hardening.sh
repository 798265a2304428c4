#!/usr/bin/env bash
# The hardening checks, each timed, after the default test command's (scripts/test.sh). Each build
# compiles only what its checks run, and each check runs where it can find something:
#  1. AddressSanitizer + UndefinedBehaviorSanitizer + LeakSanitizer: the catalogue's and the view's
#     unit tests, the hostile-server table among them, and the window tests that feed the program
#     outside input (the hostile servers, a catalogue shown and the program closed mid-download);
#     the other window tests drive the same view with the demo catalogue and run unsanitized in
#     scripts/test.sh and against JUCE 8;
#  2. ThreadSanitizer where the program's threads are: the catalogue layer's tests (the catalogue's
#     run, its worker, the picture decoding) and the view's side of the worker's hand-off
#     (CatalogueWorker.*); the other view tests and the window tests, with no threads of the
#     program's beyond these, run under 1. and unsanitized;
#  3. each libFuzzer target for a minute over its corpus (scripts/fuzz.sh, which builds the fuzz
#     targets alone, with clang), the differential one of the catalogue's scan against the
#     framework's JSON reader among them; and clang's warnings, errors here, over the view and app
#     layers too, which the fuzz targets do not compile (their sources checked, not built);
#  4. a whole run with the demo catalogue under valgrind: no leak of the program's own; and the
#     peak memory of runs with the demo catalogue, with 500 plug-ins with 1024 x 1024 pictures, and
#     with the costliest pictures for memory (bodies at their cap, PNGs of text chunks).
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

# The window tests that hand the program outside input, and what they run. The checker's tests
# install the build (`cmake --install`), which takes the manual pages too.
asanWindowTests="^app\.(hostile_servers_leave_the_window_responsive|catalogue_shows_and_quitting_mid_download_exits_cleanly)\$"
asanTargets=(quillmoor_catalogue_tests quillmoor_view_tests quillmoor_man_pages quillmoor-installer-local-catalogue
             send-close-message pointer-round-trip)

step "build: address + undefined" buildTargets build/asan "${asanTargets[@]}" -- "${sanitized[@]}" "-DQUILLMOOR_SANITIZE=address;undefined"
step "address + undefined + leaks: unit tests" ctestIn build/asan -L "unit|slow" -j 2
step "address + undefined + leaks: window tests of outside input" ctestIn build/asan -L app -R "$asanWindowTests"

# The catalogue's tests and the view's side of the worker's hand-off (views destroyed mid-download
# among them); the checker's tests install the program, so the GUI module is built here anyway.
step "build: thread (catalogue layer, the view's hand-off)" buildTargets build/tsan quillmoor_catalogue_tests \
    quillmoor_view_tests quillmoor_man_pages -- "${sanitized[@]}" -DQUILLMOOR_SANITIZE=thread
step "thread: catalogue tests, the view's hand-off" ctestIn build/tsan -R '^(catalogue\.|view\.CatalogueWorker\.)' -j 2

step "fuzz: $fuzzSeconds s per target" bash scripts/fuzz.sh "$fuzzSeconds" catalogue json-scan picture

# The view's and the app's sources through clang with the fuzz build's flags and warnings, checked
# without being compiled (the framework's GUI module is not built for it): clang warns of what gcc
# does not, and the lower layers are compiled by the fuzz targets already.
clangCheck()
{
    local commands command running=0 status=0
    cmake --build build/fuzz --target quillmoor_binary_data quillmoor_icon_data >/dev/null || return 1
    commands=$(cmake --build build/fuzz -- -t commands quillmoor-installer quillmoor-installer-demo quillmoor-catalogue-check \
               | grep -E " -c $top/source/(view|app|native)/" \
               | sed -E 's/^ccache //; s/ -o [^ ]+ -c / -fsyntax-only /; s/ -MD -MT [^ ]+ -MF [^ ]+//' | sort -u)
    [ -n "$commands" ] || { echo "clang check: no view or app sources found in build/fuzz" >&2; return 1; }
    echo "clang check: $(wc -l <<<"$commands") sources"
    while IFS= read -r command; do
        bash -c "$command" &
        running=$((running + 1))
        [ "$running" -lt "$(nproc)" ] || { wait -n || status=1; running=$((running - 1)); }
    done <<<"$commands"
    for _ in $(seq 1 "$running"); do wait -n || status=1; done
    return $status
}
step "clang: the view and app layers' sources" clangCheck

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
    python3 tests/tools/own_leaks.py "$work/valgrind.log" build/test/libquillmoor_{base,layout,catalogue,view,app}.a
}
step "valgrind: demo catalogue, start to close" valgrindRun

peakRun()
{
    local folder=$1 label=$2
    runWith "$folder" /usr/bin/time -v -o "$work/time.txt" >/dev/null || return 1
    echo "peak memory, $label: $(awk '/Maximum resident/ { printf "%.0f MB", $6 / 1024 }' "$work/time.txt")"
}

make500()
{
    mkdir -p "$work/big"
    "$im" -seed 3 -size 1024x1024 plasma:red-blue "$work/big/picture.png"
    "$im" -size 1280x135 xc:'#203060' "$work/big/banner.png"
    python3 - "$work/big/catalogue.json" <<'PY'
import json, sys
plugins = [{"Name": "Plug-in %d" % i, "Description": "A plug-in with a 1024 x 1024 picture.",
            "Image URL": "picture.png?n=%d" % i} for i in range(500)]
json.dump({"Main Banners": [{"Image URL": "banner.png"}], "Footers": [{"Image URL": "banner.png"}],
           "Plugins": plugins}, open(sys.argv[1], "w"))
PY
}

peak500() { make500 && peakRun "$work/big" "500 plug-ins with 1024 x 1024 pictures"; }

# The costliest pictures for memory: the largest PNGs with alpha, each body padded after its end to
# the 256 MiB a body may have, between PNGs of one pixel whose 1,000 text chunks would each inflate
# to 7.9 MB. The bodies count against the pictures' budget while they are held, so the peak is the
# budget (1 GiB) and the body on its way (256 MiB) at most, beside the program itself.
makeCostliest()
{
    mkdir -p "$work/costliest"
    python3 - "$work/costliest" <<'PY'
import json, os, struct, sys, zlib
folder = sys.argv[1]
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
def png(width, height, data, extra=b""):
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) + extra
            + chunk(b"IDAT", data) + chunk(b"IEND", b""))
compressor = zlib.compressobj(9)
row = b"\0" + bytes((0x33, 0x66, 0x99, 0xff)) * 16384
with open(os.path.join(folder, "largest.png"), "wb") as f:
    f.write(png(16384, 4096, b"".join(compressor.compress(row) for _ in range(4096)) + compressor.flush()))
    f.truncate(256 * 1024 * 1024)
text = chunk(b"zTXt", b"Comment\0\0" + zlib.compress(b"\0" * 7900000, 9))
with open(os.path.join(folder, "text.png"), "wb") as f:
    f.write(png(1, 1, zlib.compress(b"\0\x33\x66\x99\xff"), text * 1000))
with open(os.path.join(folder, "banner.png"), "wb") as f:
    f.write(png(1, 1, zlib.compress(b"\0\x33\x66\x99\xff")))
plugins = [{"Name": "Plug-in %d" % i, "Image URL": ("largest.png?n=%d" if i % 3 < 2 else "text.png?n=%d") % i} for i in range(14)]
json.dump({"Main Banners": [{"Image URL": "banner.png"}], "Footers": [], "Plugins": plugins},
          open(os.path.join(folder, "catalogue.json"), "w"))
PY
}

peakCostliest() { makeCostliest && peakRun "$work/costliest" "the costliest pictures for memory (bodies at the cap, text chunks)"; }

step "peak memory: demo catalogue" peakRun demo "demo catalogue"
step "peak memory: 500 plug-ins, 1024 x 1024 pictures" peak500
step "peak memory: the costliest pictures" peakCostliest

stepTable
exit $stepStatus
