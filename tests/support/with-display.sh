#!/bin/sh
# Runs a window test on the display it is given, or under a private Xvfb server.
# CTest runs the cases in parallel, each under a server of its own: the first display
# number tried differs per process, and -a (given before -n, which only sets where the
# search starts) moves on to the next free number when that one is taken.
if [ -n "${DISPLAY:-}" ] && command -v xdpyinfo >/dev/null 2>&1 && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi
exec xvfb-run -a -n "$(( 100 + $$ % 800 ))" -s "-screen 0 1920x1200x24 -nolisten tcp" "$@"
