#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each (catalogue, json-scan, picture) for the given
# number of seconds, seeded from the corpora in tests/corpora and the project's own fixtures (the test pictures are generated into
# build/fuzz/fixtures first). Crashing or slow inputs are saved under build/fuzz/artifacts/<target>/;
# the run fails if any target finds one.
#   scripts/fuzz.sh [seconds per target, default 60] [target...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-60}; shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(catalogue json-scan picture)

source scripts/lib.sh
bash scripts/setup.sh --fuzz
# The fuzz targets alone, which link the catalogue layer and not the GUI. Quiet when it builds; the
# compiler's words when it does not.
mkdir -p build/fuzz
buildTargets build/fuzz catalogue-fuzzer json-scan-fuzzer picture-fuzzer -- \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUILLMOOR_FUZZ=ON -DQUILLMOOR_BUILD_TESTS=OFF >build/fuzz/build.log 2>&1 || { grep -v '^\[' build/fuzz/build.log | tail -n 60; exit 1; }

# The test pictures are made at build time by the tests' build; this build has no tests.
if [ ! -f build/fuzz/fixtures/fixtures.stamp ] || [ tests/fixtures/make-fixtures.sh -nt build/fuzz/fixtures/fixtures.stamp ]; then
    bash tests/fixtures/make-fixtures.sh build/fuzz/fixtures >/dev/null
fi

export UBSAN_OPTIONS="suppressions=$top/tests/sanitizers/ubsan.supp:print_stacktrace=1:halt_on_error=1"

status=0
for target in "${targets[@]}"; do
    corpus=build/fuzz/corpus/$target artifacts=build/fuzz/artifacts/$target
    mkdir -p "$corpus" "$artifacts"

    case $target in
        catalogue|json-scan) seeds=(tests/corpora/json-test-suite/test_parsing demo tests/fixtures/catalogues) ;;
        picture)   seeds=(tests/corpora/pngsuite/png demo/pictures resources build/fuzz/fixtures) ;;
        *) echo "unknown fuzz target $target" >&2; exit 2 ;;
    esac

    for seed in "${seeds[@]}"; do
        [ -d "$seed" ] || { echo "fuzz: the seed folder $seed is missing" >&2; exit 2; }
        # Not the big test pictures: each input would cost the fuzzer a large decode.
        find "$seed" -maxdepth 1 -type f ! -name '*.sh' ! -name '*.md' ! -name '*.stamp' ! -name 'big-*' -exec cp -n {} "$corpus/" \;
    done

    echo "== $target: $seconds s over $(ls "$corpus" | wc -l) inputs"
    if ! build/fuzz/fuzz/$target-fuzzer "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$artifacts/" 2>build/fuzz/$target.log; then
        status=1
        tail -n 40 build/fuzz/$target.log
    fi
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' build/fuzz/$target.log || true
done

exit $status
