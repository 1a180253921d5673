#!/usr/bin/env bash
# Installs the Debian packages that the given kinds of work need, when they are missing.
#   scripts/deps.sh build       compiler, CMake, Python (resource generation), X11 libraries
#   scripts/deps.sh test        build + GoogleTest, Pillow and ImageMagick (test fixtures), Xvfb
#                               and the X tools the tests drive it with
#   scripts/deps.sh windows     MinGW-w64 cross compiler and resource compiler
#   scripts/deps.sh bench       build + Google Benchmark, stb_image (a baseline), Xvfb, XTEST
#   scripts/deps.sh package     build + what makes and checks the packages (lintian,
#                               hardening-check from devscripts)
#   scripts/deps.sh fuzz        clang with libFuzzer (the fuzz targets), LLVM's coverage tools
set -euo pipefail

x11=(libx11-dev libxext-dev libx11-xcb-dev libxcb-randr0-dev libxrandr-dev libxinerama-dev)
packages=()
for kind in "$@"; do
    case "$kind" in
        build) packages+=(g++ cmake make python3 "${x11[@]}") ;;
        test) packages+=(g++ cmake make python3 libgtest-dev python3-pil imagemagick "${x11[@]}"
                         xvfb xdotool x11-utils) ;;
        windows) packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64) ;;
        bench) packages+=(g++ cmake make python3 libbenchmark-dev libstb-dev "${x11[@]}" xvfb
                          libxtst-dev) ;;
        package) packages+=(g++ gcc cmake make python3 dpkg-dev lintian devscripts pkg-config gzip
                            unzip file "${x11[@]}") ;;
        fuzz) packages+=(clang libclang-rt-14-dev llvm) ;;
        *) echo "deps.sh: unknown kind '$kind'" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "deps.sh: need root to install: ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
