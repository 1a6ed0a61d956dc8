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
    # The sanitizer runtime of this compiler misreads some blocks of
    # thread-local storage as an old glibc's, and LeakSanitizer's tracer then
    # crashes at exit after a test has passed; not intercepting
    # __tls_get_addr avoids it.
    # Freed memory waits in quarantine for the next 64 MB of frees rather
    # than the default 256 MB: a use after free is caught as before unless
    # 64 MB were freed in between. The software renderer frees and takes
    # memory on every draw, and with the larger quarantine each allocation
    # lands on fresh pages, whose faults took a fifth of a game-screen test.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0:quarantine_size_mb=64
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions=$(pwd)/scripts/lsan.supp
else
    DIR=build/release
    FLAGS="-DCMAKE_BUILD_TYPE=RelWithDebInfo"
fi
cmake -S . -B "$DIR" -G Ninja $FLAGS
cmake --build "$DIR"
ctest --test-dir "$DIR" --output-on-failure -j "$(nproc)"
