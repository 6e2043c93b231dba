# Shared by the bench scripts (sourced, not run): the virtual display, peers, pages, medians and
# the table rows.

# The engine's compositing mode is chosen by each script for every program alike (kxbrowser
# turns compositing off for itself unless told otherwise), never by the calling shell. off/on run
# a command with compositing off or on.
unset WEBKIT_DISABLE_COMPOSITING_MODE
off() { WEBKIT_DISABLE_COMPOSITING_MODE=1 "$@"; }
on() { WEBKIT_DISABLE_COMPOSITING_MODE=0 "$@"; }

BENCH_WIDTH=1280
BENCH_HEIGHT=1024

# Installs the Debian packages named when their programs are missing (we run as root).
ensure_packages() {
  local missing=()
  local pair
  for pair in "$@"; do  # program:package
    command -v "${pair%%:*}" >/dev/null 2>&1 || missing+=("${pair#*:}")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing ${missing[*]} ..." >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >&2
}

# Starts a private Xvfb (never reset between clients) and exports DISPLAY; stopped by stop_display.
start_display() {
  local n
  for n in $(seq 91 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${BENCH_WIDTH}x${BENCH_HEIGHT}x24" -noreset -nolisten tcp >/dev/null 2>&1 &
    BENCH_XVFB_PID=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && return 0
      sleep 0.05
    done
    kill "$BENCH_XVFB_PID" 2>/dev/null
  done
  echo "could not start Xvfb" >&2
  return 1
}

stop_display() {
  [ -n "${BENCH_XVFB_PID:-}" ] && kill "$BENCH_XVFB_PID" 2>/dev/null && wait "$BENCH_XVFB_PID" 2>/dev/null
  BENCH_XVFB_PID=
}

# Waits (at most 3 s) until the helper processes a measured program leaves behind have ended
# (the engine's web and network processes, Chromium's crash handler and zygotes), so that the next
# program measured does not share the machine with them.
wait_for_leftovers() {
  local i
  for ((i = 0; i < 150; i++)); do
    pgrep -f 'WebKitWebProcess|WebKitNetworkProcess|chromium' >/dev/null || return 0
    sleep 0.02
  done
}

# Serves folder $1 over loopback HTTP; sets BENCH_HTTP_PORT; stopped by stop_server.
start_server() {
  BENCH_HTTP_PORT=$((20000 + RANDOM % 20000))
  python3 -m http.server "$BENCH_HTTP_PORT" --bind 127.0.0.1 --directory "$1" >/dev/null 2>&1 &
  BENCH_HTTP_PID=$!
  local i
  for i in $(seq 1 100); do
    python3 - "$BENCH_HTTP_PORT" <<'PY' 2>/dev/null && return 0
import socket, sys
socket.create_connection(("127.0.0.1", int(sys.argv[1])), 0.2).close()
PY
    sleep 0.05
  done
  return 1
}

stop_server() {
  [ -n "${BENCH_HTTP_PID:-}" ] && kill "$BENCH_HTTP_PID" 2>/dev/null && wait "$BENCH_HTTP_PID" 2>/dev/null
  BENCH_HTTP_PID=
}

# The small page of the snapshot benches: a heading, text, a list and a box, titled "Small".
write_small_page() {
  cat > "$1" <<'HTML'
<!DOCTYPE html><html><head><title>Small</title></head>
<body style="font-family:sans-serif"><h1>A small page</h1><p>Some text, a list and a box.</p>
<ul><li>one</li><li>two</li><li>three</li></ul>
<div style="width:300px;height:200px;background:#3366cc"></div></body></html>
HTML
}

# A medium page: about 120 KB of text in sections, a table and styles, titled "$2".
write_medium_page() {
  local file=$1 title=$2
  {
    printf '<!DOCTYPE html><html><head><meta charset="utf-8"><title>%s</title>' "$title"
    printf '<style>body{font-family:sans-serif;margin:2em}h2{color:#345}td{border:1px solid #ccc;padding:2px 6px}</style></head><body><h1>%s</h1>' "$title"
    local s
    for s in $(seq 1 40); do
      printf '<h2>Section %d</h2><p>' "$s"
      for _ in $(seq 1 12); do printf 'Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore. '; done
      printf '</p><table><tr><td>%d</td><td>alpha</td><td>beta</td><td>gamma</td></tr><tr><td>x</td><td>y</td><td>z</td><td>w</td></tr></table>' "$s"
    done
    printf '</body></html>\n'
  } >"$file"
}

# Whether $1 is a plain non-negative decimal number (what the probes print).
is_number() {
  [[ $1 =~ ^[0-9]+(\.[0-9]+)?$ ]]
}

# Appends a measured figure to the array named $1, or ends the whole bench script with a clear
# error when the figure is not a number: a stray line (a daemon's greeting, a warning) must never
# be sorted in with the times. $2 says what was measured, $3 is the output.
add_figure() {
  local -n figures=$1
  local what=$2 value=$3
  if ! is_number "$value"; then
    printf 'bench: %s gave no number but "%s"\n' "$what" "$(printf '%s' "$value" | tr '\n' ' ' | cut -c1-200)" >&2
    exit 1
  fi
  figures+=("$value")
}

# The median of the numbers given; ends the script with an error on anything else.
median() {
  local value
  for value in "$@"; do
    is_number "$value" || { echo "bench: median of a non-number \"$value\"" >&2; exit 1; }
  done
  [ $# -eq 0 ] && { echo "bench: median of no figures" >&2; exit 1; }
  printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else printf "%.3f\n", (v[NR/2]+v[NR/2+1])/2}'
}

# The median of the ratios ours[i] / theirs[i] of two arrays (by name) measured in the same
# rounds: each pair ran side by side, so the machine's drift from round to round cancels out.
paired_ratio() {
  local -n ours_figures=$1 theirs_figures=$2
  local i ratios=()
  [ ${#ours_figures[@]} -eq ${#theirs_figures[@]} ] || { echo "bench: unpaired figures" >&2; exit 1; }
  for i in "${!ours_figures[@]}"; do
    ratios+=("$(awk -v a="${ours_figures[$i]}" -v b="${theirs_figures[$i]}" 'BEGIN {printf "%.4f", a/b}')")
  done
  median "${ratios[@]}"
}

# One row of the table: measure, our figure, the peer's name and figure, unit, the goal as the
# highest ratio allowed ("-" for none) and, for figures measured in pairs, their paired_ratio.
# The ratio is that, else ours / peer's; the last column says whether the goal is met.
row() {
  local measure=$1 ours=$2 peer=$3 theirs=$4 unit=$5 goal=$6 paired=${7:-}
  local ratio verdict
  if [ -n "$paired" ]; then
    ratio=$(awk -v r="$paired" 'BEGIN {printf "%.2f", r}')
  else
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN {if (b+0 > 0 && a ~ /^[0-9.]+$/) printf "%.2f", a/b; else print "-"}')
  fi
  if [ "$goal" = "-" ]; then
    verdict="-"
  elif [ "$ratio" = "-" ]; then
    verdict="<= $goal: not measured"
  else
    verdict=$(awk -v r="$ratio" -v g="$goal" 'BEGIN {if (r <= g) print "<= " g ": met"; else print "<= " g ": MISSED"}')
  fi
  printf '%-40s %9s %-3s %-26s %9s %6s  %s\n' "$measure" "$ours" "$unit" "$peer" "$theirs" "$ratio" "$verdict"
}

table_header() {
  printf '%-40s %9s %-3s %-26s %9s %6s  %s\n' "measure" "kxbrowser" "" "peer" "peer's" "ratio" "goal"
}
