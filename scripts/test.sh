#!/usr/bin/env bash
# Builds everything and runs all tests: the POSIX build with sanitizers and its unit and
# process-level tests, then the Windows cross-build and its tests under Wine, then the release
# packages and their tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test windows
jobs=$(nproc)

cmake --preset test
cmake --build --preset test -j"$jobs"
ctest --preset test -j"$jobs"

scripts/wine-test.sh
echo "Windows build:" $(find build/windows -name "*.exe" -not -path "*/CMakeFiles/*" -printf "%P ")

# The release packages, and what a product developer and a user do with them.
scripts/package.sh
SPLASHWND_PACKAGE_BUILD=build/package SPLASHWND_PACKAGE_WINDOWS_BUILD=build/package-windows \
    PYTHONDONTWRITEBYTECODE=1 python3 -m unittest discover -v -s tests/package -t tests/package
