#!/bin/bash
# Runs every benchmark script in this folder (bench/*_bench.sh) against the release build in $1
# and prints their rows as one table.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
# The benchmark programs are built only here, never by the default build or the tests.
cmake --build "$build" -j "$(nproc)" --target benchmarks >/dev/null || exit 1

. "$here/lib.sh"
echo "kxbrowser benchmarks on $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo);" \
     "medians over several runs, the programs alternating; where programs ran in the same rounds," \
     "the ratio is the median of the rounds' ratios"
table_header
status=0
for script in "$here"/*_bench.sh; do
  [ -f "$script" ] || continue
  bash "$script" "$build" || { echo "$(basename "$script") failed" >&2; status=1; }
done
exit $status
