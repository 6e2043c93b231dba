#!/bin/bash
# Snapshot mode, from process start to image written (the program ends right after), on a small
# and on tall local pages, side by side with headless Chromium's --screenshot on the same pages
# and, for the small page, with the engine's floor (bench/engine_floor.c: a bare WebKitGTK
# program that loads the page and writes its snapshot). Medians over alternating runs, and ratios
# as the median of each round's pair; then the peak summed resident memory of each program's
# process tree during a small snapshot.
# kxbrowser and the floor run with the engine's compositing off, as kxbrowser's unattended runs do
# (Chromium has no such mode); the small page is also measured with compositing on for both.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$1
. "$here/lib.sh"
ensure_packages chromium:chromium Xvfb:xvfb || exit 1
RUNS=${SNAPSHOT_BENCH_RUNS:-9}
MEMORY_RUNS=${SNAPSHOT_BENCH_MEMORY_RUNS:-3}
probe=$build/bench/window_probe
floor=$build/bench/engine_floor

work=$(mktemp -d /tmp/kxsnapbench-XXXXXX)
trap 'stop_display; rm -rf "$work"' EXIT
start_display || exit 1
cp "$build/kxbrowser" "$work/kxbrowser"

write_small_page "$work/small.html"
tall_page() {  # $1: height in pixels
  {
    echo '<!DOCTYPE html><html><body style="margin:0;width:1024px">'
    local i
    for ((i = 0; i < $1 / 100; i++)); do
      printf '<div style="height:100px;background:hsl(%d,60%%,60%%)">row %d</div>\n' $((i * 37 % 360)) "$i"
    done
    echo '</body></html>'
  } > "$work/tall$1.html"
}
tall_page 20000
tall_page 50000

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", b-a}'; }

# Each prints the seconds from start to end of its run, or a failure text when no image was
# written (which add_figure then refuses, ending the bench with that text).
mode=off  # the engine's compositing for kxbrowser and the floor: off or on (bench/lib.sh)
ours() {  # page width height
  wait_for_leftovers
  rm -f "$work/out.png" "$work/kxbrowser.url" "$work/kxbrowser.html"
  local start end
  start=$(now)
  $mode "$work/kxbrowser" "{file://$work/$1;$2;$3;0;0;$work/out.png;0}" >/dev/null 2>"$work/kx.err"
  end=$(now)
  [ -s "$work/out.png" ] || { echo "kxbrowser wrote no image: $(head -c 300 "$work/kx.err")"; return; }
  elapsed "$start" "$end"
}
floor_run() {  # page width height
  wait_for_leftovers
  rm -f "$work/floor.png"
  local start end
  start=$(now)
  $mode "$floor" "file://$work/$1" "$2" "$3" "$work/floor.png" >/dev/null 2>"$work/floor.err"
  end=$(now)
  [ -s "$work/floor.png" ] || { echo "engine_floor wrote no image: $(head -c 300 "$work/floor.err")"; return; }
  elapsed "$start" "$end"
}
chromium_args() {  # page width height
  echo --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --hide-scrollbars --user-data-dir="$work/chrome-profile" --window-size="$2,$3" \
    --screenshot="$work/chrome.png" "file://$work/$1"
}
chromium_run() {  # page width height
  wait_for_leftovers
  rm -rf "$work/chrome-profile" "$work/chrome.png"
  local start end
  start=$(now)
  # shellcheck disable=SC2046
  chromium $(chromium_args "$@") >/dev/null 2>"$work/chrome.err"
  end=$(now)
  [ -s "$work/chrome.png" ] || { echo "chromium wrote no image: $(head -c 300 "$work/chrome.err")"; return; }
  elapsed "$start" "$end"
}

# Medians into the globals kx_s, chrome_s and floor_s, and paired ratios into chrome_ratio and
# floor_ratio (the floor only when asked for).
measure() {  # page width height chromium_height with_floor
  local page=$1 width=$2 height=$3 chrome_height=$4 with_floor=$5
  local our_times=() their_times=() floor_times=() i who order
  for ((i = 0; i < RUNS; i++)); do
    # kxbrowser and the floor take turns at running first, just after the last round's chromium.
    order="ours floor"
    ((i % 2)) && order="floor ours"
    for who in $order; do
      if [ "$who" = ours ]; then
        add_figure our_times "kxbrowser snapshot of $page" "$(ours "$page" "$width" "$height")"
      elif [ "$with_floor" = 1 ]; then
        add_figure floor_times "engine_floor snapshot of $page" "$(floor_run "$page" "$width" "$height")"
      fi
    done
    add_figure their_times "chromium screenshot of $page" "$(chromium_run "$page" "$width" "$chrome_height")"
  done
  kx_s=$(median "${our_times[@]}") || exit 1
  chrome_s=$(median "${their_times[@]}") || exit 1
  chrome_ratio=$(paired_ratio our_times their_times) || exit 1
  floor_s=- floor_ratio=
  if [ "$with_floor" = 1 ]; then
    floor_s=$(median "${floor_times[@]}") || exit 1
    floor_ratio=$(paired_ratio our_times floor_times) || exit 1
  fi
}

# One unmeasured warm-up each (file caches).
ours small.html 1024 768 >/dev/null; chromium_run small.html 1024 768 >/dev/null
floor_run small.html 1024 768 >/dev/null

measure small.html 1024 768 768 1
row "snapshot, small page 1024x768 PNG" "$kx_s" "chromium --screenshot" "$chrome_s" "s" 0.55 "$chrome_ratio"
row "snapshot, small page 1024x768 PNG" "$kx_s" "engine floor (engine_floor)" "$floor_s" "s" 1.15 "$floor_ratio"
mode=on
measure small.html 1024 768 768 1
row "snapshot, small page, composited" "$kx_s" "engine floor, composited" "$floor_s" "s" - "$floor_ratio"
mode=off
measure tall20000.html 1024 0 20000 0
row "snapshot, 1024x20000 page" "$kx_s" "chromium --screenshot" "$chrome_s" "s" - "$chrome_ratio"
measure tall50000.html 1024 0 50000 0
row "snapshot, 1024x50000 page" "$kx_s" "chromium --screenshot" "$chrome_s" "s" 0.15 "$chrome_ratio"

# Peak memory of the whole process tree during the small snapshot (sampled every 10 ms).
kx_peak=() chrome_peak=()
for ((i = 0; i < MEMORY_RUNS; i++)); do
  rm -f "$work/out.png"
  wait_for_leftovers
  add_figure kx_peak "kxbrowser peak memory" \
    "$(off "$probe" peak 10 -- "$work/kxbrowser" "{file://$work/small.html;1024;768;0;0;$work/out.png;0}" 2>/dev/null)"
  rm -rf "$work/chrome-profile"
  wait_for_leftovers
  # shellcheck disable=SC2046
  add_figure chrome_peak "chromium peak memory" \
    "$("$probe" peak 10 -- chromium $(chromium_args small.html 1024 768) 2>/dev/null)"
done
mb() { median "$@" | awk '{printf "%.0f", $1 / 1024}'; }
row "peak tree RSS, small snapshot" "$(mb "${kx_peak[@]}")" "chromium --screenshot" "$(mb "${chrome_peak[@]}")" "MB" 0.4
