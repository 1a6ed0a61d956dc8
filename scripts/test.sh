#!/bin/sh
# Builds the project and runs its tests.
#   scripts/test.sh             ordinary build in build/release
#   scripts/test.sh --sanitize  AddressSanitizer and UndefinedBehaviorSanitizer build in build/sanitize
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
if [ "$1" = "--sanitize" ]; then
    DIR=build/sanitize
    FLAGS="-DCMAKE_BUILD_TYPE=Debug -DPALANDRY_SANITIZE=ON -DPALANDRY_BENCHMARKS=OFF"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions=$(pwd)/scripts/lsan.supp
else
    DIR=build/release
    FLAGS="-DCMAKE_BUILD_TYPE=RelWithDebInfo"
fi
cmake -S . -B "$DIR" -G Ninja $FLAGS
cmake --build "$DIR"
ctest --test-dir "$DIR" --output-on-failure -j "$(nproc)"
