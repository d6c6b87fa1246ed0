#!/usr/bin/env bash
# Checks what a built package holds, without installing it (any architecture):
# every file a user needs at its place, and every binary built for the package's
# architecture.
#   contenu.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "${1:?usage: contenu.sh PACKAGE.deb}")
arch=$(dpkg-deb -f "$deb" Architecture)
case "$arch" in
    amd64) machine="x86-64" dossier_vst3=x86_64-linux ;;
    arm64) machine="ARM aarch64" dossier_vst3=aarch64-linux ;;
    *) echo "contenu.sh: no expectations for $arch" >&2; exit 1 ;;
esac
echec() { echo "FAILED: $*" >&2; exit 1; }
liste=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|')
for chemin in \
    /usr/lib/lv2/Corvelle.lv2/manifest.ttl /usr/lib/lv2/Corvelle.lv2/dsp.ttl /usr/lib/lv2/Corvelle.lv2/libCorvelle.so \
    "/usr/lib/vst3/Corvelle.vst3/Contents/$dossier_vst3/Corvelle.so" \
    /usr/bin/corvelle /usr/bin/corvelle-render /usr/bin/corvelle-monitor /usr/bin/corvelle-snapshot \
    /usr/share/man/man1/corvelle.1.gz /usr/share/man/man1/corvelle-render.1.gz \
    /usr/share/man/man1/corvelle-monitor.1.gz /usr/share/man/man1/corvelle-snapshot.1.gz \
    /usr/share/applications/corvelle.desktop /usr/share/icons/hicolor/48x48/apps/corvelle.png \
    /usr/share/doc/corvelle/copyright; do
    grep -qx "$chemin" <<< "$liste" || echec "$(basename "$deb") has no $chemin"
done
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
dpkg-deb -x "$deb" "$travail"
binaires=0
while IFS= read -r -d '' f; do
    description=$(file -b "$f")
    case "$description" in
        ELF*)
            binaires=$((binaires + 1))
            grep -q "$machine" <<< "$description" || echec "${f#"$travail"} is not $machine: $description"
            grep -q "stripped" <<< "$description" && ! grep -q "not stripped" <<< "$description" ||
                echec "${f#"$travail"} keeps its debug information: $description"
            ;;
    esac
done < <(find "$travail" -type f -print0)
[ "$binaires" -eq 6 ] || echec "expected 6 binaries (LV2, VST3, 4 programs), found $binaires"
# The arm64 renderer from the package runs here under qemu-user, with the
# arm64 libraries of the cross build (no binfmt handler: called explicitly).
if [ "$arch" = arm64 ] && [ "$(dpkg --print-architecture)" != arm64 ] && command -v qemu-aarch64-static > /dev/null; then
    arm64() { qemu-aarch64-static -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib:/usr/lib/aarch64-linux-gnu "$@"; }
    version=$(dpkg-deb -f "$deb" Version)
    [ "$(arm64 "$travail/usr/bin/corvelle-render" --version)" = "corvelle-render $version" ] || echec "the arm64 corvelle-render does not run"
    arm64 "$travail/usr/bin/corvelle-render" --list-presets > "$travail/presets.txt" || echec "the arm64 corvelle-render --list-presets"
    grep -q "batterie-colle" "$travail/presets.txt" || echec "the arm64 corvelle-render lists no factory preset"
    echo "== the arm64 corvelle-render runs under qemu-user"
fi
echo "== $(basename "$deb"): every file in place, $binaires binaries, all $machine and stripped"
