#!/usr/bin/env bash
# The setup program under Wine:
# - silent installs and uninstalls: the two programs go into
#   C:\windows\system32, the licence, the README and the uninstaller into
#   Program Files\3D Voxtra, the uninstaller is registered; a default.JPG of
#   another program's in the system folder stays byte for byte; the
#   uninstaller removes exactly what was installed, clears SCRNSAVE.EXE only
#   when it names our saver (in any letter case) and keeps the
#   user's settings unless given /REMOVESETTINGS; /SETSAVER makes 3D Voxtra
#   the screen saver;
# - the pages, driven by keys: the licence is shown, the last page's box
#   makes 3D Voxtra the screen saver, the uninstaller's first page names
#   where the programs are.
#
#   tests/windows/installer-test.sh [BUILD_WINDOWS_DIR]   (default build-windows)
#
# Tests BUILD_WINDOWS_DIR/3DVoxtraSetup.exe, which packaging/build-windows.sh
# made.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "${1:-$root/build-windows}")
source "$root/tests/windows/wine-env.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
programs=(3dvoxtrass.scr 3DVoxtraSSConfig.exe)
documents=(LICENSE README.md)
version=$(cmake -P "$root/cmake/project_version.cmake")
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\3DVoxtra'
desktop='HKCU\Control Panel\Desktop'

work="$out/installer-test"
rm -rf "$work"
mkdir -p "$work"
setup="$out/3DVoxtraSetup.exe"
inputs="$out"  # what the setup program was made from
[ -f "$setup" ] || fail "no setup program in $out: packaging/build-windows.sh makes it"
headers=$(x86_64-w64-mingw32-objdump -f "$setup")
[[ "$headers" == *"pei-x86-64"* ]] || fail "the setup program is not a 64-bit program"

wine_setup "$out"
sys=$(wine_system_dir)
log="$WINE_LOG_DIR/installer"
instdir="$WINEPREFIX/drive_c/Program Files/3D Voxtra"
user=$(ls "$WINEPREFIX/drive_c/users" | grep -vx Public | head -n 1)
settings="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/3D Voxtra"
saverPath='C:\windows\system32\3dvoxtrass.scr'

