#!/usr/bin/env bash
# Every Windows test, under Wine on private virtual displays, on what
# tools/build-windows.sh left in BUILD_WINDOWS_DIR (default build-windows):
# the toolchain, the platform's files, the saver end to end, the settings dialog and the
# setup program.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "${1:-$root/build-windows}")
source "$root/tools/packages.sh"
install_for windows
settings=$(python3 "$root/tests/windows/wine.py" prefix "$out/wineprefix")
eval "$settings"

echo "--- toolchain check"
"$root/tests/windows/smoke_test.sh" "$out"

echo "--- platform files"
(cd "$out/build" && ctest --output-on-failure --timeout 300)

for case in switches configuration_program_lookup keys_and_buttons settings_where_windows_starts_it \
            lone_saver_wears_its_picture hostile_files sharp_at_144_dpi; do
    echo "--- saver: $case"
    python3 "$root/tests/windows/saver_wine_e2e.py" "$out" "$case"
done

for case in cancel_writes_nothing save_keeps_what_the_loader_reads edits_read_back \
            save_failure_keeps_the_dialog choose_picture preview_runs_full_screen_and_ends \
            configure_switch_opens_the_dialog save_through_the_configure_switch installed_programs_share_one_file; do
    echo "--- settings dialog: $case"
    python3 "$root/tests/windows/dialog_e2e.py" "$out/3DVoxtraSSConfig.exe" \
        "$out/build/voxtra-settings-readback.exe" "$root/default.JPG" "$case"
done

echo "--- saver: two monitors"
python3 "$root/tests/windows/monitors_wine_e2e.py" "$out" two_monitors

echo "--- setup program"
"$root/tests/windows/installer_test.sh" "$out"
