#!/usr/bin/env bash
# Builds SplashWnd and shows its splash.
#   scripts/run.sh [MS]
# With MS, SplashWndTime in "Program Settings.ini" beside the executable is set to MS for this
# run alone: every other line of the file is kept, and the file is put back as it was when the
# program ends (or removed, when there was none). Without MS the settings file is not touched.
# The exit status is the program's.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh build
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target splashwnd splashctl

dir=build/default
exe=$dir/splashwnd
ctl=$PWD/$dir/tools/splashctl/splashctl
settings="$dir/Program Settings.ini"
# What this script changed, so that it can put things back, even after a run it did not see end.
kept="$dir/.run-settings-kept"       # the user's file as it was
written="$dir/.run-settings-written" # what this script wrote in its place

# Copies are written in place (cp onto an existing file), so a settings file that is a link
# stays one and keeps its owner and mode.
put_back() {
    [ -e "$written" ] || return 0
    if cmp -s "$settings" "$written"; then
        if [ -e "$kept" ]; then cp "$kept" "$settings" && rm -f "$kept"; else rm -f "$settings"; fi
    elif [ -e "$kept" ]; then
        # Changed while the program ran: the change is the user's, so it stays.
        echo "\"$settings\" was changed during the run; as it was before, it is in $kept."
    fi
    rm -f "$written"
}
put_back
endpoints=""
trap 'put_back; [ -z "$endpoints" ] || rm -rf "$endpoints"' EXIT

if [ $# -ge 1 ]; then
    rm -f "$kept"
    if [ -e "$settings" ]; then
        cp "$settings" "$kept"
        cp "$settings" "$written"
    fi
    scripts/run-support.py set-time "$written" "$1"
    cp "$written" "$settings"
fi

if [ -z "${SPLASHWND_DISPLAY:-}" ]; then
    if [ -z "${DISPLAY:-}" ]; then
        echo "No display (DISPLAY is not set)."
        export SPLASHWND_DISPLAY=headless
    elif ! scripts/run-support.py display-opens; then
        echo "The X display $DISPLAY cannot be opened."
        export SPLASHWND_DISPLAY=headless
    fi
fi
shot=""
case "${SPLASHWND_DISPLAY:-}" in
    headless*)
        # The virtual screen is written after every paint; once the program answers its host
        # (the splash is painted by then), a copy keeps the screen with the splash on it.
        shot="$PWD/$dir/splash-screen.bmp"
        export SPLASHWND_SCREENSHOT="$PWD/$dir/screen-live.bmp"
        # A private endpoint folder: the program answers only the splashctl printed below.
        endpoints=$(mktemp -d)
        export SPLASHWND_ENDPOINT_DIR=$endpoints
        rm -f "$shot" "$SPLASHWND_SCREENSHOT"
        echo "SplashWnd runs on a virtual screen in memory (${SPLASHWND_DISPLAY})."
        printf 'To close it: SPLASHWND_ENDPOINT_DIR=%q %q close\n' "$SPLASHWND_ENDPOINT_DIR" "$ctl"
        ;;
    *)
        echo "SplashWnd shows its splash on the X display ${DISPLAY:-(none)}."
        ;;
esac

# A program started in the background ignores Ctrl-C; it is passed on as SIGTERM, which ends
# it at once and removes its endpoint.
pid=""
pass_on() { [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null || true; }
trap pass_on INT TERM HUP

start=$(date +%s%N)
"$exe" &
pid=$!
if [ -n "$shot" ] && "$ctl" wait --timeout 10000 >/dev/null; then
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
exit "$status"
