#!/usr/bin/env bash
# Installs what is missing, builds the saver (Release) and starts it in
# build-release/run/, a folder holding the default picture. Arguments are
# passed on to the saver (for example /s).
#
# With no usable X display it runs the saver on a virtual one for
# VOXTRA_RUN_SECONDS seconds (default 8), saves a screenshot PNG and prints
# its path.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

source "$root/tools/packages.sh"
install_for run

build="$root/build-release"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVOXTRA_TESTS=OFF -DVOXTRA_BENCH=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-2}" --target 3dvoxtrass

run="$build/run"
mkdir -p "$run"
if [ -f "$root/default.JPG" ]; then
    cp "$root/default.JPG" "$run/default.JPG"
fi
cd "$run"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$build/3dvoxtrass" "$@"
fi

source "$root/tests/support/xdisplay.sh"
start_virtual_display
seconds=${VOXTRA_RUN_SECONDS:-8}
echo "No X display: running the saver on virtual display $DISPLAY for $seconds s"
"$build/3dvoxtrass" "$@" &
saver=$!
sleep "$seconds"
if ! kill -0 "$saver" 2>/dev/null; then
    status=0
    wait "$saver" || status=$?
    echo "The saver ended by itself with status $status" >&2
    exit "$status"
fi
shot="$run/screenshot.png"
python3 "$root/tests/support/harness.py" screenshot "$shot" >/dev/null
kill "$saver"
wait "$saver" 2>/dev/null || true
echo "Screenshot: $shot"
