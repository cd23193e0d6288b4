#!/usr/bin/env bash
# The Debian package, installed and removed for real, around the package's
# test cases (CTest's fixture: package.install first, package.purge last):
#
#   package-fixture.sh install STATE   builds the package (its build-time
#       tests passing, lintian clean), notes which of its paths exist
#       already, installs it with apt-get and leaves STATE/installed
#   package-fixture.sh autopkgtest STATE   the package's autopkgtest
#       (debian/tests) on this system (the null virtualisation server)
#   package-fixture.sh purge STATE     purges it and checks that every file it
#       brought is gone
#
# It changes the system, so it runs only with VOXTRA_PACKAGE_TESTS=1
# (tools/test.sh sets it); otherwise each step ends with 77, counted as
# skipped, and so does every step after an install that did not happen. Uses
# sudo for apt-get unless run as root. The package is on the system only
# between install and purge, so the build-tree tests never find the
# installed programs on PATH.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
step=${1:?step}
state=$(realpath -m "${2:?state folder}")
skipped=77

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

purge_package() {
    if dpkg -s 3dvoxtra >/dev/null 2>&1; then
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq 3dvoxtra >/dev/null
    fi
}

if [ "${VOXTRA_PACKAGE_TESTS:-}" != 1 ]; then
    echo "SKIP: installs a package on this system; set VOXTRA_PACKAGE_TESTS=1 to run it"
    exit $skipped
fi
if [ "$step" != install ] && [ ! -f "$state/installed" ]; then
    echo "SKIP: the package was not installed by package.install"
    exit $skipped
fi

case "$step" in
install)
    if dpkg -s 3dvoxtra >/dev/null 2>&1; then
        echo "3dvoxtra is installed already; these tests install and purge it themselves" >&2
        exit 1
    fi
    rm -rf "$state"
    mkdir -p "$state"
    packaging/build-deb.sh
    deb=$(ls "$root"/build-deb/3dvoxtra_*_amd64.deb)
    # Which of the package's paths existed before it came (shared folders
    # such as /usr/bin): those stay after the purge, all others must go.
    dpkg-deb -c "$deb" | awk '{ sub(/^\./, "", $6); print $6 }' | sed 's:/$::' | grep -v '^$' >"$state/contents"
    while read -r path; do
        if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
    done <"$state/contents" >"$state/before"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null \
        || { purge_package; exit 1; }
    dpkg -L 3dvoxtra | grep -v '^/\.$' >"$state/listed"
    echo "$deb" >"$state/installed"
    ;;
autopkgtest)
    autopkgtest --no-built-binaries "$(cat "$state/installed")" "$root/build-deb/3dvoxtra/" -- null
    ;;
purge)
    purge_package
    rm -f "$state/installed"
    left=()
    while read -r path; do
        grep -qxF "$path" "$state/before" && continue
        if [ -e "$path" ] || [ -L "$path" ]; then left+=("$path"); fi
    done <"$state/listed"
    if [ ${#left[@]} -gt 0 ]; then
        printf 'left behind by the purge: %s\n' "${left[@]}" >&2
        exit 1
    fi
    echo "PASS purge: $(wc -l <"$state/listed") paths listed by dpkg -L, none of the package's own left"
    ;;
*)
    echo "unknown step: $step" >&2
    exit 2
    ;;
esac
