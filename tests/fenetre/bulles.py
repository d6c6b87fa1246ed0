"""Reads screenshots of the Standalone window with the mouse resting on each
control and says whether a tooltip showed there.

  bulles.py find SCREEN.png EXPECTED.png X Y W H
      prints "x y" of the editor inside the window (X, Y, W, H), found by
      matching the off-screen rendering EXPECTED.png.
  bulles.py tip PARKED.png HOVER.png EX EY EW EH NAME
      compares two screenshots inside the editor (EX, EY, EW, EH): a tooltip
      is a new white box (the light theme's tooltip background) of at least
      3000 px; exits 1 when none appeared."""
import sys

import numpy as np
from PIL import Image


def charger(nom):
    return np.asarray(Image.open(nom).convert("RGB"), dtype=np.int16)


if sys.argv[1] == "find":
    ecran, attendu = charger(sys.argv[2]), charger(sys.argv[3])
    h, w = attendu.shape[:2]
    fx, fy, fw, fh = (int(v) for v in sys.argv[4:8])
    meilleur = (1e9, 0, 0)
    for y in range(fy, fy + fh - h + 1):
        for x in range(fx, fx + fw - w + 1):
            d = float(np.abs(ecran[y : y + h : 8, x : x + w : 8] - attendu[::8, ::8]).mean())
            if d < meilleur[0]:
                meilleur = (d, x, y)
    if meilleur[0] > 4.0:
        sys.exit(f"editor not found in the window (best mean difference {meilleur[0]:.2f})")
    print(meilleur[1], meilleur[2])
else:
    avant, apres = charger(sys.argv[2]), charger(sys.argv[3])
    x, y, w, h = (int(v) for v in sys.argv[4:8])
    blanc = lambda im: np.all(im[y : y + h, x : x + w] == 255, axis=2)
    nouveaux = int(np.count_nonzero(blanc(apres) & ~blanc(avant)))
    print(f"{sys.argv[8]}: {nouveaux} new tooltip pixels")
    sys.exit(0 if nouveaux >= 3000 else 1)
