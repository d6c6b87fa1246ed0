#!/usr/bin/env python3
"""Prints the first of six free consecutive TCP ports on 127.0.0.1, below the
kernel's ephemeral range, for TORMISE_PORT_ESSAI: a plug-in started by a test
then never meets an analyser on the default ports (47860-47865) or another
test's range."""
import os
import socket
import sys

NB_PORTS = 6


def libre(port):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind(("127.0.0.1", port))
        return True
    except OSError:
        return False
    finally:
        s.close()


plages = (32000 - 20000) // NB_PORTS
for essai in range(plages):
    base = 20000 + ((os.getpid() + essai * 7919) % plages) * NB_PORTS
    if all(libre(p) for p in range(base, base + NB_PORTS)):
        print(base)
        sys.exit(0)
sys.exit("no six free ports found")
