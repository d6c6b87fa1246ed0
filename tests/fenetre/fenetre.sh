#!/usr/bin/env bash
# A real window: the Standalone app under a virtual X server shows the editor at
# 980 × 503, and a screenshot of it matches corvelle-snapshot's rendering of the
# same state within the golden-image tolerance.
#   fenetre.sh STANDALONE SNAPSHOT COMPARE.py
set -euo pipefail
app="$1"; snapshot="$2"; comparer="$3"
travail=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; [ -n "${GARDER:-}" ] || rm -rf "$travail"' EXIT
export HOME="$travail" XDG_CONFIG_HOME="$travail/config"

cat > "$travail/session.sh" <<SESSION
#!/usr/bin/env bash
set -u
"$app" > "$travail/app.log" 2>&1 &
pid=\$!
# Until the window has its editor's size (a slow build maps it small first).
for i in \$(seq 1 200); do
    sleep 0.2
    largeur=\$(xwininfo -root -tree 2>/dev/null | grep '"Corvelle"' | grep -oE ' [0-9]+x[0-9]+\+' | head -n 1 | tr -dc '0-9x' | cut -dx -f1)
    [ -n "\$largeur" ] && [ "\$largeur" -ge 980 ] && break
done
sleep 2 # the first paints, the faceplate built
xwininfo -root -tree > "$travail/arbre.txt"
import -window root "$travail/ecran.png"
# No desktop here says "dark": the window takes the light theme.
"$snapshot" "$travail/attendu.png" --theme light > /dev/null
kill \$pid
SESSION
chmod +x "$travail/session.sh"
pid=""
xvfb-run -a -s "-screen 0 1400x900x24" "$travail/session.sh"
# The top-level window's absolute geometry: "WxH+x+y  +X+Y".
ligne=$(grep '"Corvelle"' "$travail/arbre.txt" | head -n 1)
[ -n "$ligne" ] || { echo "no Corvelle window appeared" >&2; cat "$travail/app.log" >&2; exit 1; }
echo "$ligne"
geometrie=$(echo "$ligne" | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+' | head -n 1)
taille=${geometrie%%+*}
absolu=$(echo "$geometrie" | awk '{print $2}')
X=$(echo "$absolu" | cut -d+ -f2); Y=$(echo "$absolu" | cut -d+ -f3)
/usr/bin/python3 "$comparer" "$travail/ecran.png" "$travail/attendu.png" "$X" "$Y" "${taille%x*}" "${taille#*x}"