# Windows programs print CR LF; a query's output has the values' lines.
reg_query() { wine_run 60 "$log-query" reg query "$1" /reg:64; }
reg_value() { tr -d '\r' <"$log-query.out" | sed -n "s/^ *$1 *REG_[A-Z]* *//p"; }
screen_saver() {  # the value of SCRNSAVE.EXE, empty when there is none
    reg_query "$desktop" >/dev/null || true
    reg_value 'SCRNSAVE\.EXE'
}
set_screen_saver() {
    wine_run 60 "$log-set" reg add "$desktop" /v SCRNSAVE.EXE /t REG_SZ /d "$1" /f || fail "cannot set SCRNSAVE.EXE"
}
clean() {  # left-overs of an earlier, failed run would hide a broken install
    for f in "${programs[@]}"; do rm -f "$sys/$f"; done
    rm -rf "$instdir" "$settings"
    wine_run 60 "$log-clean" reg delete "$key" /f || true
    wine_run 60 "$log-clean" reg delete "$desktop" /v SCRNSAVE.EXE /f || true
}
install() {  # SWITCH...
    local status=0
    wine_run 120 "$log-install" "$setup" "$@" || status=$?
    wineserver -w
    [ $status -eq 0 ] || fail "install $* ended with status $status"
}
uninstall() {  # SWITCH...
    local status=0
    reg_query "$key" || fail "no uninstall key"
    local uninstaller
    uninstaller=$(reg_value UninstallString)
    uninstaller=${uninstaller//\"/}
    # As Windows starts it: its path, unquoted, and the switches.
    wine_run 120 "$log-uninstall" "$uninstaller" "$@" || status=$?
    # It goes on in a copy of itself after this returns.
    wineserver -w
    [ $status -eq 0 ] || fail "uninstall $* ended with status $status"
}
installed_exactly() {
    for f in "${programs[@]}"; do
        cmp -s "$inputs/$f" "$sys/$f" || fail "$f is not in system32 after the install"
    done
    cmp -s "$inputs/LICENSE" "$instdir/LICENSE.txt" || fail "the licence is not in $instdir"
    cmp -s "$inputs/README.md" "$instdir/README.md" || fail "the README is not in $instdir"
    [ "$(ls "$instdir" | tr '\n' ' ')" = "LICENSE.txt README.md uninstall.exe " ] ||
        fail "$instdir holds $(ls "$instdir")"
}
removed_exactly() {
    for f in "${programs[@]}"; do
        [ ! -e "$sys/$f" ] || fail "$f is still in system32 after the uninstall"
    done
    [ ! -e "$instdir" ] || fail "$instdir is still there: $(ls "$instdir")"
    if reg_query "$key"; then fail "the uninstall key is still there"; fi
}
theirs_untouched() {
    cmp -s "$work/their-default.JPG" "$sys/default.JPG" || fail "the default.JPG in system32 was changed $1"
}

clean
# Another program's default.JPG in the system folder, and another saver;
# theirs goes again when the test ends, however it ends.
trap 'rm -f "$sys/default.JPG"; wine_teardown' EXIT
head -c 5000 /dev/urandom >"$work/their-default.JPG"
cp "$work/their-default.JPG" "$sys/default.JPG"
set_screen_saver 'C:\windows\system32\other.scr'

# --- silent install and uninstall
install /S
installed_exactly
theirs_untouched "by the install"
[ "$(screen_saver)" = 'C:\windows\system32\other.scr' ] || fail "the install changed SCRNSAVE.EXE to '$(screen_saver)'"
reg_query "$key" || fail "no uninstall key after the install"
[ "$(reg_value DisplayName)" = "3D Voxtra Screen Saver" ] || fail "DisplayName is '$(reg_value DisplayName)'"
[ "$(reg_value Publisher)" = "the 3D Voxtra developers" ] || fail "Publisher is '$(reg_value Publisher)'"
[ "$(reg_value DisplayVersion)" = "$version" ] || fail "DisplayVersion is '$(reg_value DisplayVersion)'"
[ "$(reg_value DisplayIcon)" = "$saverPath,0" ] || fail "DisplayIcon is '$(reg_value DisplayIcon)'"
uninstallString=$(reg_value UninstallString)
quiet=$(reg_value QuietUninstallString)
[ -n "$uninstallString" ] && [ "$quiet" = "$uninstallString /S" ] ||
    fail "UninstallString '$uninstallString', QuietUninstallString '$quiet'"
echo "ok: /S put the programs into system32, the licence, README and uninstaller into Program Files\\3D Voxtra; another default.JPG and SCRNSAVE.EXE untouched"

mkdir -p "$settings"
echo "70" >"$settings/3dvoxtrass.cfg"
uninstall /S
removed_exactly
theirs_untouched "by the uninstall"
[ "$(screen_saver)" = 'C:\windows\system32\other.scr' ] || fail "the uninstall changed another saver's SCRNSAVE.EXE"
[ -f "$settings/3dvoxtrass.cfg" ] || fail "the uninstall removed the user's settings unasked"
echo "ok: /S uninstall removed what was installed and kept another default.JPG, another SCRNSAVE.EXE and the user's settings"

# --- /SETSAVER, and the uninstaller clearing SCRNSAVE.EXE by either name
install /S /SETSAVER
[ "$(screen_saver)" = "$saverPath" ] || fail "/SETSAVER left SCRNSAVE.EXE '$(screen_saver)'"
uninstall /S /REMOVESETTINGS
removed_exactly
[ -z "$(screen_saver)" ] || fail "the uninstall left SCRNSAVE.EXE '$(screen_saver)'"
[ ! -e "$settings" ] || fail "/REMOVESETTINGS left $(ls "$settings")"
theirs_untouched "by the second install and uninstall"
echo "ok: /SETSAVER made it the screen saver; the uninstall cleared SCRNSAVE.EXE; /REMOVESETTINGS removed the settings"

install /S
# Another spelling of the same file (Screen Saver Settings may write the
# short name, which the uninstaller also compares; Wine's file system has
# none to compare).
set_screen_saver 'C:\Windows\System32\3DVOXTRASS.SCR'
uninstall /S
[ -z "$(screen_saver)" ] || fail "the uninstall left SCRNSAVE.EXE '$(screen_saver)', the saver in capitals"
removed_exactly
echo "ok: the uninstall cleared SCRNSAVE.EXE naming the saver in other letter case"

# --- the pages, driven by keys
texts="$out/build/window-texts.exe"
[ -f "$texts" ] || fail "no $texts: packaging/build-windows.sh builds it"
wine_py() { python3 "$root/tests/windows/wine.py" "$@"; }
window_of() {  # TITLE TEXT -> waits for the window saying TEXT, until keys reach it; its texts in $log-texts.out
    local shown=
    for _ in $(seq 1 150); do
        # The texts are read afresh each time: a page fills in after it shows.
        if wine_run 30 "$log-texts" "$texts" "$1" && grep -q "$2" "$log-texts.out"; then shown=yes; break; fi
        sleep 0.2
    done
    [ -n "$shown" ] || fail "no window '$1' saying '$2'; shown: $(tr -d '\r' <"$log-texts.out" 2>/dev/null | head -c 600)"
    wine_py take-keys "$(dirname "$texts")" "$1" || fail "keys do not reach '$1'"
}
# Each key's effect is waited for by the step after it.
key() { xdotool key --clearmodifiers "$@"; }

set_screen_saver 'C:\windows\system32\other.scr'
wine_start "$log-gui" "$setup"
setupPid=$WINE_PID
window_of "3D Voxtra Screen Saver Setup" "MIT License"
grep -q "Copyright (c) 2026 the 3D Voxtra developers" "$log-texts.out" || fail "the licence page does not show the licence"
key Return          # I Agree
window_of "3D Voxtra Screen Saver Setup" "Make 3D Voxtra the current screen saver"
key alt+m           # tick the box
wine_py wait-ticked "$(dirname "$texts")" "3D Voxtra Screen Saver Setup" "&Make 3D Voxtra the current screen saver" ||
    fail "alt+m did not tick the box"
key Return          # Finish
wait "$setupPid" || fail "the setup program ended with $?"
wineserver -w
installed_exactly
[ "$(screen_saver)" = "$saverPath" ] || fail "the last page's box left SCRNSAVE.EXE '$(screen_saver)'"
echo "ok: the setup pages showed the licence and the last page's box made 3D Voxtra the screen saver"

reg_query "$key" || fail "no uninstall key"
uninstaller=$(reg_value UninstallString)
wine_start "$log-ungui" "${uninstaller//\"/}"
window_of "3D Voxtra Screen Saver Uninstall" "3dvoxtrass.scr"
tr -d '\r' <"$log-texts.out" | grep -qi 'C:\\windows\\system32' || fail "the uninstaller does not say the programs are in system32"
key Return          # Next: the components
window_of "3D Voxtra Screen Saver Uninstall" "Choose Components"
key Return          # Uninstall
window_of "3D Voxtra Screen Saver Uninstall" "Completed"
key Return          # Close
wineserver -w
removed_exactly
[ -z "$(screen_saver)" ] || fail "the uninstall left SCRNSAVE.EXE '$(screen_saver)'"
theirs_untouched "by the setup's pages"
echo "ok: the uninstaller's pages named system32 and removed what was installed"
