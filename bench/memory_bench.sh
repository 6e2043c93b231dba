#!/bin/bash
# Memory: summed resident memory (and proportional memory) of the whole process tree with 1 page,
# 10 pages in 10 tabs, and 100 tabs restored from a session but not yet visited, against surf and
# GNOME Web, each in both of the engine's modes (compositing off and on).
set -u
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
runs=${BENCH_MEMORY_RUNS:-3}
settle=${BENCH_SETTLE_S:-4}
probe=$build/bench/window_probe
ensure_packages Xvfb:xvfb surf:surf epiphany:epiphany-browser dbus-run-session:dbus-daemon

work=$(mktemp -d /tmp/kx_memory_bench.XXXXXX)
trap 'stop_server; stop_display; rm -rf "$work"' EXIT
mkdir -p "$work/site"
# Page N's title. Two digits: no page's caption is part of another's ("Medium 1" is part of
# "Medium 10").
title() { printf 'Medium %02d' "$1"; }
for n in $(seq 1 10); do write_medium_page "$work/site/page$n.html" "$(title "$n")"; done
start_server "$work/site" || exit 1
start_display || exit 1
"$probe" pointer
url() { echo "http://127.0.0.1:$BENCH_HTTP_PORT/page$1.html"; }

# Starts "$@" in a session of its own; sets group. Every program runs under a D-Bus session of
# its own (dbus-run-session), as on a desktop; the bus daemon counts in every tree alike.
spawn() {
  # The last run's windows go first: a caption of theirs must not pass for one of this run's.
  "$probe" gone "Medium" 10000 || echo "windows of the last run are still open" >&2
  setsid "$@" >/dev/null 2>&1 &
  group=$!
}
# Waits for the caption, lets the processes settle, prints "RSS_KB PSS_KB", ends the group.
measure_and_end() {
  local caption=$1 figures=""
  if "$probe" wait "$caption" 60000 >/dev/null; then
    sleep "$settle"
    figures=$("$probe" memory "$group")
  else
    echo "no window with \"$caption\"" >&2
  fi
  kill -TERM -- "-$group" 2>/dev/null
  sleep 1
  kill -KILL -- "-$group" 2>/dev/null
  wait "$group" 2>/dev/null
  # No figures is a failure the caller refuses, never a zero sorted in with the others.
  echo "${figures:-none none none}" | awk '{print $1, $2}'
}

kx_folder() {
  local folder=$work/kx-$1
  rm -rf "$folder" && mkdir -p "$folder" && cp "$build/kxbrowser" "$folder/"
  echo "$folder"
}
kx_one() {
  local folder; folder=$(kx_folder one)
  HOME=$work/home spawn dbus-run-session -- "$folder/kxbrowser" "$(url 1)"
  measure_and_end "KX Browser - Medium 01"
}
kx_ten() {
  local folder; folder=$(kx_folder ten)
  HOME=$work/home spawn dbus-run-session -- "$folder/kxbrowser" "$(url 1)"
  "$probe" wait "KX Browser - Medium 01" 60000 >/dev/null
  local n
  for n in $(seq 2 10); do  # the running browser opens each in a new tab
    # A start that finds no browser to hand its address to runs on as one: it is ended, and the
    # run gives no figures rather than hanging or measuring the wrong tree.
    if ! HOME=$work/home timeout 30 "$folder/kxbrowser" "$(url "$n")" >/dev/null 2>&1; then
      echo "the start for page $n did not hand its address over" >&2
      kill -KILL -- "-$group" 2>/dev/null
      wait "$group" 2>/dev/null
      echo "none none"
      return
    fi
    "$probe" wait "KX Browser - $(title "$n")" 60000 >/dev/null
  done
  measure_and_end "KX Browser - Medium 10"
}
kx_restored() {
  local folder; folder=$(kx_folder restored)
  local dot=$'\xC2\xB7'
  {
    printf '%s%s0,0,1024,768' "$(url 1)" "$dot"
    local n
    for n in $(seq 1 100); do
      printf '\r\n%s?tab=%d%sMedium %02d%s0' "$(url $(((n - 1) % 10 + 1)))" "$n" "$dot" "$n" "$dot"
    done
  } >"$folder/kxbrowser.url"
  # The first tab's address starts the program, so that tab is shown and loads; 99 stay unvisited.
  HOME=$work/home spawn dbus-run-session -- "$folder/kxbrowser" "$(url 1)?tab=1"
  measure_and_end "KX Browser - Medium 01"
}
surf_one() {
  HOME=$work/home spawn dbus-run-session -- surf "$(url 1)"
  measure_and_end "Medium 01"
}
epiphany_run() {  # the pages given, each in a tab of one window
  local last=$1; shift
  HOME=$work/home WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 \
    spawn dbus-run-session -- epiphany --private-instance "$@"
  measure_and_end "$last"
}
epiphany_one() { epiphany_run "Medium 01" "$(url 1)"; }
epiphany_ten() {
  local urls=() n
  for n in $(seq 1 10); do urls+=("$(url "$n")"); done
  epiphany_run "Medium" "${urls[@]}"
}

