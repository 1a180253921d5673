#!/usr/bin/env bash
# Builds the fuzz targets (build/fuzz, clang with libFuzzer), makes their seed corpora and runs
# each for a while from its committed corpus.
#   scripts/fuzz.sh [SECONDS] [TARGET...]    default: 60 seconds each, every target
#   scripts/fuzz.sh --merge [TARGET...]      minimise fuzz/corpus/<target> with what was found
#   scripts/fuzz.sh --coverage [TARGET...]   line coverage of the parsers from the committed
#                                            corpus: build/fuzz-coverage/report/
# FUZZ_JOBS targets run side by side (default: half the cores, at least 1); BUILD_JOBS compile
# jobs build them (default: every core). New inputs are kept in build/fuzz/corpus/<target> from
# run to run; --merge folds them into the committed corpus, keeping only inputs that add
# coverage. An input that fails is written to
# build/fuzz/findings/<target>/ and the script fails. Keep such an input in
# fuzz/regressions/<target>/ once its fault is mended: the test suite replays it, and the
# committed corpus, too.
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(bmp_read create_dib rle16_read profile host_request bmp_roundtrip generator)
mode=run
case "${1:-}" in
--merge) mode=merge; shift ;;
--coverage) mode=coverage; shift ;;
*)
    seconds=${1:-60}
    shift || true
    ;;
esac
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
jobs=${FUZZ_JOBS:-$(( $(nproc) / 2 ))}
[ "$jobs" -ge 1 ] || jobs=1

scripts/deps.sh build fuzz

# Builds the targets of a fuzz preset; only they: the rest of the tree is not built for
# libFuzzer.
build_targets() {
    local preset=$1
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"${BUILD_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}" >/dev/null
}

# The folders of a target's inputs: the committed corpus, the seeds and the regressions.
inputs_of() {
    local target=$1 seeds=$2
    local folders=(fuzz/corpus/"$target" "$seeds/$target" fuzz/regressions/"$target")
    for folder in "${folders[@]}"; do
        [ -d "$folder" ] && echo "$folder"
    done
}

if [ "$mode" = coverage ]; then
    build_targets fuzz-coverage
    out=build/fuzz-coverage
    python3 fuzz/make_seeds.py "$out/seeds"
    rm -rf "$out/profiles" "$out/report"
    mkdir -p "$out/profiles" "$out/report"
    objects=()
    for target in "${targets[@]}"; do
        mapfile -t folders < <(inputs_of "$target" "$out/seeds")
        LLVM_PROFILE_FILE="$out/profiles/$target.profraw" "$out/fuzz/fuzz_$target" -runs=0 \
            -rss_limit_mb=2048 "${folders[@]}" >"$out/$target.log" 2>&1
        objects+=(-object "$out/fuzz/fuzz_$target")
    done
    llvm-profdata merge -sparse "$out"/profiles/*.profraw -o "$out/profiles/merged.profdata"
    # The parsers the targets are for.
    sources=(image/bmp_read.cpp image/rle16_read.cpp
        platform/posix/gdi/src/rle_decode.cpp platform/posix/gdi/src/rle_encode.cpp
        platform/posix/kernel/src/profile.cpp platform/posix/kernel/src/profile_file.cpp
        platform/posix/host/src/protocol.cpp)
    existing=()
    for source in "${sources[@]}"; do
        [ -f "$source" ] && existing+=("$PWD/$source")
    done
    llvm-cov report -instr-profile="$out/profiles/merged.profdata" "${objects[@]:1}" \
        "${existing[@]}" | tee "$out/report/summary.txt"
    llvm-cov show -format=html -output-dir="$out/report" \
        -instr-profile="$out/profiles/merged.profdata" "${objects[@]:1}" "${existing[@]}"
    echo "coverage report: $out/report/index.html"
    exit 0
fi

build_targets fuzz
python3 fuzz/make_seeds.py build/fuzz/seeds

if [ "$mode" = merge ]; then
    for target in "${targets[@]}"; do
        mapfile -t folders < <(inputs_of "$target" build/fuzz/seeds)
        # A copy of what the runs found: a run still going replaces its inputs as it goes.
        found=$(mktemp -d build/fuzz/found-"$target".XXXXXX)
        [ -d build/fuzz/corpus/"$target" ] && cp -r build/fuzz/corpus/"$target"/. "$found"
        merged=$(mktemp -d build/fuzz/merge-"$target".XXXXXX)
        build/fuzz/fuzz/fuzz_"$target" -merge=1 -rss_limit_mb=2048 -timeout=60 "$merged" \
            "${folders[@]}" "$found" >"build/fuzz/$target.merge.log" 2>&1
        rm -rf "$found"
        # The generator's largest pictures take seconds each: the test suite replays the
        # committed corpus, so it keeps only the inputs that take under a second.
        if [ "$target" = generator ]; then
            for input in "$merged"/*; do
                timeout 1 build/fuzz/fuzz/fuzz_generator -runs=1 "$input" >/dev/null 2>&1 ||
                    rm -f "$input"
            done
        fi
        rm -rf fuzz/corpus/"$target"
        mkdir -p fuzz/corpus
        mv "$merged" fuzz/corpus/"$target"
        chmod 755 fuzz/corpus/"$target"
        echo "corpus $target: $(find fuzz/corpus/"$target" -type f | wc -l) inputs," \
            "$(cat fuzz/corpus/"$target"/* | wc -c) bytes"
    done
    exit 0
fi

run_one() {
    local target=$1
    local corpus=build/fuzz/corpus/$target findings=build/fuzz/findings/$target
    mkdir -p "$corpus" "$findings"
    local folders dict=() extra=()
    mapfile -t folders < <(inputs_of "$target" build/fuzz/seeds)
    [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
    # An input takes well under a second; one past 30 s (wall clock, on a machine that may be
    # shared) is a hang.
    # The generator's pictures of up to 24 MB take seconds under the sanitizers: it may take
    # longer, and spends its time on the quicker inputs.
    [ "$target" = generator ] && extra=(-timeout=60 -entropic_scale_per_exec_time=1)
    if build/fuzz/fuzz/fuzz_"$target" "$corpus" "${folders[@]}" "${dict[@]}" \
        -max_total_time="$seconds" -timeout=30 "${extra[@]}" -rss_limit_mb=2048 \
        -artifact_prefix="$findings/" -print_final_stats=1 \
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
