# Sourced: starts a virtual X display (Xvfb, 1920 x 1080) unless one is
# already given in DISPLAY, and stops it when the calling script exits.
start_virtual_display() {
    export LIBGL_ALWAYS_SOFTWARE=1
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
        return 0
    fi
    local n
    for n in $(seq 90 140); do
        [ -e "/tmp/.X${n}-lock" ] && continue
        Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
        VOXTRA_XVFB_PID=$!
        export DISPLAY=":$n"
        for _ in $(seq 1 50); do
            xdpyinfo >/dev/null 2>&1 && break
            sleep 0.1
        done
        if xdpyinfo >/dev/null 2>&1; then
            trap 'kill $VOXTRA_XVFB_PID 2>/dev/null || true' EXIT
            return 0
        fi
        kill $VOXTRA_XVFB_PID 2>/dev/null || true
    done
    echo "could not start a virtual X display" >&2
    return 1
}
