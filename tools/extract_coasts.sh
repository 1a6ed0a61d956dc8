#!/bin/sh
# extract_coasts.sh: writes tools/facts/europe-land.txt, the land and water of
# the map's extent, from the GSHHG shorelines (low resolution) through GMT.
#
#     sh tools/extract_coasts.sh [output file]
#
# Needs the Debian packages gmt and gmt-gshhg-low (install them by hand; the
# map generator itself reads only the fact file and runs without GMT).
#
# The fact file is a grid of 0.1 degree cells, pixel registered, over
# longitude -25..50 and latitude 29..72: one line a row, from north to south,
# each the lengths of the alternating runs of water and land from west to
# east, starting with water (a row that starts on land starts with 0).
# Lakes count as water, islands in lakes as land.
set -e
out=$(realpath -m "${1:-$(dirname "$0")/facts/europe-land.txt}")
west=-25 east=50 south=29 north=72 step=0.1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# GMT keeps its history in the current folder.
cd "$tmp"
gmt grdlandmask -R$west/$east/$south/$north -I$step -r -Dl -N0/1/0/1/0 -G"$tmp/mask.nc"
columns=$(gmt grdinfo -C "$tmp/mask.nc" | awk '{ print $10 }')
{
    echo "# Land (1) and water (0) of the map's extent, from GSHHG (Global Self-consistent,"
    echo "# Hierarchical, High-resolution Geography Database, low resolution; LGPL) through"
    echo "# GMT's grdlandmask. Written by tools/extract_coasts.sh; read by tools/map3dgen."
    echo "# Rows from north to south; in each, run lengths of water and land from west to"
    echo "# east, starting with water."
    echo "grid $west $east $south $north $step $columns"
    gmt grd2xyz "$tmp/mask.nc" | awk -v columns="$columns" '
        {
            value = ($3 > 0.5) ? 1 : 0
            if (column == 0) { line = ""; current = 0; run = 0 }
            if (value != current) { line = line run " "; run = 0; current = value }
            run++
            column++
            if (column == columns) { print line run; column = 0 }
        }'
} > "$out"
