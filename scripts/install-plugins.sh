#!/usr/bin/env bash
# Copies the built VST3 and LV2 bundles into the user's plug-in folders.
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
vst3=$(find "$build/Corvelle_artefacts" -maxdepth 3 -type d -path '*/VST3/Corvelle.vst3' | head -n 1)
artefacts=$(dirname "$(dirname "${vst3:-/nowhere/VST3/x}")")
[ -d "$artefacts/VST3/Corvelle.vst3" ] || { echo "install-plugins: no VST3 bundle under $artefacts" >&2; exit 1; }
[ -d "$artefacts/LV2/Corvelle.lv2" ] || { echo "install-plugins: no LV2 bundle under $artefacts" >&2; exit 1; }
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Corvelle.vst3" "$HOME/.lv2/Corvelle.lv2"
cp -r "$artefacts/VST3/Corvelle.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Corvelle.lv2" "$HOME/.lv2/"
# The installed copies without their debug information (the build tree keeps it
# for debugging and for the benchmarks).
find "$HOME/.vst3/Corvelle.vst3" "$HOME/.lv2/Corvelle.lv2" -name '*.so' -exec strip --strip-unneeded {} +
echo "Installed: $HOME/.vst3/Corvelle.vst3 and $HOME/.lv2/Corvelle.lv2"
