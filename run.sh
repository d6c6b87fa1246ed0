#!/usr/bin/env bash
# Installs what is missing, builds, installs the plug-ins, and renders a demo
# loop through Corvelle at bus settings. `./run.sh --standalone` opens the
# Standalone app instead of rendering the demo.
set -euo pipefail
cd "$(dirname "$0")"
racine=$(pwd)

./scripts/deps.sh
# Only what running needs: the test tool-chain comes with ./test.sh.
CORVELLE_CMAKE_ARGS="-DCORVELLE_TESTS=OFF -DCORVELLE_BENCH=OFF" \
    ./scripts/build.sh Corvelle_VST3 Corvelle_LV2 Corvelle_Standalone corvelle-render corvelle-demo
./scripts/install-plugins.sh "$racine/build"

if [ "${1:-}" = "--standalone" ]; then
    exec "$(find "$racine/build/Corvelle_artefacts" -path '*Standalone/Corvelle' -type f | head -n 1)"
fi

mkdir -p out
build/tools/demo/corvelle-demo out/demo.wav
build/tools/render/corvelle-render out/demo.wav out/demo-corvelle.wav \
    --set threshold=-14 --set ratio=4:1 --set "attack=10 ms" --set release=Auto \
    --set makeUp=3 --set mix=100 --set "scHpf=60 Hz" \
    --gr-plot out/demo-reduction.png
echo
echo "Input:            $racine/out/demo.wav"
echo "Compressed:       $racine/out/demo-corvelle.wav"
echo "Gain reduction:   $racine/out/demo-reduction.png"
