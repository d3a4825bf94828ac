#!/bin/sh
# Runs a window test with the display it is given, or under a private Xvfb server.
if [ -n "${DISPLAY:-}" ] && command -v xdpyinfo >/dev/null 2>&1 && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi
exec xvfb-run -a -n "$(( 100 + $$ % 800 ))" -s "-screen 0 1920x1200x24 -nolisten tcp" "$@"
