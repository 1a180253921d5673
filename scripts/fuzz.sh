#!/usr/bin/env bash
# Builds the fuzz targets (build/fuzz, clang with libFuzzer), makes their seed corpora and runs
# each for a while.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   default: 60 seconds each, every target
# FUZZ_JOBS targets run side by side (default: half the cores, at least 1). The corpus grows
# in build/fuzz/corpus/<target> from run to run; an input that fails is written to
# build/fuzz/findings/<target>/ and the script fails. Keep such an input in
# fuzz/regressions/<target>/ once its fault is mended: the test suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bmp_read create_dib rle16_read profile host_request bmp_roundtrip)
jobs=${FUZZ_JOBS:-$(( $(nproc) / 2 ))}
[ "$jobs" -ge 1 ] || jobs=1

scripts/deps.sh build fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >/dev/null
python3 fuzz/make_seeds.py build/fuzz/seeds

run_one() {
    local target=$1
    local corpus=build/fuzz/corpus/$target findings=build/fuzz/findings/$target
    mkdir -p "$corpus" "$findings"
    local dict=()
    [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
    # A hostile header may make a reader take a few large blocks; a run past 10 s is a hang.
    if build/fuzz/fuzz/fuzz_"$target" "$corpus" build/fuzz/seeds/"$target" \
        fuzz/regressions/"$target" "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=3072 -artifact_prefix="$findings/" -print_final_stats=1 \
        >"build/fuzz/$target.log" 2>&1; then
        echo "fuzz $target: $(grep -o 'stat::number_of_executed_units: *[0-9]*' \
            "build/fuzz/$target.log" | grep -o '[0-9]*$') runs in ${seconds} s, no finding"
    else
        echo "fuzz $target: FINDING, see build/fuzz/$target.log and $findings/" >&2
        tail -40 "build/fuzz/$target.log" >&2
        return 1
    fi
}

failed=0
pids=()
for target in "${targets[@]}"; do
    run_one "$target" &
    pids+=($!)
    if [ ${#pids[@]} -ge "$jobs" ]; then
        wait "${pids[0]}" || failed=1
        pids=("${pids[@]:1}")
    fi
done
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
exit $failed
