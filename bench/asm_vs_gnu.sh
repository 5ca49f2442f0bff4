#!/bin/sh
# VORN's assembler side by side with GNU as for the 68HC11 on the same
# generated program (10k, 100k and 1M lines through nested include files),
# in two configurations:
#   object      VORN: S-record file            GNU: m68hc11-as, m68hc11-objcopy -O srec
#   listing     VORN: listing, cycle column,   GNU: m68hc11-as -al=FILE, objcopy
#               include lines, S-records
# Each command runs as a whole process several times; the median wall time
# and the largest peak resident size (/usr/bin/time %M) are shown, with the
# ratio of lines per second (VORN / GNU).
#
# usage: bench/asm_vs_gnu.sh [ASM_BENCH] [LINES...]
#   ASM_BENCH defaults to build/bench/asm_bench (make bench builds it).

set -eu
bench=${1:-build/bench/asm_bench}
[ $# -gt 0 ] && shift
sizes=${*:-10000 100000 1000000}
case $bench in /*) ;; *) bench=$(pwd)/$bench ;; esac
for tool in m68hc11-as m68hc11-objcopy /usr/bin/time; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool (make setup installs it)" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "missing: $bench (run make bench)" >&2; exit 1; }

work=$(mktemp -d /tmp/vorn_vs_gnu_XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

# measure RUNS COMMAND...: prints "median_seconds max_peak_kib"
measure() {
  runs=$1; shift
  times=""; peak=0
  i=0
  while [ $i -lt "$runs" ]; do
    start=$(date +%s.%N)
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    end=$(date +%s.%N)
    times="$times $(echo "$end - $start" | bc)"
    rss=$(tail -1 "$work/rss")
    [ "$rss" -gt "$peak" ] && peak=$rss
    i=$((i + 1))
  done
  median=$(printf '%s\n' $times | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  echo "$median $peak"
}

printf '%9s %-8s %9s %9s %12s %12s %7s %10s %10s\n' lines config "VORN s" "GNU s" \
  "VORN l/s" "GNU l/s" ratio "VORN KiB" "GNU KiB"
for lines in $sizes; do
  dir=$work/$lines
  mkdir -p "$dir"
  "$bench" generate "$dir" "$lines"
  runs=5
  [ "$lines" -ge 1000000 ] && runs=3
  cd "$dir"
  for config in object listing; do
    if [ $config = object ]; then
      vorn=$(measure $runs "$bench" run "$dir")
      gnu=$(measure $runs sh -c 'm68hc11-as -o main.o main.s && m68hc11-objcopy -O srec main.o main.s19')
    else
      vorn=$(measure $runs "$bench" run "$dir" listing)
      gnu=$(measure $runs sh -c 'm68hc11-as -al=main.lst -o main.o main.s && m68hc11-objcopy -O srec main.o main.s19')
    fi
    set -- $vorn $gnu
    printf '%s %s %s %s %s %s\n' "$lines" "$config" "$1" "$3" "$2" "$4" | awk '{
      vl = $1 / $3; gl = $1 / $4;
      printf "%9d %-8s %9.3f %9.3f %12.0f %12.0f %6.1fx %10d %10d\n", $1, $2, $3, $4, vl, gl, vl / gl, $5, $6 }'
  done
  cd - >/dev/null
  rm -rf "$dir"
done
