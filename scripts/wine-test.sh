#!/usr/bin/env bash
# Cross-builds the Windows target with its tests and runs them under Wine on a private Xvfb
# screen: the framework's unit tests and SplashWnd.exe driven by splashctl.exe.
#   scripts/wine-test.sh [BUILD_DIR]      default: build/windows (the windows preset's)
# When Wine cannot be installed the tests are skipped with the reason; under CI (CI set) that
# is a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh windows
if ! scripts/wine-env.sh --install; then
    if [ -n "${CI:-}" ]; then
        echo "wine-test.sh: Wine and Xvfb cannot be installed; CI must run the Windows tests" >&2
        exit 1
    fi
    echo "wine-test.sh: SKIPPED the Windows tests: Wine and Xvfb cannot be installed" \
        "(packages wine wine64 xvfb xauth x11-apps need root or sudo)" >&2
    exit 0
fi

build=${1:-build/windows}
# The differential tests compare with the POSIX build that scripts/test.sh makes first.
if [ -z "${SPLASHWND_POSIX_EXE:-}" ] && [ -x build/test/splashwnd ]; then
    export SPLASHWND_POSIX_EXE="$PWD/build/test/splashwnd"
fi
cmake --preset windows -B "$build"
cmake --build "$build" -j"$(nproc)"
# One Wine prefix and screen for the whole run; its tests run one at a time.
scripts/wine-env.sh ctest --test-dir "$build" --output-on-failure
