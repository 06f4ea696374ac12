#!/usr/bin/env bash
# Builds the program and runs every test headless: once in a normal build and once with
# AddressSanitizer and UndefinedBehaviorSanitizer; then a short run of each fuzz target.
# Warnings are errors; a file that is not clang-formatted fails the run. Installs what it
# needs first (Debian 12).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

echo "== formatting"
mapfile -t sources < <(find main.cpp engine matching shell tests tools fuzz bench testmodel questionfile banks classreport classview lab editor net lesson pupilnet -name '*.cpp' -o -name '*.h')
clang-format --dry-run --Werror "${sources[@]}"

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== normal build"
cmake -S . -B build/ci -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON
cmake --build build/ci -j "$jobs"
ctest --test-dir build/ci --output-on-failure --timeout 300

echo "== sanitizer build"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DWARNINGS_AS_ERRORS=ON -DSANITIZE=ON
cmake --build build/asan -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
asan_log=$(mktemp)
if ! ctest --test-dir build/asan --output-on-failure --timeout 600 2>&1 | tee "$asan_log"; then
    # The leak checker stops every thread of a process at its exit to look for leaks; now and
    # then its own tracer crashes there ("Tracer caught signal 11"), after every test of the
    # program has passed (seen in the GUI test, whose process runs the media framework's
    # threads, about one run in ten). A run that failed so is repeated once for the tests that
    # failed; any other failure stands, and a test that fails again fails the run.
    if ! grep -q 'LeakSanitizer has encountered a fatal error' "$asan_log"; then
        exit 1
    fi
    echo "== the leak checker itself failed; the failed tests once more"
    ctest --test-dir build/asan --output-on-failure --timeout 600 --rerun-failed
fi
rm -f "$asan_log"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
echo "== fuzzing"
# Each target from its seed corpus for a short while. New inputs and any crash go to a
# temporary directory only; the seeds in the repository stay as they are.
cmake -S fuzz -B build/fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/fuzz -j "$jobs"
repo=$PWD
fuzz_tmp=$(mktemp -d)
for target in oneline cp1251 driver gift moodle frames; do
    mkdir -p "$fuzz_tmp/$target"
    if ! (cd "$fuzz_tmp" && "$repo/build/fuzz/fuzz_$target" -max_total_time="${FUZZ_SECONDS:-20}" \
            -artifact_prefix="$fuzz_tmp/" -print_final_stats=1 \
            "$fuzz_tmp/$target" "$repo/fuzz/corpus/$target" > "$fuzz_tmp/$target.log" 2>&1); then
        tail -n 40 "$fuzz_tmp/$target.log"
        echo "fuzz_$target found a failure; the input is in $fuzz_tmp"
        exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units)' "$fuzz_tmp/$target.log"
done
rm -rf "$fuzz_tmp"
echo "== all tests passed"
