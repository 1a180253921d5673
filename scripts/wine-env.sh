#!/usr/bin/env bash
# Runs a command in a throwaway Wine environment: a private prefix in a temporary folder and an
# Xvfb screen (1024x768, 24 bits or SPLASHWND_WINE_DEPTH) on a free display, both ended when
# the command ends.
#   scripts/wine-env.sh COMMAND [ARGS...]
#   scripts/wine-env.sh --install     only install what is missing (exit 3: cannot install)
# Inside, WINEPREFIX, DISPLAY, WINEDEBUG and WINEDLLOVERRIDES are set, and SPLASHWND_WINE_ENV
# marks the environment, so nested calls run their command in the outer one (one that asks
# for another screen depth gets an environment of its own).
set -euo pipefail

packages=(wine wine64 xvfb xauth x11-apps)

install_missing() {
    local missing=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "wine-env.sh: need root to install: ${missing[*]}" >&2
            return 3
        fi
        sudo="sudo"
    fi
    echo "wine-env.sh: installing ${missing[*]}" >&2
    $sudo apt-get update -qq || return 3
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null || return 3
}

if [ "${1:-}" = "--install" ]; then
    install_missing
    exit
fi
if [ $# -eq 0 ]; then
    echo "usage: wine-env.sh COMMAND [ARGS...] | --install" >&2
    exit 1
fi
depth=${SPLASHWND_WINE_DEPTH:-24}
# A nested call runs in the outer environment when that has the screen asked for.
if [ -n "${SPLASHWND_WINE_ENV:-}" ] && [ "${SPLASHWND_WINE_ENV_DEPTH:-24}" = "$depth" ]; then
    exec "$@"
fi

install_missing || exit

workdir=$(mktemp -d "${TMPDIR:-/tmp}/splashwnd-wine.XXXXXX")
xvfb_pid=""
cleanup() {
    # The prefix's own wineserver only: WINEPREFIX names it.
    if [ -d "$workdir/prefix" ]; then
        WINEPREFIX="$workdir/prefix" wineserver -k 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Xvfb picks a free display itself and writes its number once it accepts connections.
Xvfb -displayfd 3 -screen 0 "1024x768x$depth" -nolisten tcp 3>"$workdir/display" \
    >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
    [ -s "$workdir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$workdir/xvfb.log" >&2; exit 4; }
    sleep 0.05
done
[ -s "$workdir/display" ] || { echo "wine-env.sh: Xvfb did not start" >&2; exit 4; }
export DISPLAY=":$(tr -dc 0-9 <"$workdir/display")"

export WINEPREFIX="$workdir/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# One wineserver for the whole run, so each program starts quickly.
mkdir "$WINEPREFIX"
wineserver -p
wine wineboot --init >"$workdir/wineboot.log" 2>&1 ||
    { cat "$workdir/wineboot.log" >&2; exit 4; }
# Without a window manager, hiding an activated (managed) window waits 2 s for one; unmanaged
# windows hide at once, as on Windows.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
export SPLASHWND_WINE_ENV=1 SPLASHWND_WINE_ENV_DEPTH=$depth

set +e
"$@"
rc=$?
exit "$rc"
