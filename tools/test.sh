#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite under a
# virtual X display with software OpenGL; then the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets for a
# minute each, a short soak, the saver on bad settings files and pictures, a
# short soak under the real XScreenSaver daemon, the Windows programs
# cross-built and tested under Wine, the Debian package built, installed,
# run and purged, and the package and the Windows programs built once more
# from a clone elsewhere, to the same bytes. Prints the time of every stage.
#
#   tools/test.sh          every stage
#   tools/test.sh --core   the build, the tests that need no display, the
#                          saver's, the settings dialog's and the idle
#                          launcher's end-to-end tests (every way each
#                          program ends, the launcher in each desktop the
#                          release has) and the package: what is checked
#                          on the older release too
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

core=0
case "${1:-}" in
    "") ;;
    --core) core=1 ;;
    -h|--help) source tools/help.sh; help_text "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
esac

stage_names=()
stage_seconds=()
stage_started=0
stage() {
    finish_stage
    stage_names+=("$1")
    stage_started=$(date +%s)
    echo "=== $1"
}
finish_stage() {
    if [ ${#stage_names[@]} -gt ${#stage_seconds[@]} ]; then
        stage_seconds+=($(( $(date +%s) - stage_started )))
        echo "=== ${stage_names[-1]}: ${stage_seconds[-1]} s"
    fi
}
script_started=$(date +%s)

stage "packages"
source "$root/tools/packages.sh"
# Everything every stage needs, in one go, before anything is configured.
if [ $core -eq 1 ]; then
    install_for test deb
else
    install_for test windows deb
fi

source "$root/tests/support/xdisplay.sh"
start_virtual_display
source "$root/tests/support/sanitizer-env.sh"

jobs=${JOBS:-2}

stage "build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOXTRA_WERROR=ON >/dev/null
cmake --build build -j"$jobs"

stage "tests"
if [ $core -eq 1 ]; then
    (cd build && ctest --output-on-failure -j"$jobs" --timeout 900 -L headless &&
        ctest --output-on-failure -j"$jobs" --timeout 900 -R '^(e2e|config|launcher)\.')
else
    # The Windows and package cases have stages of their own below.
    (cd build && ctest --output-on-failure -j"$jobs" --timeout 900 -LE '^(windows|package)$')
fi

# The stages only the whole run has. The test stages run CTest by label;
# fuzzing, the soaks and the bad-input run are not CTest cases: they are
# runs against a time budget or a sanitized build over a table of inputs,
# each one job, judged as a whole.
if [ $core -eq 0 ]; then
    stage "sanitized build"
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOXTRA_WERROR=ON \
        -DVOXTRA_SANITIZE=ON -DVOXTRA_BENCH=OFF >/dev/null
    cmake --build build-asan -j"$jobs"

    stage "sanitized tests"
    (sanitizer_env; cd build-asan && ctest --output-on-failure -j"$jobs" --timeout 900 -LE '^(windows|package)$')

    stage "fuzz build"
    cmake -S tests/fuzz -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    cmake --build build-fuzz -j"$jobs"

    stage "fuzzing"
    # Each target starts from its committed seeds; what it learns goes to a
    # scratch folder. Any crash, leak, sanitizer report, broken check, input
    # slower than 10 s or memory over the limit fails the stage, and the input
    # that did it is kept in build-fuzz/findings/.
    fuzz_seconds=${VOXTRA_FUZZ_SECONDS:-60}
    mkdir -p build-fuzz/findings
    fuzz() {
        local target=$1 seeds=$2
        shift 2
        local scratch
        scratch=$(mktemp -d /tmp/voxtra-fuzz-"$target".XXXXXX)
        echo "--- $target for $fuzz_seconds s"
        local status=0
        "build-fuzz/$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=512 \
            -print_final_stats=1 -artifact_prefix="$root/build-fuzz/findings/$target-" "$@" \
            "$scratch" "$root/tests/fuzz/corpus/$seeds" >"build-fuzz/$target.log" 2>&1 || status=$?
        rm -rf "$scratch"
        grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "build-fuzz/$target.log" || true
        if [ "$status" != 0 ]; then
            tail -n 60 "build-fuzz/$target.log"
            echo "$target failed (status $status); the input is in build-fuzz/findings/"
            return 1
        fi
    }
    fuzz SettingsFuzzer settings
    fuzz PictureFuzzer picture -malloc_limit_mb=300
    fuzz GameCommandsFuzzer game -max_len=1024

    stage "short soak"
    tools/soak.sh --short

    stage "bad input"
    # The sanitized saver on bad settings files and pictures, each on its own
    # virtual display.
    (sanitizer_env; python3 tests/soak/bad_input.py build-asan/3dvoxtrass)

    stage "host soak"
    # Activations and settings dialogs for a minute and a half under the real
    # XScreenSaver daemon; tools/host-soak.sh --minutes 30 is the long one.
    tools/host-soak.sh --minutes 1.5

    stage "windows build"
    # The Windows programs and their setup program, cross-built with MinGW-w64
    # against static libraries built from Debian's own sources.
    packaging/build-windows.sh

    stage "windows tests"
    # The same programs under Wine on virtual displays, one at a time: they
    # share the build's Wine prefix.
    (cd build && ctest --output-on-failure -L '^windows$')
fi

stage "package"
# Last: the package is on the system only during this stage, so the tests
# before it never find the installed programs. Built, installed, tested as
# installed and purged (tests/package/CMakeLists.txt).
(cd build && VOXTRA_PACKAGE_TESTS=1 ctest --output-on-failure -L '^package$')

if [ $core -eq 0 ]; then
    stage "reproducible"
    # The last commit built again from a fresh clone, in another folder,
    # under another umask, time zone and locale: the same package and
    # Windows programs, bit for bit, as the stages above made.
    tools/check-reproducible.sh --reuse
fi

finish_stage
echo "=== stage times"
for i in "${!stage_names[@]}"; do
    printf '%-16s %5d s\n' "${stage_names[$i]}" "${stage_seconds[$i]}"
done
printf '%-16s %5d s\n' "total" $(( $(date +%s) - script_started ))
echo "All tests passed."
