#!/bin/sh
# extract_coasts.sh: writes tools/facts/europe-shore.txt, the shorelines of
# the map's extent from GSHHG (low resolution) through GMT.
#
#     sh tools/extract_coasts.sh [output file]
#
# Needs the Debian packages gmt and gmt-gshhg-low (install them by hand; the
# map generator itself reads only the fact file and runs without GMT).
#
# The fact file holds the shorelines as GMT keeps them: pieces of line, each
# inside one of its bins, that end where the line leaves the bin or the
# map's extent. A line "region WEST EAST SOUTH NORTH" comes first; each piece
# starts with a line "> level N" (1 the shore of land and sea, 2 of a lake,
# 3 of an island in a lake) followed by its points, "longitude latitude" a
# line. Land and lakes smaller than 300 square kilometres are left out. The
# generator joins the pieces into whole shorelines and closes them along the
# extent's edges.
set -e
out=$(realpath -m "${1:-$(dirname "$0")/facts/europe-shore.txt}")
west=-25 east=50 south=29 north=72
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# GMT keeps its history in the current folder.
cd "$tmp"
{
    echo "# Shorelines of the map's extent, from GSHHG (Global Self-consistent, Hierarchical,"
    echo "# High-resolution Geography Database, low resolution; LGPL) through GMT's coast."
    echo "# Written by tools/extract_coasts.sh; read by tools/map3dgen."
    echo "region $west $east $south $north"
    gmt coast -R$west/$east/$south/$north -Dl -M -W -A300 --FORMAT_FLOAT_OUT=%.5f |
        awk '/^>/ { sub(/.*Level /, ""); print "> level " $0; next } { print $1 " " $2 }'
} > "$out"
