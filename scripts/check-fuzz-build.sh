#!/bin/sh
# Checks that clang compiles every source of the fuzz build the README
# shows: configured as it shows (in build/fuzz-check), each compile command
# of the fuzz targets run with -fsyntax-only. Compiling without generating
# code costs a fraction of the instrumented build; the same sources are
# linked by the ordinary build's fuzz replays.
set -e
cd "$(dirname "$0")/.."
DIR=build/fuzz-check
CXX=clang++ cmake -S . -B "$DIR" -G Ninja -DPALANDRY_FUZZERS=ON -DPALANDRY_BENCHMARKS=OFF >/dev/null
TARGETS=$(for f in fuzz/*.cpp; do n=${f#fuzz/}; printf 'fuzz_%s ' "${n%.cpp}"; done)
# The compile commands, without the compiler cache and without the object
# and dependency files they would write.
ninja -C "$DIR" -t commands $TARGETS | grep -e ' -c ' |
    sed -e 's|^[^ ]*ccache ||' -e 's| -MD -MT [^ ]* -MF [^ ]*||' -e 's| -o [^ ]*||' > "$DIR/compile-commands.sh"
cd "$DIR"
xargs -d '\n' -n 1 -P "$(nproc)" sh -c 'eval "$1 -fsyntax-only"' sh < compile-commands.sh
echo "clang compiles the $(wc -l < compile-commands.sh) sources of the fuzz build"
