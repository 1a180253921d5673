#!/usr/bin/env bash
# Builds SplashWnd and shows its splash. Optional argument: the display time in ms, written
# as "SplashWndTime" into "Program Settings.ini" beside the executable (default: 500 ms).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh build
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target splashwnd splashctl

exe=build/default/splashwnd
settings="build/default/Program Settings.ini"
if [ $# -ge 1 ]; then
    printf '[OEM]\r\nSplashWndTime=%s\r\n' "$1" >"$settings"
else
    rm -f "$settings"
fi

if [ -z "${SPLASHWND_DISPLAY:-}" ] && [ -z "${DISPLAY:-}" ]; then
    export SPLASHWND_DISPLAY=headless
fi
case "${SPLASHWND_DISPLAY:-}" in
    headless*)
        export SPLASHWND_SCREENSHOT="${SPLASHWND_SCREENSHOT:-$PWD/build/default/splash-screen.bmp}"
        rm -f "$SPLASHWND_SCREENSHOT"
        echo "No display: SplashWnd runs on a virtual screen (${SPLASHWND_DISPLAY})."
        echo "The screen with the splash on it is written to $SPLASHWND_SCREENSHOT"
        ;;
esac

start=$(date +%s%N)
status=0
"$exe" || status=$?
end=$(date +%s%N)
echo "SplashWnd ended with status $status after $(((end - start) / 1000000)) ms."
