#!/bin/bash
# Start-up: seconds from process start until the first local page's title is in the window
# caption, kxbrowser against surf and GNOME Web on the same page under one Xvfb. All run with
# the engine's compositing off, as kxbrowser's window does. Ratios are the medians of each round's
# pairs.
set -u
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
runs=${BENCH_RUNS:-9}
probe=$build/bench/window_probe
ensure_packages Xvfb:xvfb surf:surf epiphany:epiphany-browser dbus-run-session:dbus-daemon

work=$(mktemp -d /tmp/kx_startup_bench.XXXXXX)
trap 'stop_display; rm -rf "$work"' EXIT
start_display || exit 1
"$probe" pointer  # surf puts a hovered link's address in its caption

page=$work/start.html
printf '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Bench Start Page</title></head><body><h1>Start</h1><p>A small local page.</p></body></html>\n' >"$page"
title="Bench Start Page"

# Each run starts from nothing of its own: a fresh program folder or a fresh home. Every program
# gets a D-Bus session of its own, as on a desktop (without one, GLib may spend seconds looking
# for a bus).
run_kx() {
  local folder=$work/kx$1
  mkdir -p "$folder" && cp "$build/kxbrowser" "$folder/"
  HOME=$work/home-kx$1 "$probe" startup "KX Browser - $title" 60000 -- \
    dbus-run-session -- "$folder/kxbrowser" "file://$page" 2>/dev/null
}
# The same with an address list of 10 000 remembered names (the drop-down must fill in linear time).
run_kx_names() {
  local folder=$work/kxnames$1
  mkdir -p "$folder" && cp "$build/kxbrowser" "$folder/"
  seq -f 'name%05g' 1 10000 | sed 's/$/\r/' >"$folder/kxbrowser.qwd"
  HOME=$work/home-kxnames$1 "$probe" startup "KX Browser - $title" 60000 -- \
    dbus-run-session -- "$folder/kxbrowser" "file://$page" 2>/dev/null
}
run_surf() {
  HOME=$work/home-surf$1 "$probe" startup "$title" 60000 -- dbus-run-session -- surf "file://$page" 2>/dev/null
}
run_epiphany() {
  HOME=$work/home-epiphany$1 WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 "$probe" startup "$title" 60000 -- \
    dbus-run-session -- epiphany --private-instance "file://$page" 2>/dev/null
}

# One unmeasured warm-up each (file caches), then the programs alternate.
off run_kx w >/dev/null; off run_surf w >/dev/null; off run_epiphany w >/dev/null
kx=() surf=() epiphany=() names=()
for i in $(seq 1 "$runs"); do
  add_figure kx "kxbrowser start-up run $i" "$(off run_kx "$i")"
  add_figure names "kxbrowser start-up with 10 000 names run $i" "$(off run_kx_names "$i")"
  add_figure surf "surf start-up run $i" "$(off run_surf "$i")"
  add_figure epiphany "GNOME Web start-up run $i" "$(off run_epiphany "$i")"
done
ours=$(median "${kx[@]}") || exit 1
with_names=$(median "${names[@]}") || exit 1
theirs_surf=$(median "${surf[@]}") || exit 1
theirs_epiphany=$(median "${epiphany[@]}") || exit 1
surf_ratio=$(paired_ratio kx surf) || exit 1
epiphany_ratio=$(paired_ratio kx epiphany) || exit 1
names_ratio=$(paired_ratio names kx) || exit 1
row "start-up to page title in caption" "$ours" "surf" "$theirs_surf" "s" 1.3 "$surf_ratio"
row "start-up to page title in caption" "$ours" "GNOME Web" "$theirs_epiphany" "s" 1.0 "$epiphany_ratio"
row "start-up, 10 000 remembered names" "$with_names" "kxbrowser, no names" "$ours" "s" 2.0 "$names_ratio"
