# Sourced: virtual X displays (Xvfb, started by tests/support/harness.py)
# for the scripts.
#
#   start_virtual_display   uses the display in DISPLAY when it answers, else
#                           starts one of 1920 x 1080 and stops it when the
#                           calling script exits
#   start_private_display SIZE
#                           always starts a display of its own of SIZE
#                           (WIDTHxHEIGHT), exports DISPLAY and leaves its
#                           process id in VOXTRA_XVFB_PID for the caller
#                           to stop
start_virtual_display() {
    export LIBGL_ALWAYS_SOFTWARE=1
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
        return 0
    fi
    start_private_display 1920x1080 || return 1
    trap 'kill $VOXTRA_XVFB_PID 2>/dev/null || true' EXIT
}

start_private_display() {
    export LIBGL_ALWAYS_SOFTWARE=1
    # The harness's Display starts the server; it is the one place that
    # knows how.
    local started
    started=$(python3 "$(dirname "${BASH_SOURCE[0]}")/harness.py" display "$1") || return 1
    export DISPLAY=${started% *}
    VOXTRA_XVFB_PID=${started#* }
}
