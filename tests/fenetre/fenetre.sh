#!/usr/bin/env bash
# A real window: the Standalone app under a virtual X server shows the editor at
# 980 × 503, and a screenshot of it matches corvelle-snapshot's rendering of the
# same state within the golden-image tolerance.
#   fenetre.sh STANDALONE SNAPSHOT COMPARE.py
set -euo pipefail
app="$1"; snapshot="$2"; comparer="$3"
travail=$(mktemp -d)
trap '[ -n "${GARDER:-}" ] || rm -rf "$travail"' EXIT
export HOME="$travail" XDG_CONFIG_HOME="$travail/config"

cat > "$travail/session.sh" <<SESSION
#!/usr/bin/env bash
set -u
# No desktop here says "dark": the window takes the light theme.
if ! "$snapshot" "$travail/attendu.png" --theme light > /dev/null; then
    echo "corvelle-snapshot failed" > "$travail/resultat.txt"
    exit 1
fi
"$app" > "$travail/app.log" 2>&1 &
pid=\$!
trap 'kill \$pid 2>/dev/null' EXIT
# Until the window has its editor's size (a slow build maps it small first).
for i in \$(seq 1 200); do
    sleep 0.2
    largeur=\$(xwininfo -root -tree 2>/dev/null | grep '"Corvelle"' | grep -oE ' [0-9]+x[0-9]+\+' | head -n 1 | tr -dc '0-9x' | cut -dx -f1)
    [ -n "\$largeur" ] && [ "\$largeur" -ge 980 ] && break
done
# Then until its first paints are done and the faceplate is built: the screen is
# compared with the rendering once a second, for at most a minute (a sanitizer
# build paints slowly); the last comparison decides.
for essai in \$(seq 1 60); do
    sleep 1
    xwininfo -root -tree > "$travail/arbre.txt"
    import -window root "$travail/ecran.png"
    # The top-level window's absolute geometry: "WxH+x+y  +X+Y".
    ligne=\$(grep '"Corvelle"' "$travail/arbre.txt" | head -n 1)
    [ -n "\$ligne" ] || continue
    geometrie=\$(echo "\$ligne" | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+' | head -n 1)
    taille=\${geometrie%%+*}
    absolu=\$(echo "\$geometrie" | awk '{print \$2}')
    X=\$(echo "\$absolu" | cut -d+ -f2); Y=\$(echo "\$absolu" | cut -d+ -f3)
    echo "\$ligne" > "$travail/resultat.txt"
    if /usr/bin/python3 "$comparer" "$travail/ecran.png" "$travail/attendu.png" "\$X" "\$Y" "\${taille%x*}" "\${taille#*x}" >> "$travail/resultat.txt" 2>&1; then
        echo 0 > "$travail/code"
        exit 0
    fi
done
echo 1 > "$travail/code"
SESSION
chmod +x "$travail/session.sh"
xvfb-run -a -s "-screen 0 1400x900x24" "$travail/session.sh" || true
if [ ! -s "$travail/resultat.txt" ]; then
    echo "no Corvelle window appeared" >&2
    cat "$travail/app.log" >&2 2>/dev/null || true
    exit 1
fi
cat "$travail/resultat.txt"
[ "$(cat "$travail/code" 2>/dev/null)" = 0 ]
