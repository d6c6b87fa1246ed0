#!/bin/bash
# outils.sh - corvelle-render against the command-line tools a user would reach
# for instead, in one interleaved run on this machine: ffmpeg's acompressor and
# sox's compand, each compressing the same generated file to 32-bit float WAV
# with comparable settings (-20 dB, 4:1, 10 ms, 300 ms). corvelle-render also
# measures the loudness of input and output (true peak included); the others
# measure nothing.
#
# usage: outils.sh [-d SECONDS] [-r ROUNDS] [-j] [-o DIR] [-R FILE]
#   -d SECONDS  length of the generated pink noise (default 600: 10 minutes,
#               stereo, 48 kHz, 16-bit)
#   -r ROUNDS   rounds (default 3); each round runs every tool once, in a
#               rotated order (A B C, B C A, C A B, ...)
#   -j          also the batch check: the same audio cut into 2 x cores files,
#               rendered by one batch with -j 1 and one with -j <cores>
#   -o DIR      where the outputs go (default the work folder; /dev/shm takes
#               the disk's write-back out of the wall times)
#   -R FILE     also keep the raw lines in FILE
# Output: per tool, the medians over the rounds of user and system CPU seconds
# and wall seconds per minute of audio, the peak memory, and the ratio to the
# fastest tool (by user CPU, by wall time).
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
WORK="${BENCH_WORK:-${XDG_CACHE_HOME:-$HOME/.cache}/corvelle-bench}"; mkdir -p "$WORK/data" "$WORK/outils"
BUILD="${CORVELLE_BUILD_DIR:-$HERE/../../build}"
RENDER="$BUILD/tools/render/corvelle-render"
DUREE=600; ROUNDS=3; LOT=""; RAW=""; OUT="$WORK/outils"
while getopts "d:r:jo:R:h" o; do
  case $o in
    d) DUREE=$OPTARG;; r) ROUNDS=$OPTARG;; j) LOT=1;; o) OUT=$OPTARG;; R) RAW=$OPTARG;;
    *) sed -n '2,23p' "$0"; exit 1;;
  esac
done
[ -x "$RENDER" ] || { echo "outils.sh: no $RENDER (./scripts/build.sh corvelle-render)" >&2; exit 1; }
for outil in ffmpeg sox /usr/bin/time; do
  command -v "$outil" > /dev/null || { echo "outils.sh: $outil is missing (./scripts/deps.sh --bench)" >&2; exit 1; }
done

IN="$WORK/data/rose${DUREE}.wav"
[ -f "$IN" ] || sox -R -n -r 48000 -c 2 -b 16 "$IN" synth "$DUREE" pinknoise gain -3
mkdir -p "$OUT"
MINUTES=$(awk -v d="$DUREE" 'BEGIN { print d / 60 }')

# label, then the command (the output file is $OUT/<label>.wav)
declare -A COMMANDES=(
  [corvelle-render]="$RENDER $IN $OUT/corvelle-render.wav --set threshold=-20 --set ratio=4:1 --set attack=10ms --set release=0.3s --quiet"
  [ffmpeg-acompressor]="ffmpeg -v error -y -i $IN -af acompressor=threshold=0.1:ratio=4:attack=10:release=300 -c:a pcm_f32le $OUT/ffmpeg-acompressor.wav"
  [sox-compand]="sox $IN -b 32 -e floating-point $OUT/sox-compand.wav compand 0.01,0.3 6:-20,-20,-10"
)
ORDRE=(corvelle-render ffmpeg-acompressor sox-compand)

