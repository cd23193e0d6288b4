# Sourced by the Windows tests: a private virtual X display and a private
# Wine prefix, and a way to run one Windows program with a time limit.
#
#   wine_setup BUILD_WINDOWS_DIR   starts Xvfb (1280x1024x24), makes or reuses
#                                  BUILD_WINDOWS_DIR/wineprefix (wine.py),
#                                  exports DISPLAY and the Wine settings;
#                                  stops both when the calling script exits
#   wine_run SECONDS OUT PROGRAM [ARG...]
#                                  runs PROGRAM under Wine with stdout in
#                                  OUT.out and stderr in OUT.err; returns its
#                                  exit status (124 when it had to be killed)
#   wine_start OUT PROGRAM [ARG...]   the same in the background; the pid of
#                                  the wine process is in WINE_PID
#   wine_system_dir                the prefix's 64-bit system folder (Unix path)
#   wine_keep_server               keeps Wine's server and services running
#                                  until the script ends: each program then
#                                  starts in a tenth of a second, not five.
#                                  After it, `wineserver -w` never returns.
#
# Wine's output always goes to files: its background services inherit the
# descriptors, and a pipe from them never reaches its end.

source "$(dirname "${BASH_SOURCE[0]}")/../support/xdisplay.sh"

wine_setup() {
    local out
    out=$(realpath "$1")
    command -v wine >/dev/null || { echo "wine is not installed" >&2; return 1; }
    WINE_LOG_DIR="$out/wine-logs"
    mkdir -p "$WINE_LOG_DIR"
    local settings
    settings=$(python3 "$(dirname "${BASH_SOURCE[0]}")/wine.py" prefix "$out/wineprefix") || return 1
    eval "$settings"

    trap wine_teardown EXIT
    # No window manager: Wine's windows go straight onto the X screen.
    start_private_display 1280x1024 || return 1
}

wine_keep_server() {
    wineserver -p >/dev/null 2>&1
    # The first program starts the services; later ones find them.
    wine_run 60 "$WINE_LOG_DIR/warm-up" cmd /c exit 0
}

wine_teardown() {
    # Only our own prefix's server and our own Xvfb.
    [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
    [ -n "${VOXTRA_XVFB_PID:-}" ] && kill "$VOXTRA_XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
}

wine_run() {
    local seconds=$1 out=$2; shift 2
    local status=0
    timeout -k 5 "$seconds" wine "$@" >"$out.out" 2>"$out.err" </dev/null || status=$?
    return $status
}

wine_start() {
    local out=$1; shift
    wine "$@" >"$out.out" 2>"$out.err" </dev/null &
    WINE_PID=$!
}

wine_system_dir() {
    echo "$WINEPREFIX/drive_c/windows/system32"
}
