#!/usr/bin/env bash
# The arm64 renderer (under qemu-user) and the x86-64 one render the same test
# file, with several settings and with Auto, into 32-bit float WAV: every sample
# must agree within 2e-6, and Auto must choose the same settings with the same
# message.
#   memeRendu.sh ARM64_RENDERER X86_RENDERER
set -euo pipefail
arm="${1:?the arm64 corvelle-render}"
x86="${2:?the x86-64 corvelle-render}"
# The cross C library first (see cmake/aarch64-linux-gnu.cmake).
qemu=(qemu-aarch64-static -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT

# Eight seconds of stereo at 48 kHz: noise bursts at stepped levels, a decaying
# low tone, a silence and full-scale clicks, from a fixed seed.
/usr/bin/python3 - "$travail/essai.wav" <<'PY'
import sys, wave
import numpy as np
fs = 48000
n = 8 * fs
t = np.arange(n) / fs
rng = np.random.default_rng(7)
niveaux = np.repeat([0.5, 0.05, 0.9, 0.2, 0.0, 0.7, 0.01, 0.4], n // 8)
g = niveaux * rng.standard_normal(n) * 0.3 + 0.3 * np.sin(2 * np.pi * 55 * t) * np.exp(-(t % 1.0) * 3)
d = 0.8 * g + 0.2 * niveaux * rng.standard_normal(n) * 0.3
g[5 * fs:5 * fs + 4800] = 0.0
d[5 * fs:5 * fs + 4800] = 0.0
g[::12000] = 1.0
d[6000::12000] = -1.0
donnees = np.clip(np.stack([g, d], axis=1), -1.0, 1.0).astype('<f4')
# WAVE_FORMAT_IEEE_FLOAT by hand: the wave module writes integer PCM only.
import struct
octets = donnees.tobytes()
with open(sys.argv[1], 'wb') as f:
    f.write(b'RIFF' + struct.pack('<I', 4 + 26 + 8 + len(octets)) + b'WAVE')
    f.write(b'fmt ' + struct.pack('<IHHIIHHH', 18, 3, 2, fs, fs * 8, 8, 32, 0))
    f.write(b'data' + struct.pack('<I', len(octets)) + octets)
PY

# Reads the float samples of a 32-bit float WAV the renderer wrote.
lire() {
    /usr/bin/python3 - "$1" <<'PY'
import sys, struct
import numpy as np
octets = open(sys.argv[1], 'rb').read()
i = 12
while i + 8 <= len(octets):
    nom, taille = octets[i:i + 4], struct.unpack('<I', octets[i + 4:i + 8])[0]
    if nom == b'data':
        np.save(sys.argv[1] + '.npy', np.frombuffer(octets[i + 8:i + 8 + taille], dtype='<f4'))
        break
    i += 8 + taille + (taille & 1)
PY
}

echec=0
cas=0
while IFS='|' read -r nom options; do
    [ -n "$nom" ] || continue
    cas=$((cas + 1))
    # shellcheck disable=SC2086
    "${qemu[@]}" "$arm" "$travail/essai.wav" "$travail/arm-$cas.wav" --bits 32 --json --quiet $options > "$travail/arm-$cas.json"
    # shellcheck disable=SC2086
    "$x86" "$travail/essai.wav" "$travail/x86-$cas.wav" --bits 32 --json --quiet $options > "$travail/x86-$cas.json"
    lire "$travail/arm-$cas.wav"
    lire "$travail/x86-$cas.wav"
    if ! /usr/bin/python3 - "$travail/arm-$cas.wav.npy" "$travail/x86-$cas.wav.npy" "$travail/arm-$cas.json" "$travail/x86-$cas.json" "$nom" <<'PY'
import sys, json
import numpy as np
a, b = np.load(sys.argv[1]), np.load(sys.argv[2])
ja, jb = json.load(open(sys.argv[3])), json.load(open(sys.argv[4]))
nom = sys.argv[5]
if a.shape != b.shape or a.size == 0:
    print(f"{nom}: lengths differ ({a.size} and {b.size} samples)")
    sys.exit(1)
ecart = float(np.max(np.abs(a.astype(np.float64) - b.astype(np.float64))))
pareils = int(np.count_nonzero(a.view(np.uint32) == b.view(np.uint32)))
auto_a, auto_b = (ja.get('auto'), ja.get('settings')), (jb.get('auto'), jb.get('settings'))
print(f"{nom}: {a.size} samples, largest difference {ecart:.3g}, {pareils} identical, Auto {'the same' if auto_a == auto_b else 'DIFFERENT'}")
if auto_a != auto_b:
    print(f"  arm64: {auto_a}\n  x86-64: {auto_b}")
sys.exit(0 if ecart <= 2e-6 and auto_a == auto_b else 1)
PY
    then
        echec=1
    fi
done <<'CAS'
defaults|
bus, block 64|--set threshold=-20 --set ratio=4:1 --set attack=3 --set release=2 --block 64
AUTO release, side-chain filter, mix|--set threshold=-24 --set ratio=10:1 --set release=Auto --set scHpf=1 --set mix=60 --set makeUp=4
odd block|--set threshold=-30 --set ratio=2:1 --block 37
Auto|--auto --track Drums
CAS
[ "$echec" = 0 ] && echo "memeRendu: arm64 and x86-64 renders agree ($cas cases)"
exit "$echec"
