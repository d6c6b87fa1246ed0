#!/usr/bin/env bash
# Installs the Debian packages the project needs (apt-get, through sudo when not
# root). Only what is missing is installed.
#   deps.sh           what building, running and testing need
#   deps.sh --bench   also what the side-by-side benchmark against peer compressors needs
set -euo pipefail
paquets=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libxcomposite-dev libasound2-dev libjack-jackd2-dev
    libflac-dev libvorbis-dev libogg-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core
    lv2-dev lilv-utils liblilv-dev libsndfile1-dev
    xvfb xauth x11-utils libgtk-3-bin dbus-x11 imagemagick xdotool
    python3 python3-fonttools python3-numpy python3-pil
    clang libclang-rt-14-dev
)
# `deps.sh --bench`: also the peer LV2 compressors and the tools of the side-by-side benchmark.
if [ "${1:-}" = "--bench" ]; then
    paquets+=(lsp-plugins-lv2 zam-plugins calf-plugins x42-plugins ardour-lv2-plugins invada-studio-plugins-lv2 swh-lv2
              hyperfine sox valgrind)
fi
manquants=()
for p in "${paquets[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done
[ ${#manquants[@]} -eq 0 ] && exit 0
echo "Installing: ${manquants[*]}"
sudo_si_besoin=()
[ "$(id -u)" -eq 0 ] || sudo_si_besoin=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_si_besoin[@]}" apt-get update -qq || true
"${sudo_si_besoin[@]}" apt-get install -y --no-install-recommends "${manquants[@]}"
