# Sourced: starts a virtual X display (Xvfb, 1920 x 1080) unless one is
# already given in DISPLAY, and stops it when the calling script exits.
start_virtual_display() {
    export LIBGL_ALWAYS_SOFTWARE=1
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
        return 0
    fi
    # Xvfb picks a free display number itself and writes it to the given
    # descriptor, so concurrent runs on one machine never race for a number;
    # -noreset keeps it from resetting (and refusing clients meanwhile) each
    # time its last client leaves.
    local numberFile
    numberFile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$numberFile" >/dev/null 2>&1 &
    VOXTRA_XVFB_PID=$!
    trap 'kill $VOXTRA_XVFB_PID 2>/dev/null || true' EXIT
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
