#!/usr/bin/env bash
# Prints the path of a cached, minimal Debian 12 root (a tar archive) with the
# tools the installation test uses inside it, making it first when missing:
# debootstrap's minbase, then lv2ls, man, desktop-file-validate and Ardour's
# headless tools. Nothing of Corvelle is in it. Needs root (debootstrap).
#   racine.sh ARCH
set -euo pipefail
arch="${1:-$(dpkg --print-architecture)}"
miroir="${CORVELLE_MIROIR:-http://deb.debian.org/debian}"
securite="${CORVELLE_MIROIR_SECURITE:-http://deb.debian.org/debian-security}"
outils=(lilv-utils man-db desktop-file-utils ardour)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/corvelle/debootstrap"
# The archive's name says what is in it: a new list of tools makes a new root.
cle=$(printf '%s\n' "$arch" "$miroir" "${outils[@]}" | sha256sum | cut -c1-12)
archive="$cache/bookworm-$arch-$cle.tar"
if [ -f "$archive" ]; then
    echo "$archive"
    exit 0
fi
[ "$(id -u)" -eq 0 ] || { echo "racine.sh: debootstrap and chroot need root" >&2; exit 1; }
mkdir -p "$cache"
travail=$(mktemp -d "$cache/fabrication.XXXXXX")
demonter() {
    umount -l "$travail/racine/proc" 2> /dev/null || true
    rm -rf "$travail"
}
trap demonter EXIT
echo "racine.sh: making a Debian 12 root for $arch in $travail (cached as $archive)" >&2
debootstrap --variant=minbase --arch="$arch" bookworm "$travail/racine" "$miroir" > "$travail/debootstrap.log" 2>&1 ||
    { tail -n 20 "$travail/debootstrap.log" >&2; exit 1; }
cat > "$travail/racine/etc/apt/sources.list" <<SOURCES
deb $miroir bookworm main
deb $miroir bookworm-updates main
deb $securite bookworm-security main
SOURCES
# man-db's pages index is only read, never needed fresh; no recommends anywhere.
printf 'APT::Install-Recommends "false";\nAPT::Install-Suggests "false";\n' > "$travail/racine/etc/apt/apt.conf.d/90corvelle"
cp /etc/resolv.conf "$travail/racine/etc/resolv.conf"
mount -t proc proc "$travail/racine/proc"
chroot "$travail/racine" /usr/bin/env DEBIAN_FRONTEND=noninteractive sh -c \
    "apt-get update -qq && apt-get install -y -qq ${outils[*]} && apt-get clean" > "$travail/outils.log" 2>&1 ||
    { tail -n 20 "$travail/outils.log" >&2; exit 1; }
umount "$travail/racine/proc"
tar -C "$travail/racine" -cf "$archive.part" .
mv "$archive.part" "$archive"
echo "$archive"
