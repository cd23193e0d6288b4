#!/usr/bin/env bash
# The Debian package, installed and removed for real: builds it (its
# build-time tests passing, lintian clean), installs it with apt-get, runs
# its autopkgtest and the saver under MATE's and Xfce's screen savers, then
# purges it and checks that every file it brought is gone. Uses sudo for apt-get unless run as root. The package
# is on the system only while this script runs, and is purged however it
# ends, so the build-tree tests never find the installed programs on PATH.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
source "$root/tools/packages.sh"
install_for deb test

if dpkg -s 3dvoxtra >/dev/null 2>&1; then
    echo "3dvoxtra is installed already; this test installs and purges it itself" >&2
    exit 1
fi

tools/build-deb.sh
deb=$(ls "$root"/build-deb/3dvoxtra_*_amd64.deb)

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# Which of the package's paths existed before it came (shared folders such as
# /usr/bin): those stay after the purge, all others must go.
scratch=$(mktemp -d /tmp/voxtra-package.XXXXXX)
purge() {
    if dpkg -s 3dvoxtra >/dev/null 2>&1; then
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq 3dvoxtra >/dev/null
    fi
}
trap 'purge; rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM HUP

dpkg-deb -c "$deb" | awk '{ sub(/^\./, "", $6); print $6 }' | sed 's:/$::' | grep -v '^$' >"$scratch/contents"
while read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
done <"$scratch/contents" >"$scratch/before"

$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
dpkg -L 3dvoxtra | grep -v '^/\.$' >"$scratch/listed"

# Debian's own way first: the package's autopkgtest (debian/tests: the saver,
# the hosts' entries and the dialog, installed), run on this system (the
# null virtualisation server) from the package's source tree.
autopkgtest --no-built-binaries "$deb" "$root/build-deb/3dvoxtra/" -- null

cases=(mate_screensaver)
# Xfce's screen saver is there from Debian 13 on.
if command -v xfce4-screensaver >/dev/null; then
    cases+=(xfce_screensaver)
else
    echo "SKIP xfce_screensaver: xfce4-screensaver is not installed on this release"
fi
for case in "${cases[@]}"; do
    timeout 300 python3 tests/package/package_e2e.py "$case"
done

purge
left=()
while read -r path; do
    grep -qxF "$path" "$scratch/before" && continue
    if [ -e "$path" ] || [ -L "$path" ]; then left+=("$path"); fi
done <"$scratch/listed"
if [ ${#left[@]} -gt 0 ]; then
    printf 'left behind by the purge: %s\n' "${left[@]}" >&2
    exit 1
fi
echo "PASS purge: $(wc -l <"$scratch/listed") paths listed by dpkg -L, none of the package's own left"
