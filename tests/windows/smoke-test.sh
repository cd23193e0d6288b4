#!/usr/bin/env bash
# Runs the toolchain check that packaging/build-windows.sh built from
# tests/windows/smoke against the static dependencies, under Wine on a
# virtual X display: it must need only Windows' own DLLs,
# decode the default picture, fill the screen with its colour, and end with
# status 0 on a real key press; and a GoogleTest program must pass under CTest.
#
#   tests/windows/smoke-test.sh [BUILD_WINDOWS_DIR]   (default build-windows)
#
# Needs at least `packaging/build-windows.sh --deps-only` first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "${1:-$root/build-windows}")
source "$root/tests/windows/wine-env.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
bdir="$out/smoke"
exe="$bdir/voxtra_smoke.exe"
[ -f "$exe" ] || fail "no $exe: packaging/build-windows.sh builds it"

# Only DLLs every Windows has.
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/.*DLL Name: //p' | tr 'a-z' 'A-Z' | sort)
for dll in $dlls; do
    case "$dll" in
        KERNEL32.DLL|USER32.DLL|GDI32.DLL|OPENGL32.DLL|GLU32.DLL|WINMM.DLL|ADVAPI32.DLL|SHELL32.DLL|MSVCRT.DLL|COMDLG32.DLL|COMCTL32.DLL|OLE32.DLL) ;;
        *) fail "needs $dll, which Windows does not have" ;;
    esac
done
echo "ok: imports only $(echo $dlls)"
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
[[ "$headers" == *"(Windows GUI)"* ]] || fail "not a GUI program"

wine_setup "$out"
wine_keep_server
cp "$root/default.JPG" "$bdir/default.JPG"
log="$WINE_LOG_DIR/smoke"
cd "$bdir"
wine_start "$log" "$exe" default.JPG

# The window is up when the screen's centre has the colour.
harness() { python3 "$root/tests/support/harness.py" "$@"; }
harness wait-colour 30 640,512 32,160,96 "$WINE_PID" || { cat "$log.out" "$log.err" >&2; fail "the screen's centre"; }
# Full screen: the corners too.
corners=$(harness pixels 0,0 1279,0 0,1023 1279,1023 | sort -u)
[ "$corners" = "32,160,96" ] || fail "corners are $(echo $corners), the window is not full screen"
echo "ok: the whole screen shows the colour"

# A real key event, once the window has the keyboard focus: in the X
# server's eyes and, where the project's build made window-texts.exe to ask
# it, in Wine's (its foreground window).
window=$(xdotool search --onlyvisible --name '^voxtra smoke$' | head -n 1)
[ -n "$window" ] || fail "no window named 'voxtra smoke'"
xdotool mousemove 640 512 windowfocus --sync "$window" || fail "the window does not take the keyboard focus"
if [ -f "$out/build/window-texts.exe" ]; then
    python3 "$root/tests/windows/wine.py" take-keys "$out/build" "voxtra smoke" || fail "keys do not reach the window"
fi
xdotool key --clearmodifiers space
status=0
wait "$WINE_PID" || status=$?
[ $status -eq 0 ] || { cat "$log.out" "$log.err" >&2; fail "exit status $status after the key"; }
# Windows programs end their lines with CR LF.
printed=$(tr -d '\r' <"$log.out")
grep -qx 'key' <<<"$printed" || fail "the program did not see the key"
grep -qx 'jpeg: 256x256 centre [0-9]*,[0-9]*,[0-9]*' <<<"$printed" || fail "default.JPG was not decoded"
echo "ok: $(grep '^jpeg: ' <<<"$printed"); $(grep '^renderer: ' <<<"$printed")"
echo "ok: ended with status 0 on a key"

# GoogleTest through CTest, which starts each test program under Wine.
ctest --test-dir "$bdir" --output-on-failure >"$WINE_LOG_DIR/ctest.log" 2>&1 \
    || { tail -30 "$WINE_LOG_DIR/ctest.log" >&2; fail "CTest"; }
echo "ok: $(grep 'tests passed' "$WINE_LOG_DIR/ctest.log")"
