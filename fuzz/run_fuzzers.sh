#!/usr/bin/env bash
# Runs every fuzz target for a set time, each from its seed corpus in
# fuzz/corpus/<target> plus a working corpus kept in the build directory.
# Fails when any target finds a crash, a sanitizer report, a leak or a hang;
# the input that did it is left in <build>/fuzz-findings/ and named here.
#   fuzz/run_fuzzers.sh BUILD_DIR SECONDS [TARGET...]
set -uo pipefail
build=$1
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(engine environment_file terminal_keys help_viewer aperture)
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}

findings="$build/fuzz-findings"
mkdir -p "$findings"

run_one() {  # run_one TARGET
  local target=$1
  local work="$build/fuzz-corpus/$target"
  mkdir -p "$work"
  # -timeout: an input that takes this long is a hang; -max_len keeps the
  # inputs to the size of real blocks, settings and key bursts.
  "$build/bin/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=4096 -print_final_stats=1 -artifact_prefix="$findings/${target}-" \
      "$work" "$source_dir/corpus/$target" >"$build/fuzz-$target.log" 2>&1
  local status=$?
  if [ $status -ne 0 ]; then
    echo "fuzz: $target FOUND A FAULT (status $status), see $build/fuzz-$target.log" >&2
    grep -E 'ERROR:|SUMMARY:|Test unit written|runtime error' "$build/fuzz-$target.log" | head -5 >&2
    return 1
  fi
  echo "fuzz: $target clean: $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' \
      "$build/fuzz-$target.log" | grep -Eo '[0-9]+$') runs in ${seconds}s"
}

rm -f "$findings"/*.failed
for target in "${targets[@]}"; do
  (run_one "$target" || touch "$findings/$target.failed") &
  # At most one target per core at a time.
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
done
wait
! ls "$findings"/*.failed >/dev/null 2>&1
