# Sourced. help_text SCRIPT prints the comment block at the top of SCRIPT,
# after its #! line, without the comment marks: a script's help is its
# header, however long the header grows.
help_text() {
    awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$1"
}
