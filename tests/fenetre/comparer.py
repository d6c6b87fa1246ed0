"""Finds the editor (980 x 503) in a screenshot and compares it with the
off-screen rendering: the best placement's mean per-pixel difference (0..255,
over the three colour channels) must stay within the tolerance."""
import sys

import numpy as np
from PIL import Image

TOLERANCE = 2.0

ecran = np.asarray(Image.open(sys.argv[1]).convert("RGB"), dtype=np.float32)
attendu = np.asarray(Image.open(sys.argv[2]).convert("RGB"), dtype=np.float32)
h, w = attendu.shape[:2]
if (w, h) != (980, 503):
    sys.exit(f"the off-screen rendering is {w} x {h}, not 980 x 503")

# The editor lies somewhere inside the window (below its title bar and any
# notice the app shows above the editor): try every placement there.
fx, fy, fw, fh = (int(v) for v in sys.argv[3:7])
if fw < w or fh < h:
    sys.exit(f"the window is {fw} x {fh}, smaller than the editor")
meilleur = (1e9, 0, 0)
for y in range(fy, fy + fh - h + 1):
    for x in range(fx, fx + fw - w + 1):
        d = float(np.abs(ecran[y : y + h : 4, x : x + w : 4] - attendu[::4, ::4]).mean())
        if d < meilleur[0]:
            meilleur = (d, x, y)
_, x, y = meilleur
ecart = float(np.abs(ecran[y : y + h, x : x + w] - attendu).mean())
print(f"editor found at ({x}, {y}) in the screen, mean difference {ecart:.3f}")
if ecart > TOLERANCE:
    Image.fromarray(ecran[y : y + h, x : x + w].astype(np.uint8)).save(sys.argv[2].replace(".png", ".ecran.png"))
    sys.exit(f"the window differs from the off-screen rendering by {ecart:.3f} > {TOLERANCE}")
