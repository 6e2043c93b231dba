#!/bin/bash
# Where a small snapshot's time goes: kxbrowser's phases (KXB_TRACE_PHASES=1) beside the engine
# floor's (ENGINE_FLOOR_TIMES=1), medians over alternating runs, and the paired ratio of their
# wall times, both with the engine's compositing off. Not part of `make bench` (run-all.sh runs *_bench.sh only); run it by hand:
#
#   bash bench/snapshot_phases.sh BUILD [RUNS] [OTHER_KXBROWSER]
#
# With OTHER_KXBROWSER (for instance an older build), that program takes a third place in each
# round, so that before and after are measured side by side under the same load.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
runs=${2:-15}
other=${3:-}
. "$here/lib.sh"
cmake --build "$build" --target kxbrowser engine_floor >/dev/null || exit 1
work=$(mktemp -d /tmp/kxphases-XXXXXX)
trap 'stop_display; rm -rf "$work"' EXIT
start_display || exit 1
mkdir -p "$work/kx" "$work/other"
cp "$build/kxbrowser" "$work/kx/kxbrowser"
[ -n "$other" ] && cp "$other" "$work/other/kxbrowser"
write_small_page "$work/small.html"

# Runs one program; appends "wall <seconds>" and its phases to $work/<name>.<round>.
run_kx() {  # name round
  local folder=$work/$1
  wait_for_leftovers
  rm -f "$folder/out.png" "$folder/kxbrowser.url" "$folder/kxbrowser.html"
  local start end
  start=$(date +%s.%N)
  KXB_TRACE_PHASES=1 "$folder/kxbrowser" "{file://$work/small.html;1024;768;0;0;$folder/out.png;0}" \
    >/dev/null 2>"$work/$1.$2"
  end=$(date +%s.%N)
  [ -s "$folder/out.png" ] || { echo "$1 wrote no image" >&2; exit 1; }
  echo "wall $(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')" >> "$work/$1.$2"
}
run_floor() {  # round
  wait_for_leftovers
  rm -f "$work/floor.png"
  local start end
  start=$(date +%s.%N)
  off env ENGINE_FLOOR_TIMES=1 "$build/bench/engine_floor" "file://$work/small.html" 1024 768 \
    "$work/floor.png" >/dev/null 2>"$work/floor.$1"
  end=$(date +%s.%N)
  [ -s "$work/floor.png" ] || { echo "engine_floor wrote no image" >&2; exit 1; }
  echo "wall $(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')" >> "$work/floor.$1"
}

run_kx kx warm; run_floor warm  # file caches
for ((i = 0; i < runs; i++)); do
  run_kx kx "$i"
  [ -n "$other" ] && run_kx other "$i"
  run_floor "$i"
done

echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $runs rounds"
python3 - "$work" "$runs" "${other:+other}" <<'PY'
import re, statistics, sys
work, runs, other = sys.argv[1], int(sys.argv[2]), sys.argv[3]
names = ["kx"] + ([other] if other else []) + ["floor"]
def read(name, n):
    phases, wall = {}, None
    for line in open(f"{work}/{name}.{n}"):
        m = re.match(r"phase ([\d.]+) (.+)", line) or re.match(r"([a-z]+) ([\d.]+)$", line)
        if not m: continue
        if line.startswith("phase"): key, ms = m.group(2), float(m.group(1))
        else: key, ms = m.group(1), float(m.group(2))
        if key == "wall": wall = ms * 1000
        else: phases.setdefault(key, ms)  # first time each phase is passed
    return phases, wall
data = {name: [read(name, n) for n in range(runs)] for name in names}
for name in names:
    order = list(dict.fromkeys(k for phases, _ in data[name] for k in phases))
    label = {"kx": "kxbrowser (ms since process start)", "other": "other kxbrowser",
             "floor": "engine floor (ms since its main)"}[name]
    print(f"{label}:")
    for key in order:
        values = [phases[key] for phases, _ in data[name] if key in phases]
        print(f"  {key:30s} {statistics.median(values):7.1f}")
    print(f"  {'wall (process start to end)':30s} {statistics.median(w for _, w in data[name]):7.1f}")
for name in names[:-1]:
    ratios = [a[1] / b[1] for a, b in zip(data[name], data["floor"])]
    print(f"{name} / floor, median of paired wall ratios: {statistics.median(ratios):.3f}")
if other:
    ratios = [a[1] / b[1] for a, b in zip(data["kx"], data["other"])]
    print(f"kx / other, median of paired wall ratios: {statistics.median(ratios):.3f}")
PY
