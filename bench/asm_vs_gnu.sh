#!/bin/sh
# VORN's assembler side by side with GNU as for the 68HC11 on the same
# generated programs (100k, 300k and 1M lines through nested include files):
#   block       ten lines repeated with new labels (asm_bench.cc)
#   varied      number forms, braced expressions, DB/DW lists, mixed case,
#               comments, labels, EQU, indexed and bit instructions, 30
#               include files (varied_program.h)
# Before anything is timed, the object bytes of the two assemblers are
# compared (asm_bench compare): an encoding slip must not pass as speed.
# Two configurations:
#   object      VORN: S-record file            GNU: m68hc11-as, m68hc11-objcopy -O srec
#   listing     VORN: listing, cycle column,   GNU: m68hc11-as -al=FILE, objcopy
#               include lines, S-records
# Each command runs as a whole process (through sh -c, both of them) after
# a warm-up, VORN and GNU in turn, several times, so that a drift in the
# machine's speed hits both alike. Shown: the median wall times, the largest
# peak resident sizes (from wait4) and the median of the pairs' ratios
# of lines per second (VORN / GNU).
#
# usage: bench/asm_vs_gnu.sh [ASM_BENCH] [LINES...]
#   ASM_BENCH defaults to build/bench/asm_bench (make bench builds it).
#   PROGRAMS="block varied" (the default) chooses the programs; RUNS sets
#   the number of pairs (15, and 9 from 1M lines on).

set -eu
bench=${1:-build/bench/asm_bench}
[ $# -gt 0 ] && shift
sizes=${*:-100000 300000 1000000}
programs=${PROGRAMS:-block varied}
case $bench in /*) ;; *) bench=$(pwd)/$bench ;; esac
for tool in m68hc11-as m68hc11-objcopy; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool (make setup installs it)" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "missing: $bench (run make bench)" >&2; exit 1; }

work=$(mktemp -d /tmp/vorn_vs_gnu_XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

# once COMMAND...: prints "seconds peak_kib" of one run
once() { "$bench" time "$@" || { echo "failed: $*" >&2; exit 1; }; }

# median: the middle of the numbers on stdin
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# pair RUNS 'VORN COMMAND' 'GNU COMMAND': runs the two in turn, RUNS times,
# so that both see the same machine when its speed drifts.
# Prints "vorn_median_s gnu_median_s vorn_peak gnu_peak median_ratio", the
# ratio being GNU's time over VORN's, pair by pair.
pair() {
  runs=$1 vorn_command=$2 gnu_command=$3
  once sh -c "$vorn_command" >/dev/null  # warm-up: the files in the page cache
  once sh -c "$gnu_command" >/dev/null
  : >"$work/pairs"
  i=0
  while [ $i -lt "$runs" ]; do
    # Which of the two runs first swaps from pair to pair: a run right
    # after another one is a little faster (caches, clock), and that must
    # favour neither.
    if [ $((i % 2)) -eq 0 ]; then
      set -- $(once sh -c "$vorn_command") $(once sh -c "$gnu_command")
    else
      set -- $(once sh -c "$gnu_command") $(once sh -c "$vorn_command")
      set -- "$3" "$4" "$1" "$2"
    fi
    echo "$1 $3 $2 $4" >>"$work/pairs"
    i=$((i + 1))
  done
  vs=$(awk '{ print $1 }' "$work/pairs" | median)
  gs=$(awk '{ print $2 }' "$work/pairs" | median)
  vp=$(awk 'BEGIN { m = 0 } $3 > m { m = $3 } END { print m }' "$work/pairs")
  gp=$(awk 'BEGIN { m = 0 } $4 > m { m = $4 } END { print m }' "$work/pairs")
  ratio=$(awk '{ print $2 / $1 }' "$work/pairs" | median)
  echo "$vs $gs $vp $gp $ratio"
}

printf '%-7s %9s %-8s %9s %9s %12s %12s %7s %10s %10s\n' program lines config "VORN s" "GNU s" \
  "VORN l/s" "GNU l/s" ratio "VORN KiB" "GNU KiB"
for program in $programs; do
for lines in $sizes; do
  dir=$work/$program$lines
  mkdir -p "$dir"
  "$bench" generate "$dir" "$lines" "$program"
  # The same object bytes from both, in both configurations, before
  # anything is timed.
  for config in object listing; do
    (cd "$dir" && "$bench" run "$dir" $([ $config = listing ] && echo listing) >/dev/null &&
      m68hc11-as -o main.o main.s && m68hc11-objcopy -O srec main.o main.s19 &&
      "$bench" compare MAIN.S19 main.s19 >/dev/null) ||
      { echo "$program $lines $config: the object bytes differ from GNU's" >&2; exit 1; }
  done
  # Enough pairs that one slow run on a shared machine does not move the
  # median: the 300k figures swung by 20 % between whole calls with 7.
  runs=${RUNS:-15}
  [ "$lines" -ge 1000000 ] && runs=${RUNS:-9}
  cd "$dir"
  for config in object listing; do
    if [ $config = object ]; then
      set -- $(pair $runs "'$bench' run '$dir'" \
        'm68hc11-as -o main.o main.s && m68hc11-objcopy -O srec main.o main.s19')
    else
      set -- $(pair $runs "'$bench' run '$dir' listing" \
        'm68hc11-as -al=main.lst -o main.o main.s && m68hc11-objcopy -O srec main.o main.s19')
    fi
    printf '%s %s %s %s %s %s %s %s\n' "$program" "$lines" "$config" "$1" "$2" "$3" "$4" "$5" | awk '{
      printf "%-7s %9d %-8s %9.3f %9.3f %12.0f %12.0f %6.1fx %10d %10d\n", $1, $2, $3, $4, $5, $2 / $4, $2 / $5, $8, $6, $7 }'
  done
  cd - >/dev/null
  rm -rf "$dir"
done
done
