#!/usr/bin/env bash
# The four-lane units (QuatreVoies.cpp compiled once per instruction set) define
# nothing with vague linkage outside their own instruction set's namespace. Such
# a symbol (an inline function or a template instantiation: std::max<double>,
# std::isfinite...) has the same name in every unit that uses it, and the linker
# keeps one copy for all the callers: possibly an AVX-512 unit's copy for code
# that runs on any processor.
# Usage: symbolesParJeu.sh NM OBJECT...   Each object names its set through the
# namespace of its entry point passeIci (N_AVX2, N_SCALAR...).
set -euo pipefail
nm_="${1:?usage: symbolesParJeu.sh NM OBJECT...}"
shift
[ $# -gt 0 ] || { echo "symbolesParJeu.sh: no object given" >&2; exit 2; }
echec=0
for objet in "$@"; do
    symboles=$("$nm_" --defined-only -C "$objet")
    espace=$(printf '%s\n' "$symboles" | sed -n 's/.* T corvelle::interne::quatreVoies::\(N_[A-Z0-9_]*\)::passeIci(.*/\1/p' | head -1)
    if [ -z "$espace" ]; then
        echo "$objet: no entry point passeIci in an instruction set's namespace" >&2
        echec=1
        continue
    fi
    # Weak (W, w, V, v) and unique (u) symbols whose names do not mention the
    # unit's own namespace, where nothing of another unit can share their name.
    vagues=$(printf '%s\n' "$symboles" | awk '$2 ~ /^[WwVvu]$/' | grep -v -- "::${espace}::" || true)
    if [ -n "$vagues" ]; then
        echo "$objet ($espace): symbols of vague linkage outside $espace:" >&2
        printf '%s\n' "$vagues" >&2
        echec=1
    else
        echo "$objet ($espace): $(printf '%s\n' "$symboles" | awk '$2 ~ /^[WwVvu]$/' | wc -l) symbols of vague linkage, all in $espace"
    fi
done
exit $echec
