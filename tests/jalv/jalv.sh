#!/usr/bin/env bash
# A real LV2 host holds the values set on the plug-in's side. jalv (on a JACK
# server of its own with the dummy driver) runs the built LV2 with the plug-in's
# own window, under Xvfb, then saves its state (File > Save, Ctrl+S, typed
# through xdotool): the values jalv holds for the plug-in's ports, which it
# writes there, must be the plug-in's.
#   jalv.sh BUNDLE.lv2 URI preset
#       jalv loads a preset holding only the plug-in's own state (the
#       framework's block), which moves all seven parameters.
#   jalv.sh BUNDLE.lv2 URI usine
#       jalv loads a factory preset from the bundle's own manifest (the third
#       program, "Batterie en parallèle"): its port values and its program.
#   jalv.sh BUNDLE.lv2 URI regler CORVELLE-MONITOR
#       corvelle-monitor, as the analyser, sends three "regler" requests; the
#       plug-in makes each one a host-notified gesture, as a knob in its window does.
set -euo pipefail
bundle=$(cd "$1" && pwd)
uri="$2"
mode="$3"
moniteur="${4:-}"
ici=$(cd "$(dirname "$0")" && pwd)

# Everything runs inside one virtual X server, which xdotool reaches too.
if [ -z "${CORVELLE_JALV_X:-}" ]; then
    CORVELLE_JALV_X=1 exec xvfb-run -a -s "-screen 0 1600x1200x24" bash "$0" "$@"
fi

travail=$(mktemp -d)
serveur="corvelle-essai-$$"
pids=()
nettoyer()
{
    exec 7>&- 2> /dev/null || true
    # SIGINT is jalv's own way out; a process still there a second later is killed.
    for p in "${pids[@]}"; do kill -INT "$p" 2> /dev/null || true; done
    sleep 1
    for p in "${pids[@]}"; do kill -KILL "$p" 2> /dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2> /dev/null || true; done
    rm -rf "$travail"
}
trap nettoyer EXIT
export HOME="$travail" XDG_CONFIG_HOME="$travail/.config"
export JACK_DEFAULT_SERVER="$serveur" JACK_NO_AUDIO_RESERVATION=1
TORMISE_PORT_ESSAI=$(/usr/bin/python3 "$ici/../support/ports_libres.py")
export TORMISE_PORT_ESSAI

journal()
{
    echo "--- $1:" >&2
    cat "$2" >&2 || true
}

attendre()
{
    # attendre SECONDS COMMAND...: true once COMMAND succeeds, false after SECONDS.
    local fin=$((SECONDS + $1))
    shift
    until "$@" > /dev/null 2>&1; do
        [ $SECONDS -ge $fin ] && return 1
        sleep 0.2
    done
}

# The preset: the plug-in's own state (JUCE's state block, in JUCE's base-64
# text, under the plug-in's state key) in a bundle of its own.
mkdir -p "$travail/presets/essai.lv2"
/usr/bin/python3 - "$uri" "$travail/presets/essai.lv2/manifest.ttl" <<'PY'
import struct, sys
uri, sortie = sys.argv[1], sys.argv[2]
VALEURS = [("threshold", -18.5), ("ratio", 2.0), ("attack", 1.0), ("release", 2.0),
           ("makeUp", 3.5), ("mix", 42.0), ("scHpf", 3.0)]
xml = ('<?xml version="1.0" encoding="UTF-8"?>\n<CORVELLE>'
       + "".join(f'<PARAM id="{i}" value="{v}"/>' for i, v in VALEURS) + "</CORVELLE>")
