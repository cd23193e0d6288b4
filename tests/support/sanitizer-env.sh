# Sourced by tools/test.sh and tools/soak.sh: the environment in which the
# programs built with -DVOXTRA_SANITIZE=ON run. Call sanitizer_env in a
# subshell around those programs only.
sanitizer_env() {
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    # verify_asan_link_order=0: the OpenGL driver is preloaded (below), so the
    # runtime is not the first library; no preloaded library defines an
    # allocation function, so ASan still sees every allocation.
    export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:verify_asan_link_order=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
    # Mesa unloads its driver when the display closes at exit, before the leak
    # check runs; its leaks would then come from an unknown module that no
    # suppression can name. Preloaded, the driver stays.
    local driver
    driver="/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so"
    if [ -f "$driver" ]; then
        export LD_PRELOAD="$driver${LD_PRELOAD:+ $LD_PRELOAD}"
    fi
}
