#!/bin/sh
# Installs everything the build and the tests need, from Debian's packages.
# Safe to run again: it does nothing when every package is already installed.
set -eu

PACKAGES="
    juce-modules-source
    cmake ninja-build pkg-config g++ ccache patch
    clang libclang-rt-14-dev
    libasound2-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
    libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libexpat1-dev
    fontconfig-config fonts-dejavu-core
    xvfb xauth
"

# Nothing to do, and no root needed, when every package is already installed.
# shellcheck disable=SC2086
installed="$(dpkg-query -W -f='${Status}\n' $PACKAGES 2>/dev/null | grep -c 'install ok installed' || true)"

if [ "$installed" -eq "$(echo $PACKAGES | wc -w)" ]; then
    echo "setup: every package is installed"
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "setup: needs root or sudo to install packages" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $PACKAGES
