#!/bin/sh
# Installs the Debian packages the build and the tests need, if missing.
set -e
PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev ccache libgtest-dev libgmock-dev libbenchmark-dev
 libsdl2-dev libopenal-dev libmpg123-dev libenet-dev
 libpng-dev libjpeg-dev zlib1g-dev libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libgbm-dev xvfb xauth
 libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core fonts-wqy-microhei libassimp-dev
 libgeos-dev libsqlite3-dev sqlite3 postgresql libpq-dev libsodium-dev lld
 espeak-ng sox lame librsvg2-bin
 tesseract-ocr tesseract-ocr-eng tesseract-ocr-deu tesseract-ocr-fra tesseract-ocr-swe libtesseract-dev"
MISSING=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || MISSING="$MISSING $p"
done
if [ -n "$MISSING" ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $MISSING
fi
