#!/usr/bin/env bash
# Builds the release packages:
#   build/package/packages/           splashwnd-<version>-Linux.tar.gz and splashwnd_<version>_<arch>.deb
#   build/package-windows/packages/   splashwnd-<version>-windows-x64.zip
#   scripts/package.sh [posix] [windows]     default: both
set -euo pipefail
cd "$(dirname "$0")/.."

kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(posix windows)
jobs=$(nproc)

for kind in "${kinds[@]}"; do
    case "$kind" in
        posix)
            scripts/deps.sh package
            cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DSPLASHWND_TESTS=OFF
            cmake --build build/package -j"$jobs"
            (cd build/package && cpack)
            ;;
        windows)
            scripts/deps.sh package windows
            cmake -S . -B build/package-windows -DCMAKE_BUILD_TYPE=Release -DSPLASHWND_TESTS=OFF \
                -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake"
            cmake --build build/package-windows -j"$jobs"
            (cd build/package-windows && cpack)
            ;;
        *) echo "package.sh: unknown kind '$kind' (posix, windows)" >&2; exit 2 ;;
    esac
done
ls -1 build/package*/packages/*.{tar.gz,deb,zip} 2>/dev/null || true
