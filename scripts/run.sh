#!/bin/sh
# Installs what is missing, builds the game and starts it in data/, the
# folder it reads its files from.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release --target Palandry
cd data
exec ../build/release/Palandry