# Adds one run's "RSS PSS" to the arrays named $2 and $3; $1 says what ran.
take() {
  local what=$1 rss_array=$2 pss_array=$3 r p
  read -r r p
  add_figure "$rss_array" "$what (RSS)" "$r"
  add_figure "$pss_array" "$what (PSS)" "$p"
}

# Every program runs in both modes of the engine: compositing off (kxbrowser's window's own
# choice) and on (the engine's default), and is compared with the peers in the same mode.
declare -a kx1r kx1p kx10r kx10p kx100r kx100p surf1r surf1p epi1r epi1p epi10r epi10p
declare -a ckx1r ckx1p ckx10r ckx10p csurf1r csurf1p cepi1r cepi1p cepi10r cepi10p
for i in $(seq 1 "$runs"); do
  take "kxbrowser, 1 page" kx1r kx1p < <(off kx_one)
  take "kxbrowser composited, 1 page" ckx1r ckx1p < <(on kx_one)
  take "surf, 1 page" surf1r surf1p < <(off surf_one)
  take "surf composited, 1 page" csurf1r csurf1p < <(on surf_one)
  take "GNOME Web, 1 page" epi1r epi1p < <(off epiphany_one)
  take "GNOME Web composited, 1 page" cepi1r cepi1p < <(on epiphany_one)
  take "kxbrowser, 10 pages" kx10r kx10p < <(off kx_ten)
  take "kxbrowser composited, 10 pages" ckx10r ckx10p < <(on kx_ten)
  take "GNOME Web, 10 pages" epi10r epi10p < <(off epiphany_ten)
  take "GNOME Web composited, 10 pages" cepi10r cepi10p < <(on epiphany_ten)
  take "kxbrowser, 100 restored tabs" kx100r kx100p < <(off kx_restored)
done
mb() { median "$@" | awk '{printf "%.0f", $1 / 1024}'; }
row "RSS, 1 page" "$(mb "${kx1r[@]}")" "surf" "$(mb "${surf1r[@]}")" "MB" 1.0
row "RSS, 1 page" "$(mb "${kx1r[@]}")" "GNOME Web" "$(mb "${epi1r[@]}")" "MB" -
row "PSS, 1 page" "$(mb "${kx1p[@]}")" "surf" "$(mb "${surf1p[@]}")" "MB" -
row "PSS, 1 page" "$(mb "${kx1p[@]}")" "GNOME Web" "$(mb "${epi1p[@]}")" "MB" -
row "RSS, 10 pages in 10 tabs" "$(mb "${kx10r[@]}")" "GNOME Web" "$(mb "${epi10r[@]}")" "MB" 0.8
row "PSS, 10 pages in 10 tabs" "$(mb "${kx10p[@]}")" "GNOME Web" "$(mb "${epi10p[@]}")" "MB" -
row "RSS, 100 restored tabs" "$(mb "${kx100r[@]}")" "kxbrowser, 1 page" "$(mb "${kx1r[@]}")" "MB" 1.10
row "PSS, 100 restored tabs" "$(mb "${kx100p[@]}")" "kxbrowser, 1 page" "$(mb "${kx1p[@]}")" "MB" -
row "RSS, 1 page, composited" "$(mb "${ckx1r[@]}")" "surf, composited" "$(mb "${csurf1r[@]}")" "MB" -
row "PSS, 1 page, composited" "$(mb "${ckx1p[@]}")" "surf, composited" "$(mb "${csurf1p[@]}")" "MB" -
row "RSS, 1 page, composited" "$(mb "${ckx1r[@]}")" "GNOME Web, composited" "$(mb "${cepi1r[@]}")" "MB" -
row "RSS, 10 pages, composited" "$(mb "${ckx10r[@]}")" "GNOME Web, composited" "$(mb "${cepi10r[@]}")" "MB" -
row "PSS, 10 pages, composited" "$(mb "${ckx10p[@]}")" "GNOME Web, composited" "$(mb "${cepi10p[@]}")" "MB" -
