#!/usr/bin/env bash
# Builds the release packages:
#   build/package/packages/           splashwnd-<version>-Linux.tar.gz and the .deb packages
#                                     splashwnd, libsplashwnd-host1 and libsplashwnd-host-dev
#   build/package-windows/packages/   splashwnd-<version>-windows-x64.zip
#   scripts/package.sh [posix] [windows]     default: both
set -euo pipefail
cd "$(dirname "$0")/.."

kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(posix windows)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

for kind in "${kinds[@]}"; do
    case "$kind" in
        posix)
            scripts/deps.sh package
            # Installed under /usr, as the .deb packages are (the library in the multiarch
            # folder), built with the hardening flags Debian builds its packages with, and
            # with the system's core X libraries shared, as a distribution's programs use them.
            export DEB_BUILD_MAINT_OPTIONS=hardening=+all
            cppflags=$(dpkg-buildflags --get CPPFLAGS)
            cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DSPLASHWND_TESTS=OFF \
                -DCMAKE_INSTALL_PREFIX=/usr -DSPLASHWND_STATIC_X11=OFF \
                -DCMAKE_C_FLAGS="$cppflags $(dpkg-buildflags --get CFLAGS)" \
                -DCMAKE_CXX_FLAGS="$cppflags $(dpkg-buildflags --get CXXFLAGS)" \
                -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
                -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
            cmake --build build/package -j"$jobs"
            # Only this run's packages, for those who pick them up by pattern.
            rm -rf build/package/packages
            (cd build/package && cpack)
            ;;
        windows)
            scripts/deps.sh package windows
            cmake -S . -B build/package-windows -DCMAKE_BUILD_TYPE=Release -DSPLASHWND_TESTS=OFF \
                -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake"
            cmake --build build/package-windows -j"$jobs"
            rm -rf build/package-windows/packages
            (cd build/package-windows && cpack)
            ;;
        *) echo "package.sh: unknown kind '$kind' (posix, windows)" >&2; exit 2 ;;
    esac
done
ls -1 build/package*/packages/*.{tar.gz,deb,zip} 2>/dev/null || true
