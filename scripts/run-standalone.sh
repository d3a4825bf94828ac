#!/bin/sh
# Sets up this machine, builds the plug-in (VST3 and standalone), installs the VST3 where
# Linux hosts look for it, and starts the standalone application.
set -eu

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"

"$ROOT/scripts/setup.sh"

# QUORVEL_BUILD_DIR and QUORVEL_JOBS choose another build folder and fewer compile jobs.
BUILD="${QUORVEL_BUILD_DIR:-$ROOT/build/release}"
JOBS="${QUORVEL_JOBS:-$(nproc)}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_HOST_CHECK=OFF
cmake --build "$BUILD" --parallel "$JOBS" --target QuorvelMIDI_VST3 QuorvelMIDI_Standalone

ARTEFACTS="$BUILD/QuorvelMIDI_artefacts/Release"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Quorvel MIDI.vst3"
cp -R "$ARTEFACTS/VST3/Quorvel MIDI.vst3" "$HOME/.vst3/"
echo "Installed the VST3 plug-in to $HOME/.vst3/Quorvel MIDI.vst3"

# JUCE's windows need an X server (XWayland on a Wayland desktop), and its standalone
# application crashes without one, so it starts only where one answers.
APP="$ARTEFACTS/Standalone/Quorvel MIDI"
has_display()
{
    [ -n "${DISPLAY:-}" ] || return 1
    if command -v xdpyinfo >/dev/null 2>&1; then
        xdpyinfo >/dev/null 2>&1 || return 1
    fi
    return 0
}

if ! has_display; then
    echo "No display is available, so the standalone application was built but not started:"
    echo "    \"$APP\""
    echo "Start it from a desktop session, or under a virtual display with: xvfb-run -a \"$APP\""
    exit 0
fi

echo "Starting \"$APP\""
exec "$APP"
