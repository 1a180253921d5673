#!/usr/bin/env bash
# Builds the fuzz targets (build/fuzz, clang with libFuzzer), makes their seed corpora and runs
# each for a while from its committed corpus.
#   scripts/fuzz.sh [SECONDS] [TARGET...]    default: 60 seconds each, every target
#   scripts/fuzz.sh --merge [TARGET...]      minimise fuzz/corpus/<target> with what was found
#   scripts/fuzz.sh --coverage [TARGET...]   line coverage of the parsers from the committed
#                                            corpus: build/fuzz-coverage/report/
#   scripts/fuzz.sh --campaign SECONDS [TARGET...]
#                                            every target at once, each pinned to a core of its
#                                            own and niced, for SECONDS; the figures go to
#                                            build/fuzz/campaign/summary.txt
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
--campaign)
    mode=campaign
    seconds=${2:?"--campaign needs a number of seconds"}
    shift 2
    ;;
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
    sources=(image/src/bmp_read.cpp image/src/rle16_read.cpp
        platform/posix/gdi/src/rle_decode.cpp platform/posix/gdi/src/rle_encode.cpp
        platform/posix/kernel/src/profile.cpp platform/posix/kernel/src/profile_file.cpp
        platform/posix/host/src/protocol.cpp)
    existing=()
    for source in "${sources[@]}"; do
        # A parser that moved must not drop out of the report unnoticed.
        [ -f "$source" ] || { echo "fuzz.sh: no parser source $source" >&2; exit 1; }
        existing+=("$PWD/$source")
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
        # The generator's inputs with the large-size bit (the first byte's top bit) may expand
        # to 24 MB, each taking tens of milliseconds: a corpus holding them spends most of its
        # time on them. The committed corpus keeps only the others; one bit away, the large
        # ones are reached again by mutation, and the regressions hold the largest.
        if [ "$target" = generator ]; then
            for input in "$merged"/*; do
                first=$(od -An -tu1 -N1 "$input" | tr -d ' ')
                [ "${first:-0}" -lt 128 ] || rm -f "$input"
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

# The libFuzzer command line of a target, into the array fuzz_cmd, for SECONDS of wall clock.
fuzz_command() {
    local target=$1 seconds=$2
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
    fuzz_cmd=(build/fuzz/fuzz/fuzz_"$target" "$corpus" "${folders[@]}" "${dict[@]}"
        -max_total_time="$seconds" -timeout=30 "${extra[@]}" -rss_limit_mb=2048
        -artifact_prefix="$findings/" -print_final_stats=1)
}

# The runs a libFuzzer log reports: its final count, or after a finding its last status line.
runs_in_log() {
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$1" | grep -o '[0-9]*$' | tail -1)
    [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$1" | tail -1 | tr -d '#')
    echo "${runs:-0}"
}

run_one() {
    local target=$1
    fuzz_command "$target" "$seconds"
    if "${fuzz_cmd[@]}" >"build/fuzz/$target.log" 2>&1; then
        echo "fuzz $target: $(runs_in_log "build/fuzz/$target.log") runs in ${seconds} s, no finding"
    else
        echo "fuzz $target: FINDING, see build/fuzz/$target.log and build/fuzz/findings/$target/" >&2
        tail -40 "build/fuzz/$target.log" >&2
        return 1
    fi
}

# The CPUs this process may run on, one a line.
allowed_cpus() {
    python3 -c 'import os; print("\n".join(map(str, sorted(os.sched_getaffinity(0)))))'
}

# One target of the campaign on its own CPU until its time is up. A finding is kept and the
# target started again for the time left (at most 20 times), so that one fault does not end the
# campaign's hour. Writes its line of figures to $out/TARGET.figures.
campaign_one() {
    local target=$1 cpu=$2 out=$3
    local end=$((SECONDS + seconds)) runs=0 cpu_seconds=0 findings=0 part=0 left
    local log times
    while left=$((end - SECONDS)) && [ "$left" -gt 0 ] && [ "$part" -lt 21 ]; do
        part=$((part + 1))
        log=$out/$target.$part.log
        times=$out/$target.$part.times
        fuzz_command "$target" "$left"
        local status=0
        TIMEFORMAT='%U %S'
        { time nice -n "${FUZZ_NICE:-19}" taskset -c "$cpu" "${fuzz_cmd[@]}" >"$log" 2>&1; } \
            2>"$times" || status=$?
        runs=$((runs + $(runs_in_log "$log")))
        cpu_seconds=$(awk -v sum="$cpu_seconds" '{ printf "%.0f", sum + $1 + $2 }' "$times")
        [ "$status" -eq 0 ] && break
        findings=$((findings + 1))
        echo "campaign $target: FINDING, see $log and build/fuzz/findings/$target/" >&2
        # Too little time left to be worth a start (the corpus alone takes a while to load).
        [ $((end - SECONDS)) -ge 10 ] || break
    done
    local inputs bytes
    inputs=$(find build/fuzz/corpus/"$target" -type f | wc -l)
    bytes=$(find build/fuzz/corpus/"$target" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
    printf '%-14s %4s %9s %9s %12s %9s %10s %8s %11s %9s\n' "$target" "$cpu" "$seconds" \
        "$cpu_seconds" "$runs" "$((runs / seconds))" \
        "$([ "$cpu_seconds" -gt 0 ] && echo $((runs / cpu_seconds)) || echo -)" \
        "$inputs" "$bytes" "$findings" >"$out/$target.figures"
    [ "$findings" -eq 0 ]
}

if [ "$mode" = campaign ]; then
    out=build/fuzz/campaign
    rm -rf "$out"
    mkdir -p "$out"
    mapfile -t cpus < <(allowed_cpus)
    # Each target on a CPU of its own, the highest-numbered first unless FUZZ_CPUS lists them.
    if [ -n "${FUZZ_CPUS:-}" ]; then
        IFS=', ' read -r -a cpus <<<"$FUZZ_CPUS"
    else
        mapfile -t cpus < <(printf '%s\n' "${cpus[@]}" | sort -rn)
    fi
    if [ ${#cpus[@]} -lt ${#targets[@]} ]; then
        echo "fuzz.sh: ${#targets[@]} targets but ${#cpus[@]} CPUs; some share one" >&2
    fi
    summary=$out/summary.txt
    {
        echo "campaign of $seconds s per target, nice ${FUZZ_NICE:-19}, on $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . || echo ' with local changes')"
        echo "started $(date -u '+%F %T') UTC, load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) CPUs"
    } >"$summary"
    pids=()
    for i in "${!targets[@]}"; do
        campaign_one "${targets[$i]}" "${cpus[$((i % ${#cpus[@]}))]}" "$out" &
        pids+=($!)
    done
    failed=0
    for pid in "${pids[@]}"; do
        wait "$pid" || failed=1
    done
    {
        echo "ended $(date -u '+%F %T') UTC, load average $(cut -d' ' -f1-3 /proc/loadavg)"
        echo
        printf '%-14s %4s %9s %9s %12s %9s %10s %8s %11s %9s\n' target cpu seconds cpu-s runs \
            runs/s runs/cpu-s found found-B findings
        for target in "${targets[@]}"; do
            cat "$out/$target.figures"
        done
    } >>"$summary"
    cat "$summary"
    exit $failed
fi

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
