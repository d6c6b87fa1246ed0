#!/usr/bin/python3
"""Makes the picture printed under the faceplate: a starry violet-to-blue
nebula with a luminous band from the lower left to the upper right, white star
dots and faint fine horizontal streaks. 1896 x 836 px, baseline JPEG.

The output is deterministic (fixed seed). Usage:
    /usr/bin/python3 tools/image/fabriquer_image.py editor/assets/donnees.jpg
"""
import sys

import numpy as np
from PIL import Image

LARGEUR, HAUTEUR = 1896, 836


def nuage(rng, cellules, largeur, hauteur):
    """Smooth value noise: a random lattice of `cellules` columns, bicubic-upsampled."""
    lignes = max(2, int(round(cellules * hauteur / largeur)))
    grille = rng.random((lignes, cellules)).astype(np.float32)
    img = Image.fromarray((grille * 255).astype(np.uint8), mode="L")
    img = img.resize((largeur, hauteur), Image.BICUBIC)
    return np.asarray(img, dtype=np.float32) / 255.0


def fbm(rng, largeur, hauteur):
    total = np.zeros((hauteur, largeur), np.float32)
    poids = 0.0
    for cellules, p in ((6, 0.45), (14, 0.25), (34, 0.17), (80, 0.09), (190, 0.04)):
        total += p * nuage(rng, cellules, largeur, hauteur)
        poids += p
    return total / poids


def main(sortie):
    rng = np.random.default_rng(20261216)
    y, x = np.mgrid[0:HAUTEUR, 0:LARGEUR].astype(np.float32)
    u = x / LARGEUR
    v = y / HAUTEUR

    # Signed distance (in px) from the diagonal running from the lower left to the upper right.
    nx, ny = HAUTEUR, LARGEUR
    n = np.hypot(nx, ny)
    d = (nx * x + ny * y - nx * 0 - ny * HAUTEUR) / n

    bruit = fbm(rng, LARGEUR, HAUTEUR)
    detail = fbm(rng, LARGEUR, HAUTEUR)
    d = d + (bruit - 0.5) * 260.0  # ragged band edges
    bande = np.exp(-((d / 190.0) ** 2))
    coeur = np.exp(-((d / 55.0) ** 2))
    densite = bande * (0.55 + 0.75 * detail) + 0.55 * coeur * detail

    # Colour runs along the band from violet (lower left) to blue (upper right).
    long_ = np.clip((u + (1.0 - v)) / 2.0, 0.0, 1.0)[..., None]
    violet = np.array([150, 62, 205], np.float32)
    bleu = np.array([52, 108, 235], np.float32)
    teinte = violet * (1.0 - long_) + bleu * long_
    ciel = np.array([9, 7, 24], np.float32) + 10.0 * bruit[..., None] * np.array([0.6, 0.3, 1.0], np.float32)
    image = ciel + teinte * densite[..., None] * 0.85
    image += np.array([235, 215, 255], np.float32) * (coeur * detail ** 2)[..., None] * 0.55

    # Star dots: most of them small and faint, a few bright, more of them in the band.
    etoiles = np.zeros((HAUTEUR, LARGEUR), np.float32)
    nombre = 2600
    ex = rng.integers(0, LARGEUR, nombre)
    ey = rng.integers(0, HAUTEUR, nombre)
    garde = rng.random(nombre) < 0.35 + 0.65 * bande[ey, ex]
    ex, ey = ex[garde], ey[garde]
    eclat = rng.random(ex.size) ** 3 * 0.9 + 0.1
    rayon = np.where(rng.random(ex.size) < 0.06, 1.6, 0.7)
    for cx, cy, e, r in zip(ex, ey, eclat, rayon):
        x0, x1 = max(cx - 3, 0), min(cx + 4, LARGEUR)
        y0, y1 = max(cy - 3, 0), min(cy + 4, HAUTEUR)
        gx, gy = np.mgrid[y0:y1, x0:x1]
        tache = e * np.exp(-((gx - cy) ** 2 + (gy - cx) ** 2) / (2.0 * r * r))
        etoiles[y0:y1, x0:x1] = np.maximum(etoiles[y0:y1, x0:x1], tache)
    image += 255.0 * etoiles[..., None]

    # Faint fine horizontal streaks: a per-row offset and a few lighter lines.
    stries = rng.normal(0.0, 2.2, HAUTEUR).astype(np.float32)
    fines = (rng.random(HAUTEUR) < 0.05) * rng.random(HAUTEUR) * 9.0
    image += (stries + fines)[:, None, None] * (0.4 + 0.6 * densite[..., None])

    image = np.clip(image, 0, 255).astype(np.uint8)
    Image.fromarray(image, "RGB").save(sortie, "JPEG", quality=86, progressive=False, optimize=False)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "editor/assets/donnees.jpg")
