#!/usr/bin/python3
"""Derives the wordmark outline of the logo from a font file, once.

The result is the C++ header editor/LogoLettres.h: SVG path data of the word
"Corvelle" with its baseline at y = 0, y negative upwards, the capital height
750 units, the first letter's left edge at x = 73 and the last letter's right
edge at x = 5669 (the word is letter-spaced to about 7.5 capital heights).

The face is League Spartan Bold (SIL Open Font License 1.1), from Debian's
fonts-league-spartan package. Run with the system Python, which has fontTools
(python3-fonttools):

    /usr/bin/python3 tools/wordmark/wordmark.py [FONT.otf] > editor/LogoLettres.h

The package need not be installed: `apt-get download fonts-league-spartan` and
`dpkg-deb -x` the .deb, then pass the .otf path.
"""

import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

MOT = "Corvelle"
HAUTEUR_CAPITALE = 750.0
BORD_GAUCHE = 73.0
BORD_DROIT = 5669.0
POLICE = "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf"


def nombre(v):
    texte = f"{v:.1f}"
    if texte.endswith(".0"):
        texte = texte[:-2]
    return "0" if texte == "-0" else texte


class Stylo(SVGPathPen):
    """SVG path pen writing one decimal at most."""

    def __init__(self, glyphSet):
        super().__init__(glyphSet, ntos=nombre)


def main():
    police = TTFont(sys.argv[1] if len(sys.argv) > 1 else POLICE)
    glyphes = police.getGlyphSet()
    cmap = police.getBestCmap()
    avances = police["hmtx"]
    echelle = HAUTEUR_CAPITALE / police["OS/2"].sCapHeight
    noms = [cmap[ord(c)] for c in MOT]

    def limites(espacement):
        stylo = BoundsPen(glyphes)
        x = 0.0
        for nom in noms:
            glyphes[nom].draw(TransformPen(stylo, (1, 0, 0, 1, x, 0)))
            x += avances[nom][0] + espacement
        return stylo.bounds

    # Letter-spacing (font units) that makes the ink span the wanted width.
    sans = limites(0.0)
    voulu = (BORD_DROIT - BORD_GAUCHE) / echelle
    espacement = (voulu - (sans[2] - sans[0])) / (len(noms) - 1)
    decalage = BORD_GAUCHE / echelle - sans[0]

    stylo = Stylo(glyphes)
    x = decalage
    for nom in noms:
        # Font y points up; ours points down.
        glyphes[nom].draw(TransformPen(stylo, (echelle, 0, 0, -echelle, x * echelle, 0)))
        x += avances[nom][0] + espacement
    donnees = stylo.getCommands()

    b = limites(espacement)
    print("#pragma once")
    print()
    print("// The wordmark \"Corvelle\" as SVG path data: baseline at y = 0, y negative upwards,")
    print("// capital height 750 units, ink from x = 73 to x = 5669. Generated once by")
    print("// tools/wordmark/wordmark.py from League Spartan Bold (SIL Open Font License 1.1, see NOTICE).")
    print(f"// Ink extends {nombre(b[3] * echelle)} units above the baseline and {nombre(-b[1] * echelle)} below.")
    print()
    print("namespace corvelle")
    print("{")
    print("inline constexpr const char* LETTRES_SVG =")
    largeur = 110
    for i in range(0, len(donnees), largeur):
        print(f'    "{donnees[i:i + largeur]}"')
    print("    ;")
    print("} // namespace corvelle")


if __name__ == "__main__":
    main()
