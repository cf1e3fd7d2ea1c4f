#!/bin/sh
# The state the built product libraries keep outside their session objects:
# every symbol they define in writable data or bss, at most MAX of them.
# Tables are const: under PIE the ones holding pointers land in
# .data.rel.ro, which is read-only once loaded, and are not counted. Each
# symbol left says at its definition why it must be global. The compiler's
# own (the guards of local statics, the references of exception handling)
# are not the code's.
#   global_state_check.sh MAX LIBRARY...
set -eu
max=$1
shift
for library in "$@"; do
  [ -f "$library" ] || { echo "no library $library"; exit 1; }
done
# A library with none is no failure of the listing.
symbols=$(for library in "$@"; do
  nm -C -f sysv --defined-only "$library" |
    awk -F'|' '{ section = $7; gsub(/ /, "", section) }
               section ~ /^\.(data|bss)/ && section !~ /^\.data\.rel\.ro/ {
                 name = $1; sub(/ +$/, "", name); print name }' |
    grep -v -E '^(guard variable for |DW\.ref\.)' || true
done | sort -u)
count=$(printf '%s\n' "$symbols" | grep -c . || true)
printf '%s\n' "$symbols"
echo "$count symbols in writable data and bss (at most $max)"
[ "$count" -le "$max" ]
