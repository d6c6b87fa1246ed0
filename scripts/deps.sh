#!/usr/bin/env bash
# Installs the Debian packages the project needs (apt-get, through sudo when not
# root). Only what is missing is installed.
#   deps.sh           what building and running the plug-ins and the tools need (./run.sh)
#   deps.sh --tests   also the test and fuzz tool-chain (./test.sh)
#   deps.sh --bench   also what the side-by-side benchmarks against peer compressors and
#                     command-line tools need
#   deps.sh --package what building the Debian package, checking it and installing it
#                     into a fresh Debian root need (scripts/package.sh, test.sh --package)
#   deps.sh --arm64   also the 64-bit ARM cross compiler, the arm64 libraries of the
#                     engine's tests, the plug-in and the renderer, and qemu to run
#                     them (test.sh --arm64)
set -euo pipefail
paquets=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libxcomposite-dev libasound2-dev libjack-jackd2-dev
    libflac-dev libvorbis-dev libogg-dev libhwy-dev rapidjson-dev
    fonts-dejavu-core
    libsndfile1-dev
)
# The tests: GoogleTest and Google Benchmark, libebur128 (the reference the
# renderer's loudness meter is checked against), real hosts (jalv on a JACK dummy
# server), a virtual display and what looks at it, the scripts' Python, clang
# for the fuzzers, qemu-user (qemu-x86_64-static runs the engine's tests as
# older x86-64 processors), scdoc (the man pages are checked to compile),
# desktop-file-validate (the Standalone's desktop entry is checked).
paquets_tests=(
    libgtest-dev libgmock-dev libbenchmark-dev qemu-user-static
    libebur128-dev
    lv2-dev lilv-utils liblilv-dev jalv jackd2
    xvfb xauth x11-utils libgtk-3-bin dbus-x11 imagemagick xdotool
    python3 python3-fonttools python3-numpy python3-pil
    clang libclang-rt-14-dev
    scdoc desktop-file-utils
)
sudo_si_besoin=()
[ "$(id -u)" -eq 0 ] || sudo_si_besoin=(sudo)
bench=0 arm64=0
for option in "$@"; do
    case "$option" in
        --tests) paquets+=("${paquets_tests[@]}") ;;
        --bench) bench=1; paquets+=("${paquets_tests[@]}") ;;
        --arm64) arm64=1 ;;
        --package) paquets+=(dpkg-dev debhelper lintian debootstrap scdoc desktop-file-utils) ;;
        *) echo "deps.sh: unknown option $option" >&2; exit 2 ;;
    esac
done
# `deps.sh --arm64`: the cross compiler, the arm64 multiarch libraries and qemu-user.
if [ "$arm64" = 1 ]; then
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
        "${sudo_si_besoin[@]}" dpkg --add-architecture arm64
        "${sudo_si_besoin[@]}" apt-get update -qq
    fi
    paquets+=("${paquets_tests[@]}" g++-aarch64-linux-gnu qemu-user-static)
    for p in libgtest-dev libhwy-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev \
        libxcursor-dev libxext-dev libxcomposite-dev libasound2-dev libflac-dev libvorbis-dev libogg-dev \
        libsndfile1-dev libebur128-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev; do
        paquets+=("$p:arm64")
    done
fi
# `deps.sh --bench`: also the peer LV2 compressors and the tools of the side-by-side benchmarks
# (bench/peers, and bench/outils: ffmpeg and sox against corvelle-render).
if [ "$bench" = 1 ]; then
    paquets+=(lsp-plugins-lv2 zam-plugins calf-plugins x42-plugins ardour-lv2-plugins invada-studio-plugins-lv2 swh-lv2
              hyperfine sox valgrind lilv-utils liblilv-dev lv2-dev libsndfile1-dev pkg-config
              ffmpeg time)
fi
manquants=()
for p in "${paquets[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done
[ ${#manquants[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ] && ! command -v sudo > /dev/null; then
    echo "deps.sh: missing packages: ${manquants[*]}; as root, run: apt-get install -y --no-install-recommends ${manquants[*]}" >&2
    exit 1
fi
echo "Installing: ${manquants[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_si_besoin[@]}" apt-get update -qq || true
"${sudo_si_besoin[@]}" apt-get install -y --no-install-recommends "${manquants[@]}"
