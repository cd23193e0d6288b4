#!/usr/bin/env bash
# Builds the Debian package build-deb/3dvoxtra_<version>_<arch>.deb, and the
# source package beside it, with debhelper from the files of this work tree
# (tracked and new, not ignored); the build runs the tests that need no
# display (DEB_BUILD_OPTIONS=nocheck leaves them out). Then checks both
# packages with lintian, pedantic and experimental tags included: any tag
# not overridden in debian/ fails the build. Prints the path of the .deb
# last.
# dpkg-buildpackage writes beside the source folder, so the source is copied
# into build-deb/ first and nothing lands outside this tree.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source "$root/tools/packages.sh"
install_for deb
out="$root/build-deb"
source="$out/3dvoxtra"

rm -rf "$source"
mkdir -p "$source"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
    [ -e "$f" ] && printf '%s\0' "$f"
done | tar -C "$root" --null -T - -cf - | tar -C "$source" -xf -

rm -f "$out"/3dvoxtra_*
(cd "$source" && DEB_BUILD_OPTIONS="parallel=${JOBS:-2} ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage -us -uc >"$out/build.log" 2>&1) || {
    tail -n 60 "$out/build.log"
    echo "dpkg-buildpackage failed; the whole log is in $out/build.log" >&2
    exit 1
}

deb=$(ls "$out"/3dvoxtra_*.deb)
lintian --pedantic --info --display-experimental --fail-on error,warning,info,pedantic,experimental \
    "$out"/3dvoxtra_*.changes
echo "$deb"
