#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for the
# given number of seconds, starting from its seed corpus in tests/fuzz/corpus/.
# Exits non-zero on the first crash, leak or failed check.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
secondes="${1:-10}"
export CC=clang CXX=clang++
export CORVELLE_BUILD_DIR="$racine/build-fuzz"
export CORVELLE_CMAKE_ARGS="-DCORVELLE_FUZZ=ON -DCORVELLE_TESTS=OFF -DCORVELLE_BENCH=OFF -DCORVELLE_WERROR=OFF"
"$racine/scripts/build.sh" fuzz
export ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
for exe in "$CORVELLE_BUILD_DIR"/tests/fuzz/fuzz_*; do
    nom=$(basename "$exe" | sed 's/^fuzz_//')
    travail=$(mktemp -d)
    trap 'rm -rf "$travail"' EXIT
    graines="$racine/tests/fuzz/corpus/$nom"
    echo "== fuzz_$nom: $secondes s"
    (cd "$travail" && "$exe" -max_total_time="$secondes" -print_final_stats=1 -rss_limit_mb=2048 \
        "$travail" ${graines:+"$graines"} 2>&1 | grep -E "stat::number_of_executed_units|stat::average_exec_per_sec|ERROR|Done|SUMMARY|==[0-9]+==" || true)
    # libFuzzer writes crash-*/leak-* files beside it when something failed.
    if ls "$travail"/crash-* "$travail"/leak-* "$travail"/timeout-* >/dev/null 2>&1; then
        echo "fuzz_$nom found a failing input:" >&2
        ls "$travail" >&2
        exit 1
    fi
    rm -rf "$travail"
    trap - EXIT
done
