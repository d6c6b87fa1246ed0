#!/usr/bin/env bash
# Makes the application icon at the hicolor theme's sizes, as
# editor/assets/icones/corvelle-<N>.png, with corvelle-snapshot --icon.
#   tools/image/icones.sh            corvelle-snapshot from $CORVELLE_BUILD_DIR (or build/)
# Build it first: ./scripts/build.sh corvelle-snapshot. The editor tests
# (Icone.*) redraw every size and compare it with these files.
set -euo pipefail
racine="$(cd "$(dirname "$0")/../.." && pwd)"
build="${CORVELLE_BUILD_DIR:-$racine/build}"
outil="$build/tools/snapshot/corvelle-snapshot"
if [ ! -x "$outil" ]; then
    echo "icones.sh: $outil is not built (CORVELLE_BUILD_DIR=$build ./scripts/build.sh corvelle-snapshot)" >&2
    exit 1
fi
dossier="$racine/editor/assets/icones"
mkdir -p "$dossier"
for taille in 16 22 24 32 48 64 128 256 512; do
    "$outil" --icon "$taille" "$dossier/corvelle-$taille.png"
done
