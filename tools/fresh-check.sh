#!/usr/bin/env bash
# Runs a command of this project on a fresh Debian system, as a newcomer
# would meet it:
#
#   tools/fresh-check.sh tools/test.sh                      # Debian 13
#   tools/fresh-check.sh --release bookworm tools/run.sh    # Debian 12
#   tools/fresh-check.sh --keep tools/run.sh   # the root is kept afterwards
#
# Makes a new root of the release (trixie, Debian 13, unless --release says
# otherwise) with mmdebstrap from this machine's own apt sources, their
# suites renamed to the release's (and its apt settings for fetching),
# holding the base system, git and sudo and nothing else; clones the
# committed project into it (a clean clone of HEAD: uncommitted changes are
# not taken); and runs COMMAND there
# as root from the clone, in a chroot with its own mount and process
# namespaces. Every package the command needs must come from the command
# itself. When the command ends, however it ends, every process it left is
# gone with its namespace, nothing stays mounted, and the root is removed
# (unless --keep). Ends with the command's status.
#
# VOXTRA_FRESH_DIR is the folder the root is made in (default /var/tmp).
# CI, JOBS and the VOXTRA_* variables are passed on to the command.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tools/packages.sh"
source "$here/tools/help.sh"

keep=0
release=trixie
while [ $# -gt 0 ]; do
    case "$1" in
        --keep) keep=1; shift ;;
        --release) release=${2:?--release takes a codename}; shift 2 ;;
        *) break ;;
    esac
done
case "$release" in
    bookworm|trixie) ;;
    *) echo "fresh-check: release '$release' is not one the project supports (bookworm, trixie)" >&2; exit 2 ;;
esac
if [ $# -eq 0 ] || [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
    help_text "$0"
    [ $# -eq 0 ] && exit 2 || exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "fresh-check: must run as root (it makes a chroot and mounts in it)" >&2
    exit 2
fi

install_for fresh-check

started=$(date +%s)
root=$(mktemp -d "${VOXTRA_FRESH_DIR:-/var/tmp}/voxtra-fresh.XXXXXX")
sourcesDir="$root.sources"
inner=""
cleanup() {
    local status=$?
    trap - EXIT INT TERM HUP
    # The command's namespace dies with its first process; every other
    # process of it goes with it.
    if [ -n "$inner" ] && kill -0 "$inner" 2>/dev/null; then
        kill -TERM "$inner" 2>/dev/null || true
        for _ in $(seq 1 50); do kill -0 "$inner" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$inner" 2>/dev/null || true
        wait "$inner" 2>/dev/null || true
    fi
    # Mounts were made only inside the command's namespace; anything still
    # mounted here under the root (it should never be) is left for a person
    # to see rather than deleted through.
    if findmnt -rn -o TARGET | grep -q "^$root"; then
        echo "fresh-check: still mounted under $root; not removed" >&2
        exit 1
    fi
    if [ $keep -eq 1 ]; then
        echo "fresh-check: root kept in $root"
    else
        rm -rf --one-file-system "$root"
    fi
    rm -rf "$sourcesDir"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The machine's own sources, as its apt reads them but with their suites
# (bookworm, bookworm-updates, trixie-security...) named for the release,
# and the settings that say how it fetches (proxies, checks of dated
# archives).
sources=()
mkdir -p "$sourcesDir"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -s "$f" ] || continue
    sed -E "s/\b(bookworm|trixie)(-(updates|security|backports))?\b/$release\2/g" "$f" \
        >"$sourcesDir/$(basename "$f")"
    sources+=("$sourcesDir/$(basename "$f")")
done
if [ ${#sources[@]} -eq 0 ]; then
    echo "fresh-check: this machine has no apt sources" >&2
    exit 1
fi
aptopts=()
for f in /etc/apt/apt.conf /etc/apt/apt.conf.d/*; do
    [ -f "$f" ] && grep -q 'Acquire' "$f" && aptopts+=(--aptopt="$f")
done

echo "=== fresh $release root in $root"
# In a mount namespace of its own, so that what mmdebstrap mounts while it
# works cannot outlive it, however it ends. The root is thrown away, so dpkg
# there need not flush every file it unpacks.
unshare --mount --propagation private --fork --kill-child \
    mmdebstrap --variant=apt --mode=root --include=git,sudo,ca-certificates \
    --dpkgopt=force-unsafe-io \
    "${aptopts[@]}" "$release" "$root" "${sources[@]}" >"$root.log" 2>&1 || {
    tail -n 30 "$root.log" >&2
    rm -f "$root.log"
    echo "fresh-check: mmdebstrap failed" >&2
    exit 1
}
rm -f "$root.log"
echo "=== root made in $(( $(date +%s) - started )) s"

# A clean clone of what is committed, owned by root like the rest.
git clone -q --no-hardlinks "$here" "$root/root/3dvoxtra"
git -C "$root/root/3dvoxtra" log -1 --format='=== project at %h %s'

passed=(CI="${CI:-}")
for v in JOBS $(compgen -v VOXTRA_ || true); do
    [ "$v" = VOXTRA_FRESH_DIR ] || [ -z "${!v+set}" ] && continue
    passed+=("$v=${!v}")
done

# A private mount and process namespace: the kernel ends every process the
# command leaves once its first process ends (and --kill-child ends that one
# when unshare itself is ended), and drops every mount with the namespace,
# so nothing can outlive the check.
command=$(printf '%q ' "$@")
unshare --mount --pid --fork --kill-child --propagation private --mount-proc="$root/proc" \
    /bin/bash -c '
        set -e
        r=$1; shift
        mount -t sysfs -o ro sysfs "$r/sys"
        mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$r/dev/pts"
        mount --bind "$r/dev/pts/ptmx" "$r/dev/ptmx"
        mount -t tmpfs -o mode=1777 tmpfs "$r/dev/shm"
        mount -t tmpfs -o mode=755 tmpfs "$r/run"
        mkdir -p "$r/run/lock" "$r/run/user"
        chmod 1777 "$r/run/lock"
        exec chroot "$r" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            LANG=C.UTF-8 TERM="${TERM:-dumb}" "$@"
    ' fresh "$root" "${passed[@]}" /bin/bash -c "cd /root/3dvoxtra && exec $command" </dev/null &
inner=$!
status=0
wait "$inner" || status=$?
inner=""
echo "=== fresh check: status $status after $(( $(date +%s) - started )) s"
exit "$status"
