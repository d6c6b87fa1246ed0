#!/usr/bin/env bash
# The Standalone app plays through a JACK server (here one of its own with the
# dummy driver): with JACK chosen in its settings, its ports appear in the
# JACK graph. ALSA stays the default choice.
#   jack.sh STANDALONE
set -euo pipefail
app="$1"
travail=$(mktemp -d)
serveur="corvelle-jack-$$"
jack=""
nettoyer()
{
    [ -n "$jack" ] && kill "$jack" 2>/dev/null && wait "$jack" 2>/dev/null
    rm -rf "$travail"
}
trap nettoyer EXIT
export HOME="$travail" XDG_CONFIG_HOME="$travail/config"
export JACK_DEFAULT_SERVER="$serveur" JACK_NO_AUDIO_RESERVATION=1

jackd --no-realtime -n "$serveur" -d dummy -r 48000 -p 256 > "$travail/jackd.log" 2>&1 &
jack=$!
for i in $(seq 1 50); do
    jack_lsp > /dev/null 2>&1 && break
    sleep 0.1
done

# The app's settings: the JACK device type, as its audio settings dialog writes it.
mkdir -p "$travail/.config"
cat > "$travail/.config/Corvelle.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="Auto-connect ON" audioInputDeviceName="Auto-connect ON"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
</PROPERTIES>
XML

cat > "$travail/session.sh" <<SESSION
#!/usr/bin/env bash
"$app" > "$travail/app.log" 2>&1 &
pid=\$!
for i in \$(seq 1 100); do
    sleep 0.2
    jack_lsp 2>/dev/null | grep -q '^Corvelle:' && break
done
jack_lsp 2>/dev/null > "$travail/ports.txt"
kill \$pid 2>/dev/null
wait \$pid 2>/dev/null
exit 0
SESSION
chmod +x "$travail/session.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$travail/session.sh"
if ! grep -q '^Corvelle:' "$travail/ports.txt"; then
    echo "the app's ports never appeared in the JACK graph:"; cat "$travail/ports.txt" "$travail/app.log"; exit 1
fi
echo "JACK ports of the app: $(grep '^Corvelle:' "$travail/ports.txt" | tr '\n' ' ')"
