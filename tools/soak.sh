#!/usr/bin/env bash
# Soak: the game and the real saver left running for a long time.
#
#  1. The headless simulator, built with -DVOXTRA_SANITIZE=ON, plays
#     10,000,000 autoplayer steps back to back: no sanitizer report, no leak
#     at exit, resident memory flat.
#  2. The real saver on a virtual X display for 600 s, with a step on every
#     idle call (settings file first line 0): resident memory (VmRSS) at the
#     start and the end, frames still coming (counted by the pace probe,
#     measure/saver/PaceProbe.cpp, preloaded) and the screen still changing,
#     and the key q still ends it with status 0.
#
# usage: tools/soak.sh [--short]
#   --short  the same 10,000,000 steps (about two minutes) but only 20 s of
#            the saver, the sanitized one (tools/test.sh runs this, on the
#            builds it has made)
# VOXTRA_SOAK_STEPS and VOXTRA_SOAK_SECONDS override the two lengths.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-2}

short=0
case "${1:-}" in
    --short) short=1 ;;
    "") ;;
    *) echo "usage: tools/soak.sh [--short]" >&2; exit 2 ;;
esac

source "$root/tests/support/xdisplay.sh"
source "$root/tests/support/sanitizer-env.sh"

if [ "$short" = 1 ]; then
    # The sanitized build that tools/test.sh has just made and tested.
    steps=${VOXTRA_SOAK_STEPS:-10000000}
    seconds=${VOXTRA_SOAK_SECONDS:-20}
    sim_build="$root/build-asan"
    saver_build="$root/build-asan"
    sanitized_saver=1
else
    # Builds of its own: the simulator sanitized, the saver as it ships (its
    # build configured with the tests, whose targets include the pace probe).
    steps=${VOXTRA_SOAK_STEPS:-10000000}
    seconds=${VOXTRA_SOAK_SECONDS:-600}
    sim_build="$root/build-soak-asan"
    saver_build="$root/build-soak"
    sanitized_saver=0
    cmake -S . -B "$sim_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOXTRA_SANITIZE=ON \
        -DVOXTRA_TESTS=OFF -DVOXTRA_BENCH=OFF >/dev/null
    cmake --build "$sim_build" -j"$jobs" --target voxtra-sim
    cmake -S . -B "$saver_build" -DCMAKE_BUILD_TYPE=Release -DVOXTRA_BENCH=OFF >/dev/null
    cmake --build "$saver_build" -j"$jobs" --target 3dvoxtrass voxtra_pace_probe
fi

work=$(mktemp -d /tmp/voxtra-soak.XXXXXX)
saver_pid=""
cleanup() {
    [ -n "$saver_pid" ] && kill "$saver_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "soak: FAILED: $*" >&2
    exit 1
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f MB", kb / 1024 }'; }

# --- 1. The simulated game under the sanitizers ------------------------------
echo "soak: $steps autoplayer steps of voxtra-sim under AddressSanitizer and UBSan"
start=$(date +%s)
( sanitizer_env; exec "$sim_build/voxtra-sim" --seed 20261216 --steps "$steps" ) \
    >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
sleep 1
sim_rss_start=$(rss_kb "$sim_pid")
sim_rss_end=$sim_rss_start
sim_rss_max=$sim_rss_start
while kill -0 "$sim_pid" 2>/dev/null; do
    now_rss=$(rss_kb "$sim_pid")
    if [ "$now_rss" -gt 0 ]; then
        sim_rss_end=$now_rss
        [ "$now_rss" -gt "$sim_rss_max" ] && sim_rss_max=$now_rss
    fi
    sleep 1
done
sim_status=0
wait "$sim_pid" || sim_status=$?
sim_seconds=$(( $(date +%s) - start ))
cat "$work/sim.err" >&2
[ "$sim_status" = 0 ] || fail "voxtra-sim ended with status $sim_status"
summary=$(cat "$work/sim.out")
echo "soak: voxtra-sim: $summary"
case "$summary" in
    "steps $steps games "*) ;;
    *) fail "voxtra-sim did not report $steps steps" ;;
esac
echo "soak: voxtra-sim: $sim_seconds s, resident memory $(mb "$sim_rss_start") after 1 s," \
     "$(mb "$sim_rss_end") at the end, $(mb "$sim_rss_max") at most"
# The game allocates nothing that lasts: memory after the first second stays
# within the sanitizer's own bookkeeping.
[ $(( sim_rss_max - sim_rss_start )) -le 65536 ] || fail "voxtra-sim grew by more than 64 MB"

# --- 2. The real saver ---------------------------------------------------------
start_virtual_display
saver="$saver_build/3dvoxtrass"
probe="$saver_build/test-helpers/pace_probe.so"
[ -f "$probe" ] || fail "$probe is not built"
# Where the probe finds the saver's deadlines, from its symbol table.
probe_symbols=$(python3 - "$root/measure/saver" "$saver" <<'PYTHON'
import sys
sys.path.insert(0, sys.argv[1])
import pace_probe
print(pace_probe.symbols(sys.argv[2]) or "")
PYTHON
)
[ -n "$probe_symbols" ] || fail "$saver has no symbol table for the probe"

