#!/bin/sh
# The state the built product libraries keep outside their session objects:
# every data and bss symbol they define (tables are const, so they are in
# neither), at most MAX of them. Each one left says at its definition why
# it must be global.
#   global_state_check.sh MAX LIBRARY...
set -eu
max=$1
shift
symbols=$(for library in "$@"; do
  nm -C --defined-only "$library" | grep -E ' [bBdD] ' |
    grep -v -E 'guard variable for|typeinfo|vtable|construction vtable' |
    sed 's/^[0-9a-f]* [bBdD] //'
done | sort -u)
count=$(printf '%s\n' "$symbols" | grep -c . || true)
printf '%s\n' "$symbols"
echo "$count data and bss symbols (at most $max)"
[ "$count" -le "$max" ]
