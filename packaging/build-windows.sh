#!/usr/bin/env bash
# Cross-builds the Windows programs and their setup program on Debian.
#
#   packaging/build-windows.sh              dependencies, then the programs and setup
#   packaging/build-windows.sh --deps-only  only the static dependencies and
#                                           the toolchain check
#
# Dependencies (freeglut, libjpeg-turbo from Debian's source packages,
# GoogleTest from /usr/src/googletest) are built once into a cache folder,
# ${VOXTRA_WINDOWS_CACHE:-build-windows/deps}; a later run finds their stamps
# and fetches and builds nothing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=tools/packages.sh
source tools/packages.sh

depsOnly=0
for arg in "$@"; do
    case "$arg" in
        --deps-only) depsOnly=1 ;;
        -h|--help) source tools/help.sh; help_text "$0"; exit 0 ;;
        *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done

install_for windows

# The time that what is built carries (the setup program stores its files'
# times): a SOURCE_DATE_EPOCH already set, else the last commit's, else, in
# a tree without git, the Debian changelog's, as dpkg-buildpackage takes it.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if [ -e "$root/.git" ]; then
        SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
    else
        SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Timestamp)
    fi
fi
export SOURCE_DATE_EPOCH

out="$root/build-windows"
cache=$(realpath -m "${VOXTRA_WINDOWS_CACHE:-$out/deps}")
prefix="$cache/prefix"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs=2

gtestVersion=$(dpkg-query -W -f '${Version}' googletest)

mkdir -p "$cache"/{src,build,stamps,logs} "$prefix"
logDir="$cache/logs"

# A stamp holds what its step was built from; a step reruns when that changes.
toolchainHash=$(sha256sum "$toolchain" | cut -c1-16)
stamp_current() { [ -f "$cache/stamps/$1" ] && [ "$(cat "$cache/stamps/$1")" = "$2" ]; }
stamp_write() { printf '%s' "$2" >"$cache/stamps/$1"; }

# Runs a step with its output in a log, showing the log's end if it fails.
logged() {
    local name=$1; shift
    local log="$logDir/$name.log"
    if ! "$@" >"$log" 2>&1; then
        echo "FAILED: $name; the end of $log:" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
}

