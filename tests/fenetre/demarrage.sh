#!/usr/bin/env bash
# The Standalone app's start where the framework alone would crash or hang:
# without a display it says so in one line and exits with status 1; with a
# settings file it cannot read safely (here a FIFO, on which a blocking open
# waits forever) it moves the file aside, says so, and opens its window.
#   demarrage.sh STANDALONE
set -euo pipefail
app="$1"
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
export HOME="$travail" XDG_CONFIG_HOME="$travail/config"

set +e
env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$app" > "$travail/sans-ecran.log" 2>&1
statut=$?
set -e
if [ "$statut" -ne 1 ] || ! grep -qx "corvelle: no display: set DISPLAY or run under xvfb-run" "$travail/sans-ecran.log"; then
    echo "without a display: exit $statut, output:"; cat "$travail/sans-ecran.log"; exit 1
fi

mkdir -p "$travail/.config"
mkfifo "$travail/.config/Corvelle.settings"
cat > "$travail/session.sh" <<SESSION
#!/usr/bin/env bash
"$app" > "$travail/app.log" 2>&1 &
pid=\$!
for i in \$(seq 1 100); do
    sleep 0.2
    xwininfo -root -tree 2>/dev/null | grep -q '"Corvelle"' && break
done
xwininfo -root -tree 2>/dev/null | grep -q '"Corvelle"' && echo fenetre > "$travail/resultat.txt"
kill \$pid 2>/dev/null
wait \$pid 2>/dev/null
exit 0
SESSION
chmod +x "$travail/session.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$travail/session.sh"
if [ "$(cat "$travail/resultat.txt" 2>/dev/null)" != fenetre ]; then
    echo "with a FIFO as its settings file, the app opened no window:"; cat "$travail/app.log"; exit 1
fi
if ! grep -q "refused: it is not a regular file; moved to Corvelle.settings.bad" "$travail/app.log"; then
    echo "no message about the settings file:"; cat "$travail/app.log"; exit 1
fi
[ -p "$travail/.config/Corvelle.settings.bad" ] || { echo "the FIFO was not moved aside"; exit 1; }
echo "no display: one line, exit 1; FIFO settings file: moved aside, window opened"
