#!/usr/bin/env bash
# The first command on a machine that has only the build packages: GoogleTest, Pillow and
# ImageMagick are hidden in a private mount namespace, and from a fresh clone of this checkout
#   - scripts/run.sh 300 and scripts/run.sh build and show the splash (headless) and end 0,
#     leaving the user's "Program Settings.ini" (with a picture line) as it was;
#   - plain `cmake -S . -B build && cmake --build build` builds, saying the tests are left out.
# Needs root (for the mount namespace); run by .ci/run.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)

if [ "${1:-}" != "--inside" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "first-command.sh: needs root for its mount namespace; not run" >&2
        [ -z "${CI:-}" ] || exit 1
        exit 0
    fi
    exec unshare --mount --propagation private "$0" --inside
fi

# Inside the namespace: hide the test packages.
hide_dir() { [ -d "$1" ] && mount -t tmpfs -o ro,size=4k none "$1"; return 0; }
hide_dir /usr/include/gtest
hide_dir /usr/include/gmock
hide_dir /usr/src/googletest
for config in /usr/lib/*/cmake/GTest /usr/lib/cmake/GTest /usr/share/cmake*/GTest; do hide_dir "$config"; done
for python in python3 /usr/bin/python3; do
    pil=$("$python" -c 'import os, PIL; print(os.path.dirname(PIL.__file__))' 2>/dev/null) || continue
    hide_dir "$pil"
done
for tool in convert magick; do
    for path in $(type -a -p "$tool" 2>/dev/null); do mount --bind /dev/null "$path"; done
done
if python3 -c 'import PIL.Image' 2>/dev/null || /usr/bin/python3 -c 'import PIL.Image' 2>/dev/null ||
    [ -e /usr/include/gtest/gtest.h ] || [ -x "$(command -v convert || true)" ]; then
    echo "first-command.sh: could not hide the test packages" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$repo" "$work/clone"
cd "$work/clone"

fail() { echo "first-command.sh: $*" >&2; exit 1; }

# The user's own settings and picture beside the executable, before the first build.
mkdir -p build/default
python3 - build/default/pic.bmp <<'PY'
import struct, sys
width, height = 4, 2
rows = b"".join(bytes([0, 0, 255] * width) for _ in range(height))
header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 0, 0, 0, 0)
open(sys.argv[1], "wb").write(header + info + rows)
PY
settings="build/default/Program Settings.ini"
printf '[OEM]\r\nSplashWnd=pic.bmp\r\nSplashWndTime=200\r\n' >"$settings"
cp "$settings" "$work/settings.orig"

for args in 300 ""; do
    echo "== scripts/run.sh $args"
    # shellcheck disable=SC2086
    scripts/run.sh $args </dev/null >"$work/run.log" 2>&1 || { cat "$work/run.log"; fail "run.sh $args failed"; }
    tail -n 4 "$work/run.log"
    cmp -s "$settings" "$work/settings.orig" || fail "run.sh $args changed \"$settings\""
    [ -s build/default/splash-screen.bmp ] || fail "run.sh $args left no screenshot"
    ls -a build/default | grep -q '^\.run-settings' && fail "run.sh $args left its bookkeeping"
done

echo "== cmake -S . -B build && cmake --build build"
cmake -S . -B build >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure failed"; }
grep "Tests left out" "$work/configure.log" || fail "configure did not say the tests are left out"
cmake --build build -j"$(nproc)" >"$work/build.log" 2>&1 || { tail -n 30 "$work/build.log"; fail "build failed"; }
[ -x build/splashwnd ] || fail "plain CMake built no program"
echo "first command on a machine without the test packages: passed"