# apt with a configuration of its own: the archive the machine already uses,
# as deb-src, with lists and cache inside our cache folder. The system's apt
# settings and state stay untouched.
aptDir="$cache/apt"
apt_private_options() {
    aptOptions=(
        -o Dir::Etc::SourceList="$aptDir/sources.list"
        -o Dir::Etc::SourceParts="$aptDir/sources.list.d"
        -o Dir::State::Lists="$aptDir/lists"
        -o Dir::Cache="$aptDir/cache"
        -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
        -o APT::Sandbox::User=root
    )
}
apt_private() {
    local aptOptions
    apt_private_options
    apt-get "${aptOptions[@]}" "$@"
}
# showsrc is apt-cache's: apt 3.0's apt-get no longer takes it.
apt_cache_private() {
    local aptOptions
    apt_private_options
    apt-cache "${aptOptions[@]}" "$@"
}
# The machine's own sources, each turned to deb-src.
machine_sources_as_deb_src() {
    local f n=0
    : >"$aptDir/sources.list"
    rm -f "$aptDir"/sources.list.d/*
    [ -f /etc/apt/sources.list ] &&
        sed -nE 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$aptDir/sources.list"
    for f in /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        # Counted apart: a count made in sed's redirection would stay in sed's process.
        n=$((n + 1))
        sed -nE 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >"$aptDir/sources.list.d/$n.list"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        n=$((n + 1))
        sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$aptDir/sources.list.d/$n.sources"
    done
    return 0
}
# The lists are read again whenever the machine's sources change (another
# release, another archive), so the versions are always the running
# release's.
apt_private_update() {
    local sourcesHash
    mkdir -p "$aptDir"/{sources.list.d,lists/partial,cache/archives/partial}
    machine_sources_as_deb_src
    sourcesHash=$(cat "$aptDir/sources.list" "$aptDir"/sources.list.d/* 2>/dev/null | sha256sum | cut -c1-16)
    stamp_current apt.updated "$sourcesHash" && return 0
    logged apt-update apt_private update
    stamp_write apt.updated "$sourcesHash"
}
# The newest version of a source package that the running release ships.
source_version() {  # PACKAGE
    local v newest=""
    for v in $(apt_cache_private showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p'); do
        if [ -z "$newest" ] || dpkg --compare-versions "$v" gt "$newest"; then newest=$v; fi
    done
    [ -n "$newest" ] || { echo "the machine's sources hold no source package $1" >&2; exit 1; }
    echo "$newest"
}
# The folder that apt-get source makes of a version of a package.
source_dir() {  # PACKAGE VERSION
    local upstream=${2#*:}
    echo "$cache/src/$1-${upstream%-*}"
}
fetch_source() {  # PACKAGE VERSION -> extracts into source_dir
    local pkg=$1 ver=$2 dir
    dir=$(source_dir "$pkg" "$ver")
    if stamp_current "$pkg.fetched" "$ver" && [ -d "$dir" ]; then
        return 0
    fi
    echo "Fetching the Debian source package $pkg $ver"
    rm -rf "$dir"
    if ! (cd "$cache/src" && apt_private source "$pkg=$ver" >"$logDir/fetch-$pkg.log" 2>&1); then
        rm -rf "$dir"
        fetch_source_in_parts "$pkg" "$ver" "$dir"
    fi
    [ -d "$dir" ] || { echo "apt-get source did not make $dir" >&2; exit 1; }
    stamp_write "$pkg.fetched" "$ver"
}
# An archive may hold only some files of a source package (a partial mirror
# that lacks the .dsc, say), and then apt-get source gets none. The package
# is then made from the files the archive has, each still checked by apt
# against the release's signed index: the upstream tarball, which it must
# have, and Debian's changes with their patches, where it has them.
fetch_source_in_parts() {  # PACKAGE VERSION DIR
    local pkg=$1 ver=$2 dir=$3 parts="$cache/src/$1-parts" uri file hash orig="" debian=""
    local log="$logDir/fetch-$pkg-parts.log" aptOptions patch
    apt_private_options
    rm -rf "$parts" && mkdir -p "$parts"
    while read -r uri file _ hash; do
        uri=${uri//\'/}
        case "$file" in
            *.orig.tar.*) ;;
            *.debian.tar.*) ;;
            *) continue ;;
        esac
        if /usr/lib/apt/apt-helper "${aptOptions[@]}" download-file "$uri" "$parts/$file" "$hash" >>"$log" 2>&1; then
            case "$file" in
                *.orig.tar.*) orig="$parts/$file" ;;
                *) debian="$parts/$file" ;;
            esac
        fi
    done < <(apt_private source --print-uris "$pkg=$ver" 2>>"$log" | grep "^'")
    [ -n "$orig" ] || { echo "the archive holds no upstream tarball of $pkg $ver; see $log" >&2; exit 1; }
    mkdir -p "$dir"
    tar -xf "$orig" -C "$dir" --strip-components=1
    if [ -z "$debian" ]; then
        echo "  the archive holds only the upstream tarball of $pkg $ver: building it without Debian's patches"
        return 0
    fi
    tar -xf "$debian" -C "$dir"
    if [ -f "$dir/debian/patches/series" ]; then
        while read -r patch _; do
            case "$patch" in ''|'#'*) continue ;; esac
            patch -d "$dir" -p1 --forward --batch <"$dir/debian/patches/$patch" >>"$log" 2>&1 ||
                { echo "Debian's patch $patch does not apply to $pkg $ver; see $log" >&2; exit 1; }
        done <"$dir/debian/patches/series"
    fi
    echo "  the archive lacks part of $pkg $ver: built from its upstream tarball and Debian's patches"
}

cmake_dep() {  # NAME SOURCE-DIR CMAKE-OPTION...
    local name=$1 src=$2; shift 2
    local bdir="$cache/build/$name"
    rm -rf "$bdir"
    logged "configure-$name" cmake -S "$src" -B "$bdir" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" \
        "$@"
    logged "build-$name" cmake --build "$bdir" -j"$jobs"
    logged "install-$name" cmake --install "$bdir"
}

build_deps() {
    local key freeglutVersion jpegVersion
    apt_private_update
    freeglutVersion=$(source_version freeglut)
    jpegVersion=$(source_version libjpeg-turbo)
    key="$freeglutVersion $toolchainHash"
    if ! stamp_current freeglut.built "$key"; then
        fetch_source freeglut "$freeglutVersion"
        echo "Building freeglut $freeglutVersion (static) for Windows"
        cmake_dep freeglut "$(source_dir freeglut "$freeglutVersion")" \
            -DFREEGLUT_BUILD_STATIC_LIBS=ON \
            -DFREEGLUT_BUILD_SHARED_LIBS=OFF \
            -DFREEGLUT_BUILD_DEMOS=OFF \
            -DFREEGLUT_GLES=OFF
        stamp_write freeglut.built "$key"
    fi

    key="$jpegVersion $toolchainHash"
    if ! stamp_current libjpeg-turbo.built "$key"; then
        fetch_source libjpeg-turbo "$jpegVersion"
        echo "Building libjpeg-turbo $jpegVersion (static, SIMD) for Windows"
        # REQUIRE_SIMD: a missing nasm must fail the build, not quietly
        # give a slower library.
        cmake_dep libjpeg-turbo "$(source_dir libjpeg-turbo "$jpegVersion")" \
            -DENABLE_SHARED=OFF \
            -DENABLE_STATIC=ON \
            -DWITH_SIMD=ON \
            -DREQUIRE_SIMD=ON \
            -DWITH_TURBOJPEG=OFF \
            -DCMAKE_ASM_NASM_COMPILER=nasm
        stamp_write libjpeg-turbo.built "$key"
    fi

    key="$gtestVersion $toolchainHash"
    if ! stamp_current googletest.built "$key"; then
        echo "Building GoogleTest (static) for Windows"
        cmake_dep googletest /usr/src/googletest \
            -DBUILD_SHARED_LIBS=OFF \
            -DBUILD_GMOCK=ON \
            -DINSTALL_GTEST=ON
        stamp_write googletest.built "$key"
    fi
    echo "Dependencies ready in $prefix"
}

SECONDS=0
build_deps
# The toolchain check: a small GLUT and JPEG program built as the shipped
# ones are, which tests/windows/smoke-test.sh runs under Wine.
echo "Building the toolchain check"
logged smoke-configure cmake -S tests/windows/smoke -B "$out/smoke" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release
logged smoke-build cmake --build "$out/smoke" -j"$jobs"
if [ $depsOnly -eq 1 ]; then
    echo "Done in ${SECONDS}s"
    exit 0
fi

# The project: programs at the top of the build folder, as on Linux.
bdir="$out/build"
logDir="$out/logs"
mkdir -p "$logDir"
echo "Building the programs for Windows"
# The toolchain file's flags reach a build folder only when it is first
# configured (CMake keeps them in its cache), so a changed toolchain file
# starts the folder afresh.
[ "$(cat "$bdir/toolchain-stamp" 2>/dev/null)" = "$toolchainHash" ] || rm -rf "$bdir"
logged project-configure cmake -S . -B "$bdir" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release \
    -DVOXTRA_BENCH=OFF
printf '%s' "$toolchainHash" >"$bdir/toolchain-stamp"
logged project-build cmake --build "$bdir" -j"$jobs"

# Copies only what changed, keeping times, so an unchanged build leaves the
# setup program alone.
place() {  # FROM TO
    cmp -s "$1" "$2" || cp -p "$1" "$2"
}
# The saver is a Windows program whose name ends in .scr.
place_program() {  # WANTED-NAME CANDIDATE...
    local want=$1 c; shift
    for c in "$@"; do
        if [ -f "$bdir/$c" ]; then
            place "$bdir/$c" "$out/$want"
            return 0
        fi
    done
    echo "not built: $want (looked for $* in $bdir)" >&2
    exit 1
}
place_program 3dvoxtrass.scr 3dvoxtrass.scr 3dvoxtrass.exe
place_program 3DVoxtraSSConfig.exe 3DVoxtraSSConfig.exe
place default.JPG "$out/default.JPG"
# What the setup program installs beside its uninstaller.
place LICENSE "$out/LICENSE"
place README.md "$out/README.md"

setup="$out/3DVoxtraSetup.exe"
stale=0
[ -f "$setup" ] || stale=1
for f in "$out/3dvoxtrass.scr" "$out/3DVoxtraSSConfig.exe" "$out/LICENSE" "$out/README.md" \
         packaging/dist/windows/installer.nsi packaging/dist/windows/3dvoxtra.ico CMakeLists.txt; do
    [ "$f" -nt "$setup" ] && stale=1
done
epochStamp="$bdir/setup-epoch"
[ "$(cat "$epochStamp" 2>/dev/null)" = "$SOURCE_DATE_EPOCH" ] || stale=1
if [ $stale -eq 1 ]; then
    echo "Making the setup program"
    version=$(cmake -P "$root/cmake/project_version.cmake")
    # File stores each file's time in the setup program: the build's time,
    # not the moment the file was made or copied here, so that every build
    # of a commit gives the same setup program.
    touch -m -d "@$SOURCE_DATE_EPOCH" "$out/3dvoxtrass.scr" "$out/3DVoxtraSSConfig.exe" \
        "$out/LICENSE" "$out/README.md"
    logged makensis makensis -V2 \
        -DINPUT_DIR="$out" -DOUTPUT_FILE="$setup" -DVERSION="$version" \
        "$root/packaging/dist/windows/installer.nsi"
    printf '%s' "$SOURCE_DATE_EPOCH" >"$epochStamp"
fi
echo "Done in ${SECONDS}s: $out/3dvoxtrass.scr, $out/3DVoxtraSSConfig.exe, $setup"
