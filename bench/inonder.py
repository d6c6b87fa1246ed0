#!/usr/bin/env python3
"""A hostile analyser, for measuring: listens where Corvelle instances look
for their analyser, waits for one instance to greet it, then floods it for a
while and reports the instance's CPU share and memory growth, read from /proc.

    bench/inonder.py PID [--port 47860] [--seconds 20] [--kind large|regler]

PID is the process hosting the instance (the Standalone app, say). `large`
sends 1 MiB frames as fast as the socket takes them; `regler` sends small
"regler" requests as fast as it can. After the flood it sends one ordinary
request and checks that the instance obeys (its next parameter list shows it).
"""
import argparse
import json
import os
import socket
import struct
import sys
import time

MAGIE = 0x544F524D


def trame(texte):
    b = texte.encode()
    return struct.pack("<II", MAGIE, len(b)) + b


def lire_trame(s, tampon):
    while True:
        if len(tampon) >= 8:
            _, n = struct.unpack("<II", tampon[:8])
            if len(tampon) >= 8 + n:
                return json.loads(tampon[8:8 + n]), tampon[8 + n:]
        d = s.recv(1 << 16)
        if not d:
            raise ConnectionError("instance closed the connection")
        tampon += d


def cpu_s(pid):
    with open(f"/proc/{pid}/stat") as f:
        champs = f.read().rsplit(")", 1)[1].split()
    return (int(champs[11]) + int(champs[12])) / os.sysconf("SC_CLK_TCK")


def rss_mo(pid):
    with open(f"/proc/{pid}/status") as f:
        for ligne in f:
            if ligne.startswith("VmRSS:"):
                return int(ligne.split()[1]) / 1024.0
    return 0.0


def main():
    a = argparse.ArgumentParser()
    a.add_argument("pid", type=int)
    a.add_argument("--port", type=int, default=int(os.environ.get("TORMISE_PORT_ESSAI", "47860")))
    a.add_argument("--seconds", type=float, default=20.0)
    a.add_argument("--kind", choices=["large", "regler"], default="large")
    o = a.parse_args()

    ecoute = socket.socket()
    ecoute.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    ecoute.bind(("127.0.0.1", o.port))
    ecoute.listen(4)
    s, _ = ecoute.accept()
    bonjour, tampon = lire_trame(s, b"")
    assert bonjour["type"] == "bonjour", bonjour
    time.sleep(1.0)

    if o.kind == "large":
        charge = trame(json.dumps({"type": "piste", "piste": "x" * ((1 << 20) - 40)}))
    else:
        charge = b"".join(trame(json.dumps({"type": "regler", "parametre": "threshold", "brut": -20 + i % 20}))
                          for i in range(1000))
    rss0, cpu0, t0 = rss_mo(o.pid), cpu_s(o.pid), time.time()
    pire = rss0
    envoye = 0
    s.settimeout(0.5)
    while time.time() - t0 < o.seconds:
        try:
            s.sendall(charge)
            envoye += len(charge)
        except socket.timeout:
            pass
        pire = max(pire, rss_mo(o.pid))
    duree = time.time() - t0
    part = (cpu_s(o.pid) - cpu0) / duree
    t1 = time.time()

    # One ordinary request afterwards: the next parameter list must show it.
    s.settimeout(30.0)
    cible = 11 + int(time.time()) % 50 # a value the instance does not hold yet
    s.sendall(trame(json.dumps({"type": "regler", "parametre": "mix", "brut": cible})))
    obei = False
    fin = time.time() + 30.0
    while time.time() < fin and not obei:
        m, tampon = lire_trame(s, tampon)
        if m.get("type") == "parametres":
            obei = any(p["id"] == "mix" and abs(p["brut"] - cible) < 1e-3 for p in m["parametres"])
    print(f"{o.kind}: {envoye / duree / 1e6:.1f} MB/s sent for {duree:.1f} s; host CPU {part:.2f} core; "
          f"RSS {rss0:.0f} MB -> peak {pire:.0f} MB (+{pire - rss0:.0f}); "
          f"obeys afterwards: {obei} (after {time.time() - t1:.1f} s)")
    return 0 if obei else 1


if __name__ == "__main__":
    sys.exit(main())
