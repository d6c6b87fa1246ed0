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
echo "== $(basename "$deb"): every file in place, $binaires binaries, all $machine and stripped"
