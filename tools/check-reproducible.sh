#!/usr/bin/env bash
# Checks that the last commit builds to the same bytes every time: the
# Debian packages (build-deb/*.deb) and the Windows saver, settings dialog
# and setup program. A second build, made from a fresh clone in another
# folder, later, under another umask, time zone and locale, must equal the
# first bit for bit; where a file differs, diffoscope shows how and the
# check fails. Prints the SHA-256 sum of every file that agrees.
#
#   tools/check-reproducible.sh          both builds from fresh clones, one
#                                        after the other
#   tools/check-reproducible.sh --reuse  the first build is this tree's own
#                                        build-deb/ and build-windows/ (what
#                                        tools/test.sh has just made), when
#                                        the tree holds the last commit as is
#
# Both Windows builds use the same static libraries, this tree's
# build-windows/deps (or $VOXTRA_WINDOWS_CACHE).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/packages.sh

reuse=0
case "${1:-}" in
    "") ;;
    --reuse) reuse=1 ;;
    -h|--help) source tools/help.sh; help_text "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
esac

install_for deb windows
commit=$(git rev-parse HEAD)
cache=$(realpath -m "${VOXTRA_WINDOWS_CACHE:-$root/build-windows/deps}")
windowsFiles=(3dvoxtrass.scr 3DVoxtraSSConfig.exe 3DVoxtraSetup.exe)

scratch=$(mktemp -d /tmp/voxtra-reproducible.XXXXXX)
keep=0
trap '[ $keep -eq 1 ] || rm -rf "$scratch"' EXIT

# Clones the commit into DIR and builds the package and the Windows
# programs there, in the environment it is called in; NAME names its logs.
# A failed build keeps the scratch folder with its log.
build_clone() {  # DIR NAME
    local dir=$1 name=$2 from=$SECONDS
    echo "--- $name build in $dir at $(date -u '+%H:%M:%S') UTC: umask $(umask), TZ=${TZ:-(unset)}, locale $(current_locale)"
    mkdir -p "$(dirname "$dir")"
    git clone -q --no-checkout "$root" "$dir" && git -C "$dir" checkout -q --detach "$commit" || return 1
    if ! (cd "$dir" && packaging/build-deb.sh) >"$scratch/$name-deb.log" 2>&1; then
        tail -n 40 "$scratch/$name-deb.log"
        echo "the $name package build failed; its log: $scratch/$name-deb.log" >&2
        return 1
    fi
    if ! (cd "$dir" && VOXTRA_WINDOWS_CACHE="$cache" packaging/build-windows.sh) >"$scratch/$name-windows.log" 2>&1; then
        tail -n 40 "$scratch/$name-windows.log"
        echo "the $name Windows build failed; its log: $scratch/$name-windows.log" >&2
        return 1
    fi
    echo "    built in $((SECONDS - from)) s"
}
current_locale() {
    locale 2>/dev/null | sed -n 's/^LC_CTYPE="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p'
}

if [ $reuse -eq 1 ]; then
    if [ -n "$(git status --porcelain)" ]; then
        echo "This tree differs from its last commit, so its builds are not the commit's: building the commit twice."
        reuse=0
    else
        for f in "${windowsFiles[@]/#/build-windows/}"; do
            [ -f "$f" ] || { echo "No $f here: building the commit twice."; reuse=0; break; }
        done
        compgen -G 'build-deb/*.deb' >/dev/null || { echo "No package in build-deb/: building the commit twice."; reuse=0; }
    fi
fi
if [ $reuse -eq 1 ]; then
    first=$root
    echo "--- first build: this tree's, at $(git log -1 --format=%h)"
else
    first=$scratch/first/3dvoxtra
    build_clone "$first" first || { keep=1; exit 1; }
fi

# The second build differs from the first in all that must not matter: its
# folder (another name and depth), its time (it starts when the first is
# done), its umask, a time zone 12:45 ahead of UTC, and its locale. Its
# package leaves out the build-time tests: they only run the programs, and
# the comparison with the first build, made with them, shows that they
# change no byte.
second=$scratch/second/with/a/deeper/folder/3dvoxtra
otherUmask=0077
[ "$(umask)" = 0077 ] && otherUmask=0022
otherLocale=C
case "$(current_locale)" in C|POSIX|"") otherLocale=C.UTF-8 ;; esac
(
    umask "$otherUmask"
    export TZ=XST-12:45 LC_ALL=$otherLocale
    export DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}"
    build_clone "$second" second
) || { keep=1; exit 1; }

# The lists of packages must agree too.
firstDebs=$(cd "$first" && ls build-deb/*.deb)
secondDebs=$(cd "$second" && ls build-deb/*.deb)
if [ "$firstDebs" != "$secondDebs" ]; then
    keep=1
    printf 'The two builds made different packages:\n%s\nand\n%s\n' "$firstDebs" "$secondDebs" >&2
    exit 1
fi

different=()
for f in $firstDebs "${windowsFiles[@]/#/build-windows/}"; do
    if cmp -s "$first/$f" "$second/$f"; then
        (cd "$first" && sha256sum "$f")
    else
        different+=("$f")
    fi
done
if [ ${#different[@]} -eq 0 ]; then
    echo "The two builds of $(git log -1 --format=%h) are the same, bit for bit."
    exit 0
fi

keep=1
install_for --no-recommends differences
for f in "${different[@]}"; do
    report="$scratch/$(basename "$f").diffoscope.txt"
    diffoscope --text "$report" "$first/$f" "$second/$f" >/dev/null 2>&1 || true
    echo "=== $f differs; the start of what diffoscope finds (all of it in $report):"
    head -n 60 "$report"
done
echo "Not reproducible: ${different[*]}. Both builds are kept in $scratch." >&2
exit 1
