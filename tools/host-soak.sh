#!/usr/bin/env bash
# The saver under the real XScreenSaver daemon for a long while: activated
# and deactivated every few seconds, the settings dialog opened and closed
# after each time, checking that nothing is left behind and that memory stays
# flat (tests/host/host_soak.py). Builds the two programs in build/ first.
#
#   tools/host-soak.sh [--minutes N]      # default 30
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=30
while [ $# -gt 0 ]; do
    case "$1" in
        --minutes) minutes=$2; shift 2 ;;
        *) echo "usage: $0 [--minutes N]" >&2; exit 2 ;;
    esac
done
source tools/packages.sh
install_for test
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"${JOBS:-2}" --target 3dvoxtrass 3DVoxtraSSConfig.exe >/dev/null
# Debian's Python: its python3-pyatspi reads the settings dialog.
/usr/bin/python3 tests/host/host_soak.py "$(command -v cmake)" build "$minutes"
