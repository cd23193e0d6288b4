#!/usr/bin/env bash
# The end-to-end tests on a busy machine: every core kept busy by processes
# that only compute, the display tests run several rounds, then the settings
# dialogs' cases (GTK, and Windows under Wine where packaging/build-windows.sh
# has made the programs) more rounds. A round that fails stops the run with
# its failures shown; the last line says how many rounds passed.
#
#   tools/busy-check.sh [--rounds N] [--dialog-rounds M] [--busy K]
#
#   --rounds N         rounds of every display test (default 3)
#   --dialog-rounds M  rounds of the dialog cases (default 10)
#   --busy K           processes that keep a core busy (default: the cores)
#
# It builds what it tests in build/, as tools/test.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/help.sh

rounds=3
dialog_rounds=10
busy=$(nproc)
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds=$2; shift 2 ;;
        --dialog-rounds) dialog_rounds=$2; shift 2 ;;
        --busy) busy=$2; shift 2 ;;
        -h|--help) help_text "$0"; exit 0 ;;
        *) echo "unknown option: $1" >&2; help_text "$0" >&2; exit 2 ;;
    esac
done

source tools/packages.sh
install_for test
source tests/support/xdisplay.sh
start_virtual_display

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOXTRA_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"

# The busy processes are this script's own, ended by their ids.
hogs=()
end_hogs() {
    [ ${#hogs[@]} -eq 0 ] || kill "${hogs[@]}" 2>/dev/null || true
}
trap end_hogs EXIT
for _ in $(seq 1 "$busy"); do
    (while :; do :; done) &
    hogs+=($!)
done
echo "=== $busy busy processes: ${hogs[*]}"

# ROUNDS WHAT CTEST-ARGUMENTS...
run_rounds() {
    local count=$1 what=$2 round started
    shift 2
    for round in $(seq 1 "$count"); do
        started=$(date +%s)
        if ! (cd build && ctest --output-on-failure -j2 --timeout 900 "$@"); then
            echo "=== $what: round $round of $count FAILED ($(( round - 1 )) passed before it)"
            return 1
        fi
        echo "=== $what: round $round of $count passed in $(( $(date +%s) - started )) s"
    done
}

run_rounds "$rounds" "display tests" -L '^display$'
run_rounds "$dialog_rounds" "dialog cases" -R '^(config|windows\.dialog)\.'
echo "=== busy machine: $rounds rounds of the display tests and $dialog_rounds of the dialog cases passed"
