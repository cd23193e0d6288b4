# Sourced. The Debian packages each purpose needs are listed once, in
# tools/packages.txt:
#   packages_for PURPOSE...   prints their packages, one a line, each once
#   install_for PURPOSE...    installs, with apt-get, those not installed yet
#   install_for --no-recommends PURPOSE...
#                             the same without what they only recommend
# Both take the running release's packages (VOXTRA_RELEASE, a codename,
# names another release).
voxtra_packages_file="$(dirname "${BASH_SOURCE[0]}")/packages.txt"

# The running Debian release's codename: bookworm, trixie...
running_release() {
    if [ -n "${VOXTRA_RELEASE:-}" ]; then
        echo "$VOXTRA_RELEASE"
    else
        (. /etc/os-release && echo "${VERSION_CODENAME:-unknown}")
    fi
}

packages_for() {
    local purpose seen=" " out=() p release
    local -a queue=("$@")
    release=$(running_release)
    while [ ${#queue[@]} -gt 0 ]; do
        purpose=${queue[0]}
        queue=("${queue[@]:1}")
        local line
        line=$(grep -E "^$purpose:" "$voxtra_packages_file" | head -n 1)
        if [ -z "$line" ]; then
            echo "packages: no purpose '$purpose' in $voxtra_packages_file" >&2
            return 1
        fi
        # The release's own line, where its packages differ.
        line="$line $(grep -E "^$purpose@$release:" "$voxtra_packages_file" | head -n 1 | cut -d: -f2-)"
        local expanded=()
        for p in ${line#*:}; do
            if [ "${p#+}" != "$p" ]; then
                expanded+=($(packages_for "${p#+}"))
            else
                expanded+=("$p")
            fi
        done
        for p in "${expanded[@]}"; do
            case "$seen" in *" $p "*) ;; *) seen="$seen$p "; out+=("$p") ;; esac
        done
    done
    printf '%s\n' "${out[@]}"
}

install_for() {
    local names option=()
    if [ "${1:-}" = --no-recommends ]; then
        option=(--no-install-recommends)
        shift
    fi
    names=$(packages_for "$@") || return 1
    install_missing "${option[@]}" $names
}

install_missing() {
    local missing=() p option=()
    if [ "${1:-}" = --no-install-recommends ]; then
        option=("$1")
        shift
    fi
    for p in "$@"; do
        [ "$(dpkg-query -W -f '${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${option[@]}" "${missing[@]}" >/dev/null
}
