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
export ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$racine/tests/sanitizers/ubsan.supp"
echec=0
for exe in "$CORVELLE_BUILD_DIR"/tests/fuzz/fuzz_*; do
    nom=$(basename "$exe" | sed 's/^fuzz_//')
    travail=$(mktemp -d)
    graines="$racine/tests/fuzz/corpus/$nom"
    [ -d "$graines" ] || graines=""
    dictionnaire="$racine/tests/fuzz/$nom.dict"
    [ -f "$dictionnaire" ] || dictionnaire=""
    echo "== fuzz_$nom: $secondes s"
    set +e
    (cd "$travail" && "$exe" -max_total_time="$secondes" -timeout=10 -print_final_stats=1 -rss_limit_mb=2048 \
        ${dictionnaire:+-dict="$dictionnaire"} \
        -artifact_prefix="$travail/" "$travail" ${graines:+"$graines"} > "$travail/journal.txt" 2>&1)
    statut=$?
    set -e
    grep -E "stat::number_of_executed_units|stat::average_exec_per_sec|^Done" "$travail/journal.txt" || true
    if [ $statut -ne 0 ]; then
        echo "fuzz_$nom failed (exit $statut):" >&2
        grep -E -A 30 "ERROR|runtime error|deadly signal" "$travail/journal.txt" | head -n 60 >&2
        mkdir -p "$racine/build-fuzz/echecs"
        cp "$travail"/crash-* "$travail"/leak-* "$travail"/timeout-* "$racine/build-fuzz/echecs/" 2>/dev/null || true
        echec=1
    fi
    rm -rf "$travail"
done
exit $echec
