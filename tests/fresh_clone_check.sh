#!/bin/sh
# A clone of the repository alone, with nothing beside it (no sample corpus),
# in an empty temporary folder: `make check` must pass there, the tests that
# need the corpus reported as skipped.
#   tests/fresh_clone_check.sh [REPOSITORY]   (default: this checkout's HEAD)
set -eu
repository=${1:-$(cd "$(dirname "$0")/.." && pwd)}
work=$(mktemp -d /tmp/photoplot-clone-XXXXXX)
trap 'rm -rf "$work"' EXIT
git clone --quiet "$repository" "$work/clone"
cd "$work/clone"
unset PHOTOPLOT_SAMPLES
make check JOBS="${JOBS:-6}" >"$work/check.log" 2>&1 || { tail -n 60 "$work/check.log"; exit 1; }
grep -E 'tests passed' "$work/check.log"
skipped=$(grep -c '(Skipped)' "$work/check.log" || true)
[ "$skipped" -gt 0 ] || { echo "no test was skipped: did the clone find a sample corpus?"; exit 1; }
echo "fresh clone: make check passed, $skipped tests skipped without the sample corpus"