run="$work/run"
mkdir -p "$run"
printf '0\n25\n1\n1\n1\n1\n1\ndefault.JPG\n' >"$run/3dvoxtrass.cfg"
[ -f "$root/default.JPG" ] && cp "$root/default.JPG" "$run/"
counters="$work/counters"

kind="release"
[ "$sanitized_saver" = 1 ] && kind="sanitized"
echo "soak: the $kind saver for $seconds s on $DISPLAY, a step on every idle call"
(
    cd "$run"
    [ "$sanitized_saver" = 1 ] && sanitizer_env
    export VOXTRA_PROBE_COUNTERS="$counters" VOXTRA_PROBE_SYMBOLS="$probe_symbols"
    export LD_PRELOAD="$probe${LD_PRELOAD:+ $LD_PRELOAD}"
    exec "$saver"
) >"$work/saver.out" 2>"$work/saver.err" &
saver_pid=$!

# frames idle-calls: the probe's first two counts
read_counters() { od -An -t u8 -N 16 "$counters" 2>/dev/null | awk '{ print $1 + 0, $2 + 0 }'; }
# md5 of the screen's pixels, and the share of them that is not black, in percent
screen_state() { python3 "$root/tests/support/harness.py" state; }

for _ in $(seq 1 600); do
    read -r frames _ < <(read_counters || echo "0 0")
    [ "${frames:-0}" -gt 0 ] && break
    kill -0 "$saver_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$saver_pid" 2>/dev/null || { cat "$work/saver.err" >&2; fail "the saver ended before its first frame"; }
[ "${frames:-0}" -gt 0 ] || fail "no frame within 60 s"

interval=$(( seconds >= 300 ? 60 : (seconds >= 20 ? 10 : 5) ))
began=$(date +%s)
read -r frames0 idles0 < <(read_counters)
saver_rss_start=$(rss_kb "$saver_pid")
read -r shot0 lit0 < <(screen_state)
echo "soak: saver   0 s: resident $(mb "$saver_rss_start"), frames $frames0, idle calls $idles0, screen $shot0 ($lit0 % lit)"
last_frames=$frames0
last_shot=$shot0
changes=0
samples=0
elapsed=0
while [ "$elapsed" -lt "$seconds" ]; do
    pause=$(( interval < seconds - elapsed ? interval : seconds - elapsed ))
    sleep "$pause"
    elapsed=$(( $(date +%s) - began ))
    kill -0 "$saver_pid" 2>/dev/null || { cat "$work/saver.err" >&2; fail "the saver ended by itself after $elapsed s"; }
    read -r frames idles < <(read_counters)
    rss=$(rss_kb "$saver_pid")
    read -r shot lit < <(screen_state)
    printf 'soak: saver %3d s: resident %s, frames %d (+%d), idle calls %d, screen %s (%s %% lit)\n' \
        "$elapsed" "$(mb "$rss")" "$frames" $(( frames - last_frames )) "$idles" "$shot" "$lit"
    [ "$frames" -gt "$last_frames" ] || fail "no frame in the last $pause s"
    awk -v lit="$lit" 'BEGIN { exit !(lit > 0.5) }' || fail "the screen is black"
    [ "$shot" != "$last_shot" ] && changes=$(( changes + 1 ))
    samples=$(( samples + 1 ))
    last_frames=$frames
    last_shot=$shot
done
saver_rss_end=$(rss_kb "$saver_pid")
read -r frames_end idles_end < <(read_counters)
[ "$changes" -eq "$samples" ] || fail "the screen stayed the same between $(( samples - changes )) of $samples samples"

xdotool key q
status=""
for _ in $(seq 1 300); do
    if ! kill -0 "$saver_pid" 2>/dev/null; then
        status=0
        wait "$saver_pid" || status=$?
        break
    fi
    sleep 0.1
done
[ -n "$status" ] || fail "the key q did not end the saver within 30 s"
saver_pid=""
cat "$work/saver.err" >&2
[ "$status" = 0 ] || fail "the saver ended with status $status after the key q"

echo "soak: saver: $elapsed s, $(( frames_end - frames0 )) frames and $(( idles_end - idles0 )) idle calls" \
     "(each an autoplayer step), resident memory $(mb "$saver_rss_start") at the first frame," \
     "$(mb "$saver_rss_end") at the end; q ended it with status 0"
# Resident memory may settle in the first minutes (driver caches), but must
# not keep growing. A sanitized saver holds freed memory back on purpose
# (AddressSanitizer's quarantine), so only the release saver is measured.
if [ "$sanitized_saver" = 0 ] && [ "$saver_rss_end" -gt $(( saver_rss_start + saver_rss_start / 4 + 16384 )) ]; then
    fail "the saver grew from $(mb "$saver_rss_start") to $(mb "$saver_rss_end")"
fi
echo "soak: passed"
