#!/usr/bin/env bash
# Builds everything and runs all tests: the POSIX build with sanitizers and its unit and
# process-level tests, then the Windows cross-build and its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test windows
jobs=$(nproc)

cmake --preset test
cmake --build --preset test -j"$jobs"
ctest --preset test -j"$jobs"

scripts/wine-test.sh
echo "Windows build:" $(find build/windows -name "*.exe" -not -path "*/CMakeFiles/*" -printf "%P ")
