#!/bin/bash
# Snapshot mode, from process start to image written (the program ends right after), on a small
# and on tall local pages, side by side with headless Chromium's --screenshot on the same pages.
# Medians over alternating runs.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$1
. "$here/lib.sh"
ensure_packages chromium:chromium Xvfb:xvfb || exit 1
RUNS=${SNAPSHOT_BENCH_RUNS:-5}

work=$(mktemp -d /tmp/kxsnapbench-XXXXXX)
trap 'stop_display; rm -rf "$work"' EXIT
start_display || exit 1
cp "$build/kxbrowser" "$work/kxbrowser"

cat > "$work/small.html" <<'HTML'
<!DOCTYPE html><html><head><title>Small</title></head>
<body style="font-family:sans-serif"><h1>A small page</h1><p>Some text, a list and a box.</p>
<ul><li>one</li><li>two</li><li>three</li></ul>
<div style="width:300px;height:200px;background:#3366cc"></div></body></html>
HTML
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

# Seconds from start to end of our snapshot run; "fail" when no image was written.
ours() {  # page width height
  rm -f "$work/out.png" "$work/kxbrowser.url"
  local start end
  start=$(now)
  "$work/kxbrowser" "{file://$work/$1;$2;$3;0;0;$work/out.png;0}" >/dev/null 2>&1
  end=$(now)
  [ -s "$work/out.png" ] || { echo fail; return; }
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b-a}'
}

chromium_run() {  # page width height
  rm -rf "$work/chrome-profile" "$work/chrome.png"
  local start end
  start=$(now)
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --hide-scrollbars --user-data-dir="$work/chrome-profile" --window-size="$2,$3" \
    --screenshot="$work/chrome.png" "file://$work/$1" >/dev/null 2>&1
  end=$(now)
  [ -s "$work/chrome.png" ] || { echo fail; return; }
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b-a}'
}

measure() {  # label page width height (height 0: the page's own height for us)
  local label=$1 page=$2 width=$3 height=$4 chrome_height=$5
  local our_times=() their_times=() i t
  for ((i = 0; i < RUNS; i++)); do
    t=$(ours "$page" "$width" "$height"); [ "$t" != fail ] && our_times+=("$t")
    t=$(chromium_run "$page" "$width" "$chrome_height"); [ "$t" != fail ] && their_times+=("$t")
  done
  local a b
  a=$( [ ${#our_times[@]} -gt 0 ] && median "${our_times[@]}" || echo fail)
  b=$( [ ${#their_times[@]} -gt 0 ] && median "${their_times[@]}" || echo fail)
  row "snapshot $label" "$a" "chromium --screenshot" "$b" "s" "$6"
}

measure "small page 1024x768" small.html 1024 768 768 "<= 0.5x chromium"
measure "20000 px page, whole" tall20000.html 1024 0 20000 "complete capture"
measure "50000 px page, whole" tall50000.html 1024 0 50000 "complete capture"
