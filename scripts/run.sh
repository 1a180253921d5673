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
shot=""
case "${SPLASHWND_DISPLAY:-}" in
    headless*)
        # The virtual screen is written after every paint; once the program answers its host
        # (the splash is painted by then), a copy keeps the screen with the splash on it.
        shot="$PWD/build/default/splash-screen.bmp"
        export SPLASHWND_SCREENSHOT="$PWD/build/default/screen-live.bmp"
        # A private endpoint folder: the program answers only the splashctl printed below.
        export SPLASHWND_ENDPOINT_DIR
        SPLASHWND_ENDPOINT_DIR=$(mktemp -d)
        trap 'rm -rf "$SPLASHWND_ENDPOINT_DIR"' EXIT
        rm -f "$shot" "$SPLASHWND_SCREENSHOT"
        echo "No display: SplashWnd runs on a virtual screen (${SPLASHWND_DISPLAY})."
        printf 'To close it: SPLASHWND_ENDPOINT_DIR=%q %q close\n' "$SPLASHWND_ENDPOINT_DIR" \
            "$PWD/build/default/tools/splashctl/splashctl"
        ;;
esac

if [ -z "$shot" ]; then
    echo "SplashWnd shows its splash on the X display ${DISPLAY:-(none)}."
fi

# A program started in the background ignores Ctrl-C; it is passed on as SIGTERM, which ends
# it at once and removes its endpoint.
pid=""
pass_on() { [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null || true; }
trap pass_on INT TERM HUP

start=$(date +%s%N)
"$exe" &
pid=$!
if [ -n "$shot" ] && build/default/tools/splashctl/splashctl wait --timeout 10000 >/dev/null; then
    cp "$SPLASHWND_SCREENSHOT" "$shot" && echo "The screen with the splash on it: $shot"
fi
status=0
# A trapped signal interrupts wait; wait again until the program has really ended.
while :; do
    wait "$pid" && status=0 || status=$?
    kill -0 "$pid" 2>/dev/null || break
done
end=$(date +%s%N)
echo "SplashWnd ended with status $status after $(((end - start) / 1000000)) ms."
