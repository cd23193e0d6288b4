#!/usr/bin/env bash
# Time from process start to the saver's first frame, with the default picture,
# with a 12000 x 9000 JPEG (decoded at reduced scale) and with a picture whose
# header is followed by a gigabyte of zeros (a sparse file). Uses the display in
# DISPLAY, or a virtual one. Build first:
#   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel -j2
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-$root/build-rel}
source "$root/tests/support/xdisplay.sh"
start_virtual_display

work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${VOXTRA_XVFB_PID:-}" ] && kill "$VOXTRA_XVFB_PID" 2>/dev/null || true' EXIT
cp "$root/default.JPG" "$work/"
"$build/measure/startup/voxtra_make_large_picture" 12000 9000 "$work/large.jpg"
probe="$build/measure/startup/libvoxtra_first_frame_probe.so"

run() {  # picture name, runs
    printf '50\n25\n1\n1\n1\n1\n1\n%s\n' "$1" > "$work/3dvoxtrass.cfg"
    for _ in $(seq 1 "$2"); do
        (cd "$work" && LD_PRELOAD="$probe" "$build/3dvoxtrass" 2>&1 | grep 'first frame')
    done
}
echo "default.JPG (256 x 256):"; run default.JPG 5
echo "large.jpg (12000 x 9000, $(du -h "$work/large.jpg" | cut -f1)):"; run large.jpg 5
# Everything of the default picture up to its entropy-coded data, then zeros.
python3 - "$root/default.JPG" "$work/endless.jpg" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
scan = data.index(b"\xff\xda")
end = scan + 2 + (data[scan + 2] << 8 | data[scan + 3])
with open(sys.argv[2], "wb") as f:
    f.write(data[:end])
    f.truncate(1 << 30)
PY
echo "endless.jpg (a header, then 1 GB of zeros):"; run endless.jpg 5
