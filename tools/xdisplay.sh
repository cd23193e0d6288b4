# Sourced: virtual X displays (Xvfb) for the scripts.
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
    # Xvfb picks a free display number itself and writes it to the given
    # descriptor, so concurrent runs on one machine never race for a number;
    # -noreset keeps it from resetting (and refusing clients meanwhile) each
    # time its last client leaves.
    local numberFile
    numberFile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$numberFile" >/dev/null 2>&1 &
    VOXTRA_XVFB_PID=$!
    local n=""
    for _ in $(seq 1 100); do
        n=$(head -n 1 "$numberFile" 2>/dev/null || true)
        [ -n "$n" ] && break
        sleep 0.1
    done
    rm -f "$numberFile"
    if [ -z "$n" ]; then
        echo "could not start a virtual X display" >&2
        return 1
    fi
    export DISPLAY=":$n"
    for _ in $(seq 1 50); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "virtual X display :$n does not answer" >&2
    return 1
}
