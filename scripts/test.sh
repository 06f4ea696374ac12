#!/usr/bin/env bash
# Builds the program and runs every test headless: once in a normal build and once with
# AddressSanitizer and UndefinedBehaviorSanitizer. Warnings are errors; a file that is not
# clang-formatted fails the run. Installs what it needs first (Debian 12).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

echo "== formatting"
mapfile -t sources < <(find main.cpp engine matching shell tests tools -name '*.cpp' -o -name '*.h')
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
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build/asan --output-on-failure --timeout 600
echo "== all tests passed"