texte = xml.encode() + b"\0"
bloc = struct.pack("<II", 0x21324356, len(texte)) + texte
# JUCE's MemoryBlock::toBase64Encoding: the size, a dot, then six bits at a time
# from the block read as one little-endian number.
TABLE = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
n = int.from_bytes(bloc, "little")
code = f"{len(bloc)}." + "".join(TABLE[(n >> (6 * i)) & 63] for i in range((len(bloc) * 8) // 6 + 3))
open(sortie, "w").write(f"""@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
<urn:corvelle:essai:deplace> a pset:Preset ;
	lv2:appliesTo <{uri}> ;
	rdfs:label "moved" ;
	state:state [ <{uri}:StateString> "{code}" ] .
""")
PY

jackd --no-realtime -n "$serveur" -d dummy -r 48000 -p 512 > "$travail/jackd.log" 2>&1 &
pids+=($!)
if ! jack_wait -w -t 10 > /dev/null 2>&1; then
    journal "jackd" "$travail/jackd.log"
    exit 1
fi

options=()
case "$mode" in
    preset)
        options=(-p urn:corvelle:essai:deplace)
        ATTENDU='{"threshold": -18.5, "ratio": 2, "attack": 1, "release": 2, "makeUp": 3.5, "mix": 42, "scHpf": 3}'
        ;;
    usine)
        options=(-p "$uri:preset3")
        ATTENDU='{"threshold": -24, "ratio": 2, "attack": 1, "release": 0, "makeUp": 8, "mix": 40, "scHpf": 0}'
        ;;
    regler)
        # The analyser, reading its commands from a pipe kept open here.
        mkfifo "$travail/commandes"
        "$moniteur" --json --exit-after 60 < "$travail/commandes" > "$travail/moniteur.txt" 2>&1 &
        pids+=($!)
        exec 7> "$travail/commandes"
        ATTENDU='{"threshold": -20.5, "ratio": 2, "attack": 4, "release": 4, "makeUp": 0, "mix": 64, "scHpf": 0}'
        ;;
    *)
        echo "usage: jalv.sh BUNDLE.lv2 URI preset | usine | regler CORVELLE-MONITOR" >&2
        exit 2
        ;;
esac

LV2_PATH="$(dirname "$bundle"):$travail/presets" stdbuf -oL jalv.gtk3 "${options[@]}" "$uri" > "$travail/jalv.txt" 2>&1 &
pids+=($!)

fenetre=""
attendre 20 xdotool search --name "^Corvelle" && fenetre=$(xdotool search --name "^Corvelle" | head -n 1)
if [ -z "$fenetre" ]; then
    echo "jalv's window with the plug-in never appeared" >&2
    journal "jalv" "$travail/jalv.txt"
    exit 1
fi

if [ "$mode" = regler ]; then
    if ! attendre 20 grep -q '"instance"' "$travail/moniteur.txt"; then
        echo "the plug-in never reached the analyser" >&2
        journal "corvelle-monitor" "$travail/moniteur.txt"
        exit 1
    fi
    printf 'set 1 threshold -20.5\nset 1 ratio 10:1\nset 1 mix 64\n' >&7
fi
# The window passes the plug-in's values on in its idle calls (jalv makes
# about 30 a second).
sleep 2

# jalv's own record of the ports, as it saves a state: Ctrl+S, the folder's
# path typed into the dialog's name field, Alt+S for its Save button.
timeout 5 xdotool windowfocus --sync "$fenetre" || true
timeout 5 xdotool key --clearmodifiers ctrl+s
if ! attendre 10 xdotool search --name "Save State"; then
    echo "jalv's Save State dialog never appeared" >&2
    journal "jalv" "$travail/jalv.txt"
    exit 1
fi
dialogue=$(xdotool search --name "Save State" | head -n 1)
sleep 1
timeout 5 xdotool windowfocus --sync "$dialogue" || true
timeout 10 xdotool type --delay 20 "$travail/etat"
sleep 0.5
timeout 5 xdotool key alt+s
if ! attendre 10 test -s "$travail/etat/state.ttl"; then
    echo "jalv did not save its state" >&2
    journal "jalv" "$travail/jalv.txt"
    exit 1
fi

/usr/bin/python3 - "$travail/etat/state.ttl" "$ATTENDU" <<'PY'
import json, re, sys
etat, attendu = open(sys.argv[1]).read(), json.loads(sys.argv[2])
vus = {m.group(1): float(m.group(2)) for m in
       re.finditer(r'lv2:symbol "(\w+)"\s*;\s*pset:value "?([-+0-9.eE]+)', etat)}
echecs = [f"{p}: expected {v}, jalv holds {vus.get(p, 'nothing')}" for p, v in attendu.items()
          if p not in vus or abs(vus[p] - v) > 1e-4]
for p, v in sorted(vus.items()):
    print(f"jalv holds {p} = {v}")
if echecs:
    print("\n".join(echecs))
    print("--- jalv's state:\n" + etat)
    sys.exit(1)
PY
