#!/usr/bin/env bash
# Run inside the fresh Debian root by installation.sh: install, use, purge.
#   dans-la-racine.sh PACKAGE.deb VERSION
set -euo pipefail
deb="$1" version="$2"
uri="https://tormise.invalid/plugins/corvelle"
echec() { echo "FAILED: $*" >&2; exit 1; }
etape() { echo "== $*"; }
# What the root holds, by name, outside apt's and dpkg's own records and caches.
inventaire() {
    find /usr /etc /opt /var/lib -xdev \
        \( -path /var/lib/apt -o -path /var/lib/dpkg -o -path /etc/ld.so.cache \) -prune -o -print | sort
}
inventaire > /tmp/avant.txt

etape "apt-get install ./$(basename "$deb")"
apt-get update -qq
apt-get install -y -qq "$deb" > /tmp/apt.log 2>&1 || { cat /tmp/apt.log; echec "apt-get install"; }

etape "the plug-ins in the system folders"
# (Listings go to files first: grep -q stopping early would kill the lister.)
lv2ls > /tmp/lv2ls.txt
grep -qx "$uri" /tmp/lv2ls.txt || { cat /tmp/lv2ls.txt; echec "lv2ls does not list $uri"; }
lv2info "$uri" > /tmp/lv2info.txt 2>&1 || true
grep -q "/usr/lib/lv2/Corvelle.lv2/" /tmp/lv2info.txt || { cat /tmp/lv2info.txt; echec "lv2info does not find the bundle in /usr/lib/lv2"; }
vst3=$(find /usr/lib/vst3/Corvelle.vst3/Contents -name Corvelle.so)
[ -n "$vst3" ] || echec "no VST3 binary in /usr/lib/vst3/Corvelle.vst3"
for f in "$vst3" /usr/lib/lv2/Corvelle.lv2/*.so /usr/bin/corvelle /usr/bin/corvelle-render /usr/bin/corvelle-monitor /usr/bin/corvelle-snapshot; do
    ldd "$f" > /tmp/ldd.txt
    if grep -q "not found" /tmp/ldd.txt; then cat /tmp/ldd.txt; echec "$f misses a library"; fi
done

etape "Ardour's headless tools find both plug-ins"
mkdir -p /tmp/ardour
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner /usr/lib/vst3/Corvelle.vst3 > /tmp/ardour/scan.log 2>&1 ||
    { cat /tmp/ardour/scan.log; echec "ardour-vst3-scanner"; }
( cd /tmp/ardour && timeout 120 ardour7-lua /tmp/ardour.lua ) > /tmp/ardour/lua.log 2>&1 || true
grep -q "^LV2 Corvelle presets 11$" /tmp/ardour/lua.log || { cat /tmp/ardour/lua.log; echec "Ardour does not load the LV2 with its presets"; }
grep -q "^VST3 Corvelle presets 11$" /tmp/ardour/lua.log || { cat /tmp/ardour/lua.log; echec "Ardour does not load the VST3 with its presets"; }

etape "the tools"
[ "$(corvelle-render --version)" = "corvelle-render $version" ] || echec "corvelle-render --version: $(corvelle-render --version)"
corvelle-render /tmp/entree.wav /tmp/sortie.wav --preset batterie-colle --json > /tmp/rendu.json ||
    { cat /tmp/rendu.json; echec "corvelle-render"; }
grep -q '"speed"' /tmp/rendu.json || echec "corvelle-render printed no summary"
[ "$(stat -c %s /tmp/sortie.wav)" -gt 48000 ] || echec "corvelle-render wrote no audio"
corvelle-snapshot /tmp/fenetre.png > /dev/null || echec "corvelle-snapshot"
[ "$(head -c 4 /tmp/fenetre.png | od -An -c | tr -d ' ')" = "211PNG" ] || echec "corvelle-snapshot wrote no PNG"
corvelle --help > /tmp/aide.txt || echec "corvelle --help"
grep -q "corvelle" /tmp/aide.txt || echec "corvelle --help printed nothing"
corvelle-monitor --help > /dev/null || echec "corvelle-monitor --help"

etape "manual pages"
for p in corvelle corvelle-render corvelle-monitor corvelle-snapshot; do
    man -w "$p" | grep -q "/usr/share/man/man1/$p.1" || echec "man -w $p"
    MANWIDTH=80 man "$p" > /tmp/page.txt 2> /dev/null
    grep -q "^OPTIONS" /tmp/page.txt || echec "man $p shows no OPTIONS section"
done

etape "desktop entry and icons"
desktop-file-validate /usr/share/applications/corvelle.desktop || echec "desktop-file-validate"
for n in 16 32 48 64 128 256; do
    [ -f "/usr/share/icons/hicolor/${n}x$n/apps/corvelle.png" ] || echec "no ${n}x$n icon"
done
[ -f /usr/share/doc/corvelle/copyright ] && [ -f /usr/share/doc/corvelle/README.md.gz ] || [ -f /usr/share/doc/corvelle/README.md ] ||
    echec "no README in /usr/share/doc/corvelle"

etape "apt-get purge corvelle"
apt-get purge -y -qq corvelle > /tmp/purge.log 2>&1 || { cat /tmp/purge.log; echec "apt-get purge"; }
apt-get autoremove --purge -y -qq > /tmp/autoremove.log 2>&1 || { cat /tmp/autoremove.log; echec "apt-get autoremove"; }
# Every path the package brought (and anything its scripts made) is gone:
# the root holds exactly what it held before the installation.
inventaire > /tmp/apres.txt
if ! diff /tmp/avant.txt /tmp/apres.txt > /tmp/difference.txt; then
    sed -n 's/^> /left behind: /p; s/^< /removed: /p' /tmp/difference.txt
    echec "the purge left the root different from before the installation"
fi
echo "== installed, used and purged corvelle $version: nothing left"
