#!/usr/bin/env bash
# Builds the benchmarks (Release, build/bench) and runs them all: the image library, the host
# round trips and the start-up on X under a private Xvfb. Prints a table of medians and ratios
# against the baselines measured in the same run, also kept in build/bench/results.md.
#   scripts/bench.sh            the full run (a few minutes)
#   scripts/bench.sh --smoke    builds and runs each benchmark once on a tiny input: proves
#                               they work, measures nothing
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=0
case "${1:-}" in
    "") ;;
    --smoke) smoke=1 ;;
    *) echo "usage: scripts/bench.sh [--smoke]" >&2; exit 2 ;;
esac

scripts/deps.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j8

out=build/bench
# The Python that has Pillow, for the start-up pictures.
python=python3
python3 -c "import PIL" 2>/dev/null || python=/usr/bin/python3
rm -f "$out/image.json" "$out/host.jsonl" "$out/startup.jsonl"

if [ "$smoke" -eq 1 ]; then
    SPLASHWND_DISPLAY=headless "$out/bench/bench_image" --tiny --benchmark_format=json \
        --benchmark_out="$out/image.json" >/dev/null
    "$python" bench/host.py "$out" --count 5 --clients 2 --rounds 1 >"$out/host.jsonl"
    "$python" bench/startup.py "$out" . --runs 1 >"$out/startup.jsonl"
else
    echo "Image library..." >&2
    SPLASHWND_DISPLAY=headless "$out/bench/bench_image" --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true --benchmark_format=json \
        --benchmark_out="$out/image.json" >/dev/null
    echo "Host round trips..." >&2
    "$python" bench/host.py "$out" >"$out/host.jsonl"
    echo "Start-up on X..." >&2
    "$python" bench/startup.py "$out" . --runs 20 >"$out/startup.jsonl"
fi
"$python" bench/report.py "$out/image.json" "$out/host.jsonl" "$out/startup.jsonl" \
    | tee "$out/results.md"
