#!/usr/bin/env bash
# Installs the Debian package into a fresh minimal Debian 12 root, the way a
# user would (apt-get install ./corvelle_*.deb, its dependencies from the
# archive), uses what it installed, purges it, and checks that nothing of it is
# left. Needs root (chroot) and the network to Debian's archive.
#   installation.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "${1:?usage: installation.sh PACKAGE.deb}")
ici=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "installation.sh: chroot needs root" >&2; exit 1; }
arch=$(dpkg-deb -f "$deb" Architecture)
version=$(dpkg-deb -f "$deb" Version)
archive=$("$ici/racine.sh" "$arch")

cache="${XDG_CACHE_HOME:-$HOME/.cache}/corvelle/debootstrap"
travail=$(mktemp -d "$cache/essai.XXXXXX")
r="$travail/racine"
demonter() {
    for m in dev/shm dev/pts dev proc; do umount -l "$r/$m" 2> /dev/null || true; done
    rm -rf "$travail"
}
trap demonter EXIT
mkdir -p "$r"
tar -C "$r" -xf "$archive"
mount -t proc proc "$r/proc"
mount --bind /dev "$r/dev"
mount -t devpts devpts "$r/dev/pts" 2> /dev/null || true
mount -t tmpfs tmpfs "$r/dev/shm"
cp /etc/resolv.conf "$r/etc/resolv.conf"
cp "$deb" "$r/tmp/"
cp "$ici/dans-la-racine.sh" "$ici/ardour.lua" "$r/tmp/"
# A second of stereo 48 kHz noise to render (the root has no audio tools).
/usr/bin/python3 - "$r/tmp/entree.wav" <<'PY'
import random, struct, sys, wave
random.seed(7)
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000)
    w.writeframes(b"".join(struct.pack("<hh", random.randint(-12000, 12000), random.randint(-12000, 12000))
                           for _ in range(48000)))
PY
chroot "$r" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    bash /tmp/dans-la-racine.sh "/tmp/$(basename "$deb")" "$version"
