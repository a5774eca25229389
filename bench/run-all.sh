#!/usr/bin/env bash
# Runs every benchmark of bench/ one after the other and ends with one summary: each
# benchmark's ratios and goals as it printed them, and its verdict.
#
#   bench/run-all.sh [--quick] [--build DIR] [--log DIR] [NAME ...]
#
#   --quick      few files, one warm-up and one pass: a few minutes in all, for a look
#                at the figures (not a verdict to rely on: small batches are noisy); the
#                300-megapixel run is left out
#   --build DIR  the build tree whose bin/ holds the benchmarks (default: build)
#   --log DIR    where each benchmark's whole output is kept (default: a new temporary folder)
#   NAME ...     only these (bench_batch, imaging_bench, bench_mp3, bench_parallel_photos,
#                bench_parallel_mp3, bench_parallel_huge, bench_selection, bench_window,
#                bench_resize, bench_size_target, bench_pictures, bench_sound, bench_loudness,
#                bench_film)
#
# Exit status: 0 every goal met, 1 a goal missed, 2 a benchmark gave no verdict or is not built.
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
quick=0
log=""
only=()
while [ $# -gt 0 ]; do
    case "$1" in
        --quick) quick=1 ;;
        --build) build=$2; shift ;;
        --log) log=$2; shift ;;
        -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "run-all.sh: unknown option $1" >&2; exit 2 ;;
        *) only+=("$1") ;;
    esac
    shift
done
bin="$build/bin"
[ -d "$bin" ] || { echo "run-all.sh: no $bin (build first, or give --build)" >&2; exit 2; }
[ -n "$log" ] || log=$(mktemp -d "${TMPDIR:-/tmp}/tramorine-bench-XXXXXX")
mkdir -p "$log"

# name, program, its arguments for a full run, for a quick run ("-" leaves it out).
benches=(
    "bench_batch|bench_batch||--files 300 --passes 1 --warmups 1"
    "imaging_bench|imaging_bench||60 --passes 1 --warmups 1"
    "bench_mp3|bench_mp3||--files 12 --seconds 20 --passes 1 --warmups 1"
    "bench_parallel_photos|bench_parallel|photos|photos --files 80 --passes 1 --warmups 1"
    "bench_parallel_mp3|bench_parallel|mp3|mp3 --files 16 --passes 1 --warmups 1"
    "bench_parallel_huge|bench_parallel|huge|-"
    "bench_selection|bench_selection||--files 20000 --folders 100 --passes 1 --warmups 1"
    "bench_window|bench_window||--files 80 --passes 1 --warmups 1"
    "bench_resize|bench_resize||--files 20 --passes 1 --warmups 1"
    "bench_size_target|bench_size_target||--files 20 --passes 1 --warmups 1"
    "bench_pictures|bench_pictures||--files 6 --passes 1 --warmups 1"
    "bench_sound|bench_sound||--files 10 --seconds 10 --passes 1 --warmups 1"
    "bench_loudness|bench_loudness||--files 10 --seconds 30 --passes 1 --warmups 1"
    "bench_film|bench_film||--seconds 5 --passes 1 --warmups 1"
)

wanted() {
    [ ${#only[@]} -eq 0 ] && return 0
    local n
    for n in "${only[@]}"; do [ "$n" = "$1" ] && return 0; done
    return 1
}

worst=0
summary=()
verdict() {
    case "$1" in
        0) echo "goals met" ;;
        1) echo "GOAL MISSED" ;;
        *) echo "NO VERDICT (status $1)" ;;
    esac
}

echo "cores: $(nproc)   mode: $([ $quick = 1 ] && echo quick || echo full)   logs: $log"
for entry in "${benches[@]}"; do
    IFS='|' read -r name program full fast <<<"$entry"
    wanted "$name" || continue
    args=$full
    if [ $quick = 1 ]; then
        if [ "$fast" = "-" ]; then
            summary+=("$name: left out in quick mode")
            continue
        fi
        args=$fast
    fi
    if [ ! -x "$bin/$program" ]; then
        summary+=("$name: NOT BUILT ($bin/$program)")
        worst=2
        continue
    fi
    echo
    echo "=== $name: $program $args"
    # Word splitting of $args is meant: the arguments are plain words.
    # shellcheck disable=SC2086
    "$bin/$program" $args 2>&1 | tee "$log/$name.log"
    rc=${PIPESTATUS[0]}
    [ "$rc" -gt "$worst" ] && worst=$rc
    summary+=("$name: $(verdict "$rc")")
    while IFS= read -r line; do summary+=("    $line"); done < <(grep -E 'goal (met|missed)|\(no goal\)|for reference' "$log/$name.log")
done

echo
echo "=== summary ($(nproc) cores$([ $quick = 1 ] && echo ', quick mode: small batches, one pass'))"
printf '%s\n' "${summary[@]}"
exit "$worst"