LIGNES=$(mktemp); trap 'rm -f "$LIGNES"' EXIT
for ((r = 0; r < ROUNDS; r++)); do
  for ((i = 0; i < ${#ORDRE[@]}; i++)); do
    label=${ORDRE[$(((i + r) % ${#ORDRE[@]}))]}
    # user s, system s, wall s, peak resident KiB
    mesure=$(/usr/bin/time -f "%x %U %S %e %M" ${COMMANDES[$label]} 2>&1 > /dev/null | tail -n 1)
    [ "${mesure%% *}" = 0 ] || { echo "outils.sh: $label failed: $mesure" >&2; exit 1; }
    mesure=${mesure#* }
    echo "$label $r $mesure" >> "$LIGNES"
    rm -f "$OUT/$label.wav"
  done
done
[ -n "$RAW" ] && cp "$LIGNES" "$RAW"

echo "$(nproc) cores; $DUREE s of stereo 48 kHz 16-bit pink noise; $ROUNDS rounds; medians per minute of audio"
printf "%-20s %10s %10s %10s %10s %9s %9s\n" "tool" "user s/min" "sys s/min" "wall s/min" "peak MiB" "user/min." "wall/min."
awk -v minutes="$MINUTES" '
  function mediane(cle, n,   i, j, t, v) {
    n = nb[cle]; for (i = 1; i <= n; i++) v[i] = val[cle, i]
    for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { for (k = 3; k <= 6; k++) { cle = $1 SUBSEP k; val[cle, ++nb[cle]] = $k } outils[$1] = 1 }
  END {
    for (o in outils) {
      u[o] = mediane(o SUBSEP 3) / minutes; s[o] = mediane(o SUBSEP 4) / minutes
      w[o] = mediane(o SUBSEP 5) / minutes; m[o] = mediane(o SUBSEP 6) / 1024
      if (!(mu) || u[o] < mu) mu = u[o]; if (!(mw) || w[o] < mw) mw = w[o]
    }
    for (o in outils)
      printf "%-20s %10.3f %10.3f %10.3f %10.1f %9.2f %9.2f\n", o, u[o], s[o], w[o], m[o], u[o] / mu, w[o] / mw
  }' "$LIGNES" | sort -k1,1

if [ -n "$LOT" ]; then
  # The batch check: 2 x cores files of equal length, rendered by one batch
  # with -j 1 and by one with -j <cores> (whose renders keep to one thread
  # each), against one render of the whole file on one thread: the batch with
  # -j <cores> should go <cores> times as fast as that. Best wall time of the rounds.
  N=$(nproc); FICHIERS=$((2 * N)); PART=$(awk -v d="$DUREE" -v f="$FICHIERS" 'BEGIN { printf "%.3f", d / f }')
  mkdir -p "$OUT/lot-in" "$OUT/lot-out"
  for ((k = 0; k < FICHIERS; k++)); do
    [ -f "$OUT/lot-in/part$k.wav" ] || sox "$IN" "$OUT/lot-in/part$k.wav" trim "$(awk -v k=$k -v p=$PART 'BEGIN { print k * p }')" "$PART"
  done
  meilleur() { # command...: the best wall time of ROUNDS runs
    local m="" t debut
    for ((r = 0; r < ROUNDS; r++)); do
      debut=$(date +%s.%N)
      "$@" > /dev/null
      t=$(awk -v a="$debut" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
      if [ -z "$m" ] || awk -v t="$t" -v m="$m" 'BEGIN { exit !(t < m) }'; then m=$t; fi
      rm -f "$OUT"/lot-out/*.wav "$OUT/un-fil.wav"
    done
    echo "$m"
  }
  REGLAGES=(--quiet --set threshold=-20 --set ratio=4:1)
  un=$(meilleur "$RENDER" "$IN" "$OUT/un-fil.wav" "${REGLAGES[@]}" --single-thread)
  j1=$(meilleur "$RENDER" --out-dir "$OUT/lot-out" -j 1 "${REGLAGES[@]}" "$OUT"/lot-in/*.wav)
  jn=$(meilleur "$RENDER" --out-dir "$OUT/lot-out" -j "$N" "${REGLAGES[@]}" "$OUT"/lot-in/*.wav)
  awk -v d="$DUREE" -v un="$un" -v j1="$j1" -v jn="$jn" -v n="$N" -v f="$FICHIERS" 'BEGIN {
    printf "one render on one thread:  %6.2f s, %6.1f x real time\n", un, d / un
    printf "batch of %d files, -j 1:    %6.2f s, %6.1f x real time (renders on %d threads)\n", f, j1, d / j1, 3
    printf "batch of %d files, -j %d:    %6.2f s, %6.1f x real time (renders on one thread)\n", f, n, jn, d / jn
    printf "-j %d against one thread: %.2f x (ideal %d); against -j 1: %.2f x\n", n, un / jn, n, j1 / jn
  }'
fi
