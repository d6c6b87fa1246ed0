#!/usr/bin/env bash
# A real LV2 host sees the values a saved state restores. jalv (on a JACK server
# of its own with the dummy driver, its generic window under Xvfb) loads the
# built LV2 with a preset whose seven parameters are all moved from their
# defaults; the plug-in must report each restored value to jalv (the patch:Set
# events jalv dumps) in its first cycles, as it does after any state restore.
#   jalv.sh BUNDLE.lv2 URI
set -euo pipefail
bundle=$(cd "$1" && pwd)
uri="$2"
ici=$(cd "$(dirname "$0")" && pwd)

travail=$(mktemp -d)
serveur="corvelle-essai-$$"
jack=""
nettoyer()
{
    [ -n "$jack" ] && kill "$jack" 2>/dev/null && wait "$jack" 2>/dev/null
    rm -rf "$travail"
}
trap nettoyer EXIT
export HOME="$travail" XDG_CONFIG_HOME="$travail/.config"
export JACK_DEFAULT_SERVER="$serveur" JACK_NO_AUDIO_RESERVATION=1
TORMISE_PORT_ESSAI=$(/usr/bin/python3 "$ici/../support/ports_libres.py")
export TORMISE_PORT_ESSAI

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
jack=$!
if ! jack_wait -w -t 10 > /dev/null 2>&1; then
    echo "the JACK server did not start:" >&2
    cat "$travail/jackd.log" >&2
    exit 1
fi

# Five seconds of running, then SIGINT (jalv's own way out).
LV2_PATH="$(dirname "$bundle"):$travail/presets" xvfb-run -a \
    timeout -s INT 5 stdbuf -oL jalv.gtk3 -g -d -p urn:corvelle:essai:deplace "$uri" > "$travail/jalv.txt" 2>&1 || true

/usr/bin/python3 - "$uri" "$travail/jalv.txt" <<'PY'
import re, sys
uri, journal = sys.argv[1], open(sys.argv[2]).read()
ATTENDU = {"threshold": -18.5, "ratio": 2.0, "attack": 1.0, "release": 2.0, "makeUp": 3.5, "mix": 42.0, "scHpf": 3.0}
# Only what the plug-in sent: jalv's dump headers say which way each message went.
vus = {}
for bloc in re.split(r"^## ", journal, flags=re.M):
    if not bloc.startswith("Plugin => UI"):
        continue
    m = re.search(r"patch:property <" + re.escape(uri) + r":(\w+)> ;\s*patch:value \"([^\"]+)\"", bloc)
    if m:
        vus[m.group(1)] = float(m.group(2))
echecs = [f"{p}: expected {v}, jalv saw {vus.get(p, 'nothing')}" for p, v in ATTENDU.items()
          if p not in vus or abs(vus[p] - v) > 1e-4]
for p, v in sorted(vus.items()):
    print(f"jalv saw {p} = {v}")
if echecs:
    print("\n".join(echecs))
    print("--- jalv's output:\n" + journal)
    sys.exit(1)
PY
