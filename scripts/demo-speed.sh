#!/usr/bin/env bash
# How many times faster than real time the bundled demo runs as a whole process, start-up
# included: runs `zoq run` RUNS times (default 41), takes the median wall time, and divides the
# demo's simulated time (the time stamp of its last log line) by it. The same is measured for
# /bin/true, the cost of starting any process on this machine, for comparison, and, to tell
# where the time goes, `zoq --version` (loading and starting the program) and `zoq run --frames 1`
# (that, plus opening the project, checking every scene and loading the first, and one frame).
#
#   scripts/demo-speed.sh [ZOQ_BINARY] [RUNS]
#
# Use an optimised build (the `bench` or `release` preset). On a shared machine, pin it
# (taskset -c N scripts/demo-speed.sh ...) and compare several runs.
set -eu

zoq=${1:-build/bench/app/zoq}
runs=${2:-41}
[ -x "$zoq" ] || { echo "demo-speed: no executable at $zoq (build the bench preset first)" >&2; exit 2; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$zoq" run >"$log"
# Text log lines: "<frame> <seconds> <level> <message>".
simulated=$(awk 'NF >= 2 { last = $2 } END { print last }' "$log")

median_ms() {
  # Wall time of each run in microseconds (bash's clock: no process started to read it), sorted;
  # the middle one in milliseconds.
  local i=0 start end
  while [ "$i" -lt "$runs" ]; do
    start=${EPOCHREALTIME/[.,]/}
    "$@" >/dev/null
    end=${EPOCHREALTIME/[.,]/}
    echo $((end - start))
    i=$((i + 1))
  done | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1e3 }'
}

demo=$(median_ms "$zoq" run)
empty=$(median_ms /bin/true)
version=$(median_ms "$zoq" --version)
first=$(median_ms "$zoq" run --frames 1)
awk -v sim="$simulated" -v demo="$demo" -v empty="$empty" -v runs="$runs" -v version="$version" -v first="$first" 'BEGIN {
  printf "demo: %.4f s simulated, median %.3f ms per process over %d runs: %.0f times real time\n", sim, demo, runs, sim * 1000 / demo
  printf "an empty process (/bin/true): median %.3f ms\n", empty
  printf "the demo beyond starting a process: %.3f ms: %.0f times real time\n", demo - empty, sim * 1000 / (demo - empty)
  printf "where it goes: start-up (zoq --version) %.3f ms, then project, checks, first scene and frame %.3f ms, then the other frames %.3f ms\n", version, first - version, demo - first
}'
