#!/bin/bash
# Tool costs on large inputs: recording a visit with a 10 MB history page, one find-next in a 10 MB text (again, and after an edit), saving a session of 100 tabs, ReplaceSubstring and UrlEncode on 10 MB (milliseconds, median of 5).
set -u
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
own_display=
if [ -z "${DISPLAY:-}" ]; then start_display || exit 1; own_display=1; fi
trap '[ -n "$own_display" ] && stop_display' EXIT
"$build/bench/tool_costs_bench" | while read -r name ms; do
  is_number "$ms" || { echo "bench: tool cost \"$name\" gave no number but \"$ms\"" >&2; exit 1; }
  row "$name" "$ms" "goal" "50" "ms" 1.0
done
