#!/usr/bin/env bash
# Every Windows test, under Wine on private virtual displays, on what
# tools/build-windows.sh left in BUILD_WINDOWS_DIR (default build-windows):
# the platform's files, the saver end to end, the settings dialog and the
# setup program.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "${1:-$root/build-windows}")
source "$root/tools/packages.sh"
install_missing wine64 xvfb xdotool x11-utils libjpeg-turbo-progs python3
export WINEPREFIX="$out/wineprefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >"$out/wineboot.log" 2>&1
    wineserver -w
fi

echo "--- platform files"
(cd "$out/build" && ctest --output-on-failure --timeout 300)

for case in switches keys_and_buttons settings_where_windows_starts_it hostile_files; do
    echo "--- saver: $case"
    python3 "$root/tests/windows/saver_wine_e2e.py" "$out" "$case"
done

echo "--- saver: two monitors"
python3 "$root/tests/windows/monitors_wine_e2e.py" "$out"

echo "--- setup program"
"$root/tests/windows/installer_test.sh" "$out"
