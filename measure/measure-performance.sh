#!/usr/bin/env bash
# Every figure of docs/performance.md in one go, medians of
# five runs each. Builds this tree in build-perf/ (Release) and, to compare
# with, the baseline commit (BASELINE_COMMIT: a saver that redraws on every
# idle call and draws every cube face) in build-perf-baseline/.
# Needs: Xvfb, xdotool, valgrind, nm, python3. About 8 minutes on the
# project's 2-core machine once built, 20 from a clean tree; run it when the
# machine is otherwise quiet, or read the CPU-time and instruction figures,
# which depend little on load.
#
#   measure/measure-performance.sh [OUTPUT]      (default: build-perf/performance.txt)
#
# BASELINE_COMMIT names the earlier build (default a0b5b04); RUNS and
# SECONDS_PER_RUN change the saver runs (5 and 30).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
baseline_commit=${BASELINE_COMMIT:-a0b5b04}
runs=${RUNS:-5}
seconds=${SECONDS_PER_RUN:-30}
build=$root/build-perf
baseline=$root/build-perf-baseline
output=${1:-$build/performance.txt}
mkdir -p "$build"
started=$(date +%s)

exec > >(tee "$output") 2>&1
echo "# 3D Voxtra performance, $(date -u '+%Y-%m-%d %H:%M UTC'), $(git rev-parse --short HEAD)"
echo "# machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "# load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

echo; echo "== building (Release)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target 3dvoxtrass voxtra-sim voxtra_placement_bench voxtra_frame_bench \
    voxtra_first_frame_probe voxtra_make_large_picture voxtra_pace_probe 3dvoxtrass-idle >/dev/null
if [ "$(cat "$baseline/commit" 2>/dev/null)" != "$baseline_commit" ] || [ ! -x "$baseline/out/3dvoxtrass" ]; then
    rm -rf "$baseline"
    mkdir -p "$baseline/src"
    git archive "$baseline_commit" | tar -x -C "$baseline/src"
    cmake -S "$baseline/src" -B "$baseline/out" -DCMAKE_BUILD_TYPE=Release -DVOXTRA_TESTS=OFF >/dev/null
    cmake --build "$baseline/out" -j2 --target 3dvoxtrass >/dev/null
    echo "$baseline_commit" > "$baseline/commit"
fi

source "$root/tests/support/xdisplay.sh"
start_virtual_display

echo; echo "== placement search and landing tick (median of $runs repetitions)"
"$build/measure/voxtra_placement_bench" --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median|^Benchmark|^---'

echo; echo "== whole simulated game, 20,000 steps: CPU seconds of $runs runs"
for _ in $(seq 1 "$runs"); do
    /usr/bin/time -f '%U %S' "$build/voxtra-sim" --seed 5 --steps 20000 2>&1 >/dev/null | tail -1
done | awk '{ print $1 + $2 }' | sort -n | awk '{ v[NR] = $1 } END { printf "median %.3f s CPU\n", v[int((NR + 1) / 2)] }'

echo; echo "== start-up to first frame (5 runs per picture)"
measure/measure-startup.sh "$build"

echo; echo "== frames at 1920 x 1080 and 600 x 600 (100 frames a case, median of $runs repetitions)"
echo "# real_time: wall ms per frame; cpu_ms: CPU ms per frame of all the process's threads"
VOXTRA_FRAME_ITERATIONS=100 "$build/measure/frame/voxtra_frame_bench" --benchmark_repetitions="$runs" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median|^Benchmark|^---'

echo; echo "== instructions per frame (callgrind, 5 frames a case, all threads)"
work=$(mktemp -d)
(cd "$work" && VOXTRA_FRAME_ITERATIONS=5 valgrind --tool=callgrind --collect-atstart=no \
    "$build/measure/frame/voxtra_frame_bench" --benchmark_filter='size:1/well:[12]/textures:1' \
    >/dev/null 2>&1) || true
for file in "$work"/callgrind.out.*; do
    label=$(sed -n 's/^desc: Trigger: Client Request: //p' "$file")
    instructions=$(sed -n 's/^summary: //p; s/^totals: //p' "$file" | head -1 | cut -d' ' -f1)
    [ -n "$label" ] && [ -n "$instructions" ] &&
        awk -v l="$label" -v i="$instructions" 'BEGIN { printf "%-45s %8.1f million instructions a frame\n", l, i / 5e6 }'
done
rm -rf "$work"

echo; echo "== the saver at default settings, 1920 x 1080: now against $baseline_commit"
VOXTRA_X_SERVER_PID=${VOXTRA_XVFB_PID:-} python3 measure/measure_cpu.py --runs "$runs" --seconds "$seconds" \
    "now=$build/3dvoxtrass" "$baseline_commit=$baseline/out/3dvoxtrass"

echo; echo "== the idle launcher on Xvfb: waiting, idle to first frame, input to end ($runs runs)"
python3 measure/measure_idle.py --runs "$runs" "$build"

echo; echo "# load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "# took $(( ($(date +%s) - started) / 60 )) minutes"
