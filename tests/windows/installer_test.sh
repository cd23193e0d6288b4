#!/usr/bin/env bash
# The setup program under Wine: a silent install puts the three files into
# the prefix's C:\windows\system32 and registers the uninstaller; the silent
# uninstall removes the files, the uninstaller and the registry key.
#
#   tests/windows/installer_test.sh [BUILD_WINDOWS_DIR]   (default build-windows)
#
# Tests BUILD_WINDOWS_DIR/3DVoxtraSetup.exe if tools/build-windows.sh made
# one; otherwise makes a setup program from placeholder files first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "${1:-$root/build-windows}")
source "$root/tools/packages.sh"
install_for windows
source "$root/tests/windows/wine_env.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
files=(3dvoxtrass.scr 3DVoxtraSSConfig.exe default.JPG)
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\3DVoxtra'

work="$out/installer-test"
rm -rf "$work"
mkdir -p "$work"
if [ -f "$out/3DVoxtraSetup.exe" ]; then
    setup="$out/3DVoxtraSetup.exe"
    inputs="$out"
else
    inputs="$work/inputs"
    mkdir -p "$inputs"
    for f in "${files[@]}"; do echo "placeholder for $f" >"$inputs/$f"; done
    setup="$work/3DVoxtraSetup.exe"
    makensis -V2 -DINPUT_DIR="$inputs" -DOUTPUT_FILE="$setup" \
        "$root/dist/windows/installer.nsi" >"$work/makensis.log" 2>&1 \
        || { cat "$work/makensis.log" >&2; fail "makensis"; }
fi
headers=$(x86_64-w64-mingw32-objdump -f "$setup")
[[ "$headers" == *"pei-x86-64"* ]] || fail "the setup program is not a 64-bit program"

wine_setup "$out"
sys=$(wine_system_dir)
log="$WINE_LOG_DIR/installer"

# Left-overs of an earlier, failed run would hide a broken install.
for f in "${files[@]}"; do rm -f "$sys/$f"; done
wine_run 60 "$log-clean" reg delete "$key" /f || true

# Windows programs print CR LF; the query's output has the values' lines.
reg_query() { wine_run 60 "$log-query" reg query "$key" /reg:64; }
reg_value() { tr -d '\r' <"$log-query.out" | sed -n "s/^ *$1 *REG_[A-Z]* *//p"; }

status=0
wine_run 120 "$log-install" "$setup" /S || status=$?
wineserver -w
[ $status -eq 0 ] || fail "silent install ended with status $status"
for f in "${files[@]}"; do
    cmp -s "$inputs/$f" "$sys/$f" || fail "$f is not in system32 after the install"
done
echo "ok: silent install put ${files[*]} into C:\\windows\\system32"

reg_query || fail "no uninstall key after the install"
[ "$(reg_value DisplayName)" = "3D Voxtra Screen Saver" ] || fail "DisplayName is '$(reg_value DisplayName)'"
[ "$(reg_value Publisher)" = "the 3D Voxtra developers" ] || fail "Publisher is '$(reg_value Publisher)'"
[ "$(reg_value DisplayVersion)" = "1.0.0" ] || fail "DisplayVersion is '$(reg_value DisplayVersion)'"
[ "$(reg_value DisplayIcon)" = 'C:\windows\system32\3dvoxtrass.scr,0' ] || fail "DisplayIcon is '$(reg_value DisplayIcon)'"
uninstall=$(reg_value UninstallString)
quiet=$(reg_value QuietUninstallString)
[ -n "$uninstall" ] && [ "$quiet" = "$uninstall /S" ] || fail "UninstallString '$uninstall', QuietUninstallString '$quiet'"
echo "ok: uninstall key: $(tr -d '\r' <"$log-query.out" | grep -c REG_) values, $quiet"

# The uninstaller as Windows would start it: its path, unquoted, and /S.
uninstaller=${uninstall//\"/}
unixUninstaller=$(wine_run 30 "$log-path" winepath -u "$uninstaller" && tr -d '\r' <"$log-path.out")
[ -f "$unixUninstaller" ] || fail "no uninstaller at $uninstaller"
status=0
wine_run 120 "$log-uninstall" "$uninstaller" /S || status=$?
# It goes on in a copy of itself after this returns.
wineserver -w
[ $status -eq 0 ] || fail "silent uninstall ended with status $status"
for f in "${files[@]}"; do
    [ ! -e "$sys/$f" ] || fail "$f is still in system32 after the uninstall"
done
[ ! -e "$unixUninstaller" ] || fail "the uninstaller is still there"
[ ! -e "$(dirname "$unixUninstaller")" ] || fail "the install folder is still there"
if reg_query; then fail "the uninstall key is still there"; fi
echo "ok: silent uninstall removed the files, the uninstaller and the key"
