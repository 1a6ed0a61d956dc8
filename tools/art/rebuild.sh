#!/bin/sh
# Makes the shared pictures, pieces and figures again, in order:
#   tools/art/rebuild.sh [build folder]           into data/
#   tools/art/rebuild.sh --check [build folder]   into a scratch copy of data/,
#                                                 failing on any difference
# The build folder (default build/release) holds meshgen, artshots, panelgfx,
# frontendgfx and gfxgen.
set -e
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
CHECK=no
if [ "$1" = "--check" ]; then CHECK=yes; shift; fi
BUILD=${1:-$ROOT/build/release}
DATA=$ROOT/data
if [ $CHECK = yes ]; then
    SCRATCH=$(mktemp -d)
    trap 'rm -rf "$SCRATCH"' EXIT
    cp -r "$ROOT/data" "$SCRATCH/data"
    DATA=$SCRATCH/data
fi
"$BUILD/meshgen" "$DATA" > /dev/null
/usr/bin/python3 "$ROOT/tools/art/artgen.py" "$DATA"
"$BUILD/artshots" portraits "$DATA" > /dev/null
"$BUILD/panelgfx" "$DATA"
# The backdrops and the logo: drawn as SVG, the backdrops written out as JPEG.
DRAWN=$(mktemp -d)
/usr/bin/python3 "$ROOT/tools/art/backdrops.py" "$DATA" "$DRAWN"
"$BUILD/frontendgfx" "$DATA" "$DRAWN"
"$BUILD/gfxgen" "$DATA" "$DRAWN"
rm -rf "$DRAWN"
if [ $CHECK = yes ]; then
    if diff -r -q "$ROOT/data/gfx" "$DATA/gfx" && diff -q "$ROOT/data/interface/graphics.txt" "$DATA/interface/graphics.txt"; then
        echo "art: the committed files are what the tools make"
    else
        echo "art: the tools make files that differ from the committed ones" >&2
        exit 1
    fi
fi
