#!/usr/bin/env bash
# Tooltips in a real window: the Standalone app under a virtual X server, the
# mouse resting on each knob, on the Auto button and on the header's keys, at 100 % and at the 150 %
# its user chose last time (read from the settings file of a scratch home
# folder, never the real one). Each control must show its tooltip, and the
# window must open at the remembered zoom.
#   bulles.sh STANDALONE SNAPSHOT BULLES.py
set -euo pipefail
app="$1"; snapshot="$2"; bulles="$3"
command -v xdotool > /dev/null || { echo "xdotool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
travail=$(mktemp -d)
trap '[ -n "${GARDER:-}" ] || rm -rf "$travail"' EXIT

# Knob centres, the Auto button's centre and the header's preset bar and A/B
# keys in the 980 x 503 picture.
controles="threshold:165:340 makeUp:365:340 ratio:554:172 attack:702:172 release:850:172 mix:554:340 scHpf:702:340 auto:850:340"
controles="$controles presetPrecedent:593:29 preset:700:29 presetSuivant:827:29 a:870:29 b:900:29 copieAB:937:29"

session() { # ZOOM: one Standalone run, checks written to $travail/ZOOM.txt
    local zoom="$1" dossier="$travail/$1"
    mkdir -p "$dossier/home/.config/Corvelle"
    if [ "$zoom" != 100 ]; then
        printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="zoom" val="%s"/>\n</PROPERTIES>\n' \
            "$zoom" > "$dossier/home/.config/Corvelle/Corvelle.settings"
    fi
    cat > "$dossier/session.sh" <<SESSION
#!/usr/bin/env bash
set -u
export HOME="$dossier/home" XDG_CONFIG_HOME="$dossier/home/.config"
unset CORVELLE_SETTINGS_FILE
"$snapshot" "$dossier/attendu.png" --theme light --zoom $zoom > /dev/null || { echo "corvelle-snapshot failed"; exit 1; }
"$app" > "$dossier/app.log" 2>&1 &
pid=\$!
trap 'kill \$pid 2>/dev/null' EXIT
largeurVoulue=\$(( (980 * $zoom + 50) / 100 ))
for i in \$(seq 1 200); do
    sleep 0.2
    largeur=\$(xwininfo -root -tree 2>/dev/null | grep '"Corvelle"' | grep -oE ' [0-9]+x[0-9]+\+' | head -n 1 | tr -dc '0-9x' | cut -dx -f1)
    [ -n "\$largeur" ] && [ "\$largeur" -ge "\$largeurVoulue" ] && break
done
ligne=\$(xwininfo -root -tree | grep '"Corvelle"' | head -n 1)
[ -n "\$ligne" ] || { echo "no Corvelle window"; exit 1; }
echo "window: \$ligne"
geometrie=\$(echo "\$ligne" | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+' | head -n 1)
taille=\${geometrie%%+*}
absolu=\$(echo "\$geometrie" | awk '{print \$2}')
X=\$(echo "\$absolu" | cut -d+ -f2); Y=\$(echo "\$absolu" | cut -d+ -f3)
W=\${taille%x*}; H=\${taille#*x}
# Park the mouse on the empty band under the status line, let the first paints finish.
position=""
for essai in \$(seq 1 60); do
    sleep 1
    xdotool mousemove \$(( X + 20 )) \$(( Y + H - 10 ))
    import -window root "$dossier/repos.png"
    if position=\$(/usr/bin/python3 "$bulles" find "$dossier/repos.png" "$dossier/attendu.png" \$X \$Y \$W \$H 2> "$dossier/find.txt"); then
        break
    fi
    position=""
done
[ -n "\$position" ] || { echo "editor not found: \$(cat "$dossier/find.txt")"; exit 1; }
ex=\${position% *}; ey=\${position#* }
ew=\$(( (980 * $zoom + 50) / 100 )); eh=\$(( (503 * $zoom + 50) / 100 ))
echo "editor at (\$ex, \$ey), \$ew x \$eh"
echec=0
for c in $controles; do
    nom=\${c%%:*}; reste=\${c#*:}; cx=\${reste%%:*}; cy=\${reste#*:}
    xdotool mousemove \$(( ex + (ew - 200) / 2 )) \$(( ey + eh - 8 ))   # off every control: the tip goes
    sleep 0.7
    import -window root "$dossier/avant.png"
    xdotool mousemove \$(( ex + cx * $zoom / 100 )) \$(( ey + cy * $zoom / 100 ))
    sleep 0.3; xdotool mousemove_relative 1 0   # a small move, as a hand makes
    sleep 1.3
    import -window root "$dossier/\$nom.png"
    /usr/bin/python3 "$bulles" tip "$dossier/avant.png" "$dossier/\$nom.png" \$ex \$ey \$ew \$eh "\$nom" || echec=1
done
exit \$echec
SESSION
    chmod +x "$dossier/session.sh"
    if xvfb-run -a -s "-screen 0 2200x1300x24" "$dossier/session.sh" > "$travail/$zoom.txt" 2>&1; then
        echo ok >> "$travail/$zoom.txt"
    fi
}

code=0
for zoom in 100 150; do
    session "$zoom"
    echo "--- $zoom %"
    cat "$travail/$zoom.txt"
    tail -n 1 "$travail/$zoom.txt" | grep -qx ok || code=1
done
exit $code
