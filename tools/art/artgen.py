#!/usr/bin/python3
"""artgen: draws the shared pictures of the interface as SVG and renders them.

    tools/art/artgen.py [data folder]      (default: the project's data folder)

Every picture is written here as SVG text (the drawings below are the
sources), rendered to PNG by rsvg-convert (Debian's librsvg2-bin) and
written below data/gfx/interface/. The script also writes the shared
pictures' section of data/interface/graphics.txt (between its marker
comments) with a type for every picture and for the meshes and figures
that tools/meshgen makes.

The style: engraved maps and printed broadsheets of 1814. Parchment
grounds, brown ink outlines, gilt trim, flat heraldic colours.
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

NATIONS = ["Austria", "England", "France", "Germany", "Italy", "Russia", "Turkey"]
AVATARS = ["Bear", "Bull", "Dog", "Dragon", "Eagle", "Elephant", "Jackal", "Lion", "Monkey", "Owl", "Shark",
           "Snake", "Sphinx", "Tiger"]

INK = "#3b2814"
PARCHMENT = "#eadcb4"
PARCHMENT_DARK = "#cdb783"
GOLD = "#c09a3a"
GOLD_LIGHT = "#ecd27a"
RED = "#9e1c1c"
BLUE = "#1d2d5e"
GREEN = "#2f5a2a"
WHITE = "#f6f1e4"


# ---------------------------------------------------------------------------
# SVG helpers

def svg(w, h, body, vw=None, vh=None):
    vw = vw or w
    vh = vh or h
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %g %g">\n%s\n</svg>\n'
            % (w, h, vw, vh, body))


def frames(w, h, n, draw, vw=None, vh=None):
    """A strip of n frames side by side; draw(i) gives frame i's body in a
    vw x vh box."""
    vw = vw or w
    vh = vh or h
    body = "".join('<g transform="translate(%g,0)">%s</g>' % (i * vw, draw(i)) for i in range(n))
    return svg(w * n, h, body, vw * n, vh)


# ---------------------------------------------------------------------------
# Flags (3:2, drawn in a 60 x 40 box)

def flag_body(nation):
    if nation == "Austria":      # the imperial colours, black over gold
        return ('<rect width="60" height="20" fill="#141414"/><rect y="20" width="60" height="20" fill="#e2b526"/>')
    if nation == "England":      # the Union flag of 1801
        return ('<rect width="60" height="40" fill="#1b2f6b"/>'
                '<path d="M0,0 L60,40 M60,0 L0,40" stroke="#fff" stroke-width="8"/>'
                '<path d="M0,0 L60,40 M60,0 L0,40" stroke="#c8102e" stroke-width="3"/>'
                '<path d="M30,0 V40 M0,20 H60" stroke="#fff" stroke-width="12"/>'
                '<path d="M30,0 V40 M0,20 H60" stroke="#c8102e" stroke-width="7"/>')
    if nation == "France":       # the tricolour
        return ('<rect width="20" height="40" fill="#1f3a8a"/><rect x="20" width="20" height="40" fill="#fff"/>'
                '<rect x="40" width="20" height="40" fill="#c61f2b"/>')
    if nation == "Germany":      # the Empire's black, white and red
        return ('<rect width="60" height="14" fill="#111"/><rect y="13" width="60" height="14" fill="#fff"/>'
                '<rect y="27" width="60" height="13" fill="#d01c1f"/>')
    if nation == "Italy":        # the Kingdom's green, white and red with the crowned arms of Savoy
        return ('<rect width="20" height="40" fill="#1e7a3a"/><rect x="20" width="20" height="40" fill="#fff"/>'
                '<rect x="40" width="20" height="40" fill="#c8102e"/>'
                '<path d="M24.5,13 H35.5 V22 C35.5,26 32.5,28.5 30,30 C27.5,28.5 24.5,26 24.5,22 Z" fill="#c8102e" '
                'stroke="#1f3a8a" stroke-width="1.6"/>'
                '<path d="M28.6,15 H31.4 V19.2 H34 V22 H31.4 V27.5 H28.6 V22 H26 V19.2 H28.6 Z" fill="#fff"/>'
                '<path d="M25.5,12 V8.5 L27.5,10 L30,7 L32.5,10 L34.5,8.5 V12 Z" fill="#e2b526"/>')
    if nation == "Russia":       # white, blue and red
        return ('<rect width="60" height="14" fill="#fff"/><rect y="13" width="60" height="14" fill="#1c3f94"/>'
                '<rect y="27" width="60" height="13" fill="#d52b1e"/>')
    if nation == "Turkey":       # red with the crescent and star
        return ('<rect width="60" height="40" fill="#c8102e"/>'
                '<circle cx="25" cy="20" r="10" fill="#fff"/><circle cx="28" cy="20" r="8" fill="#c8102e"/>'
                '<path d="M38,20 L42.9,21.6 L42.9,16.4 L39.9,20.6 L39.9,15.4 Z" fill="#fff" '
                'transform="rotate(-18 40 18)"/>'
                '<polygon points="40,14.5 41.2,18.2 45,18.2 41.9,20.4 43.1,24 40,21.8 36.9,24 38.1,20.4 35,18.2 38.8,18.2" '
                'fill="#fff"/>')
    raise KeyError(nation)


def flag(nation, w, h, border=True):
    body = flag_body(nation)
    if border:
        body += '<rect x="0.75" y="0.75" width="58.5" height="38.5" fill="none" stroke="%s" stroke-width="1.5"/>' % INK
    return svg(w, h, body, 60, 40)


# The coat of arms of a nation on a shield, for the nation panel.
def double_eagle(charge, breast, crowns):
    """The double-headed eagle of the two empires: its breast shield and
    its crowns tell them apart."""
    wing = 'M15,13 L5,7 L6.5,11 L4.5,12.5 L6.5,15 L5.5,18 L9.5,17.5 L15,17.5 Z'
    head = 'M15,12.5 L12.5,9.5 L11,8.2 A1.9,1.9 0 1 1 13.4,8.6 L16,11.5 Z M10,7.6 L8.6,8.4 L10.3,8.8 Z'
    return ('<path d="%s" fill="%s"/><path d="%s" fill="%s" transform="translate(32 0) scale(-1 1)"/>'
            '<path d="%s" fill="%s"/><path d="%s" fill="%s" transform="translate(32 0) scale(-1 1)"/>'
            '<ellipse cx="16" cy="16" rx="3.4" ry="5.5" fill="%s"/>'
            '<path d="M13.5,20 H18.5 L19.5,25.5 L16,23.8 L12.5,25.5 Z" fill="%s"/>%s%s'
            % (wing, charge, wing, charge, head, charge, head, charge, charge, charge, breast, crowns))


def closed_crown(x, y, size, fill):
    """A closed crown whose base is centred on (x, y)."""
    s = size
    return ('<path d="M%g,%g h%g l%g,%g l%g,%g l%g,%g l%g,%g l%g,%g l%g,%g Z" fill="%s" stroke="%s" stroke-width="0.4"/>'
            % (x - s, y, 2 * s, 0.2 * s, -1.4 * s, -0.6 * s, 0.6 * s, -0.6 * s, -0.9 * s, -0.6 * s, 0.9 * s,
               -0.6 * s, -0.6 * s, 0.2 * s, 1.4 * s, fill, INK))


def arms(nation):
    """A nation's coat of arms on a shield, drawn to be told apart from the
    other six at 32 x 32: each has a field colour, a charge shape and a
    charge colour of its own."""
    colours = {"Austria": ("#c8102e", "#f6f1e4"), "England": ("#b3121f", "#e8b923"), "France": ("#1f3a8a", "#e2b526"),
               "Germany": ("#f6f6f6", "#141414"), "Italy": ("#c8102e", "#f6f1e4"), "Russia": ("#e2b526", "#141414"),
               "Turkey": ("#c8102e", "#f6f1e4")}
    field, charge = colours[nation]
    shield = 'M4,3 H28 V15 C28,23 22,27 16,30 C10,27 4,23 4,15 Z'
    breast = 'M13.3,12.6 H18.7 V16.6 C18.7,18.6 17.4,19.6 16,20.4 C14.6,19.6 13.3,18.6 13.3,16.6 Z'
    rim = GOLD
    if nation == "Austria":                             # the red-white-red shield of Austria under the crown
        device = ('<path d="M4,11.5 H28 V18.5 H4 Z" fill="%s"/>' % charge) + closed_crown(16, 9.4, 3.4, GOLD_LIGHT)
    elif nation == "Russia":                            # the double eagle with Saint George on red, under the crown
        device = double_eagle(charge, '<path d="%s" fill="#c8102e" stroke="%s" stroke-width="0.5"/>'
                              '<path d="M14.6,18.6 L15.4,15.2 L17.4,14.2 M15,16 L17.6,18.4" fill="none" '
                              'stroke="#f6f1e4" stroke-width="0.9" stroke-linecap="round"/>'
                              % (breast, GOLD_LIGHT),
                              closed_crown(16, 6.8, 3.0, GOLD_LIGHT))
    elif nation == "Germany":                           # the Prussian eagle, its wings spread
        wing = ('M14.2,13.5 L4.5,6 L6.6,10.2 L4.4,10.8 L7.2,13.6 L5,14.4 L8.4,16.8 L6.8,18 L11,18.6 L14.2,17.8 Z')
        device = ('<path d="%s" fill="%s"/><path d="%s" fill="%s" transform="translate(32 0) scale(-1 1)"/>'
                  '<ellipse cx="16" cy="16.5" rx="3.3" ry="5.6" fill="%s"/>'
                  '<circle cx="16" cy="9.6" r="2.4" fill="%s"/><path d="M14,9.4 L11.6,10.6 L14.2,11 Z" fill="#c8102e"/>'
                  '<path d="M13,21 L16,27.4 L19,21 Z" fill="%s"/>'
                  '<path d="M13.6,20.5 L11.8,23.2 M18.4,20.5 L20.2,23.2" stroke="#c8102e" stroke-width="1.1"/>'
                  % (wing, charge, wing, charge, charge, charge, charge))
    elif nation == "England":                           # a lion rampant, crowned
        limb = 'fill="none" stroke="%s" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"' % charge
        device = ('<path d="M12.6,13.6 L8.2,9.2 M12.8,15.6 L8,15.2" %s/>'
                  '<path d="M14.6,19.4 L11.6,22.2 L10.2,25.6 M18.4,19.8 L20.4,23.6 L18.6,26.4" %s/>'
                  '<path d="M19.2,19.6 C23.6,19.6 24.6,16 23.4,12.4 C23,10.8 24.2,9.6 25.4,10" fill="none" stroke="%s" '
                  'stroke-width="1.3" stroke-linecap="round"/><circle cx="25.4" cy="9.6" r="1.5" fill="%s"/>'
                  '<path d="M11.6,12.4 C12.8,10.4 15.6,10.4 17.8,12.6 C20.2,15 20.6,18.8 19,20.8 C17.2,22 14.4,21.6 13.2,19.4 '
                  'C12.2,17.4 11,14.4 11.6,12.4 Z" fill="%s"/>'
                  '<circle cx="13.2" cy="9.4" r="3.5" fill="%s"/><path d="M10,9.6 L8.4,10.4 L10.4,11.2 Z" fill="%s"/>'
                  '<circle cx="12.2" cy="8.8" r="0.6" fill="%s"/>'
                  % (limb, limb, charge, charge, charge, charge, charge, field)) + closed_crown(13.4, 6.2, 1.9, charge)
    elif nation == "France":                            # the Republic's monogram RF within a laurel wreath
        letters = ('<path d="M9.6,22 V9.6 H12.6 C15.6,9.6 15.6,15.4 12.6,15.4 H9.6 M12.4,15.4 L15.4,22 '
                   'M18,22 V9.6 H23 M18,15.4 H21.8" fill="none" stroke="%s" stroke-width="2.1" '
                   'stroke-linejoin="round"/>' % charge)
        wreath = ('<path d="M7.4,20.6 C8.6,24.6 12,26.6 16,27 C20,26.6 23.4,24.6 24.6,20.6" fill="none" stroke="%s" '
                  'stroke-width="1.2"/>' % GOLD_LIGHT)
        leaves = "".join('<ellipse cx="%g" cy="%g" rx="1.3" ry="0.7" fill="%s" transform="rotate(%g %g %g)"/>'
                         % (x, y, GOLD_LIGHT, a, x, y)
                         for x, y, a in ((8.4, 23.2, 60), (10.6, 25.4, 35), (13.2, 26.6, 15),
                                         (23.6, 23.2, -60), (21.4, 25.4, -35), (18.8, 26.6, -15)))
        device = letters + wreath + leaves
    elif nation == "Italy":                             # the white cross of Savoy within the blue border of the kingdom
        device = ('<path d="M13.6,3.7 H18.4 V12.6 H27.3 V17.4 H18.4 V27.6 L16,28.9 L13.6,27.6 V17.4 H4.7 V12.6 H13.6 Z" fill="%s"/>'
                  % charge)
        rim = "#2a4fa8"
    else:                                               # Turkey: the crescent and star of its red flag
        device = ('<circle cx="14.6" cy="16" r="7" fill="%s"/><circle cx="17" cy="16" r="5.8" fill="%s"/>'
                  '<polygon points="22.6,12.6 23.5,15 26,15 24,16.5 24.8,19 22.6,17.5 20.4,19 21.2,16.5 19.2,15 21.7,15" fill="%s"/>'
                  % (charge, field, charge))
    width = "2.2" if nation == "Italy" else "0.7"
    body = ('<path d="%s" fill="%s" stroke="%s" stroke-width="1.4"/>%s'
            '<path d="%s" fill="none" stroke="%s" stroke-width="%s" transform="translate(16 16) scale(0.88) '
            'translate(-16 -16)"/>' % (shield, field, INK, device, shield, rim, width))
    return svg(32, 32, body)


# ---------------------------------------------------------------------------
# Small pictures in a 32 x 32 box

def medal(fill=WHITE, ring=INK):
    return '<circle cx="16" cy="16" r="14" fill="%s" stroke="%s" stroke-width="1.5"/>' % (fill, ring)


def army_piece(fill=WHITE, x=16, y=16, s=1.0):
    # A drum with a standard: the army's piece.
    return ('<g transform="translate(%g,%g) scale(%g)">'
            '<path d="M-9,2 V8 C-9,11 9,11 9,8 V2 Z" fill="%s" stroke="%s" stroke-width="1.3"/>'
            '<ellipse cx="0" cy="2" rx="9" ry="3" fill="%s" stroke="%s" stroke-width="1.3"/>'
            '<path d="M-9,4 L-3,9 L3,4 L9,9" fill="none" stroke="%s" stroke-width="1"/>'
            '<path d="M0,2 V-12" stroke="%s" stroke-width="1.4"/>'
            '<path d="M0,-12 L9,-9.5 L0,-6 Z" fill="%s" stroke="%s" stroke-width="1"/></g>'
            % (x, y, s, fill, INK, fill, INK, GOLD, INK, RED, INK))


def ship(fill=WHITE, x=16, y=16, s=1.0):
    return ('<g transform="translate(%g,%g) scale(%g)">'
            '<path d="M-12,3 H12 L9,9 H-9 Z" fill="%s" stroke="%s" stroke-width="1.3"/>'
            '<path d="M-1,3 V-12" stroke="%s" stroke-width="1.3"/>'
            '<path d="M-9,1 Q-4,-6 -2,-10 V1 Z" fill="%s" stroke="%s" stroke-width="1"/>'
            '<path d="M1,1 Q8,-4 9,-8 L1,-10 Z" fill="%s" stroke="%s" stroke-width="1"/>'
            '<path d="M-1,-12 L5,-11 L-1,-9 Z" fill="%s"/></g>'
            % (x, y, s, fill, INK, INK, WHITE, INK, WHITE, INK, RED))


def arrow(colour=INK, dash=False):
    d = ' stroke-dasharray="3 2"' if dash else ''
    return ('<path d="M5,22 C10,10 18,10 23,12" fill="none" stroke="%s" stroke-width="3"%s/>'
            '<path d="M20,6 L28,13 L19,17 Z" fill="%s"/>' % (colour, d, colour))


def hands(colour=GOLD):
    # Two sleeves meeting in a handshake; the cuffs in the given colour.
    skin = "#e8c39a"
    return ('<path d="M1,24 L9,17 L13,21 L5,28 Z" fill="%s" stroke="%s" stroke-width="1.1"/>'
            '<path d="M31,24 L23,17 L19,21 L27,28 Z" fill="%s" stroke="%s" stroke-width="1.1"/>'
            '<path d="M8,16 L11,14 L14,22 L11,24 Z M24,16 L21,14 L18,22 L21,24 Z" fill="%s" stroke="%s" stroke-width="0.9"/>'
            '<path d="M10,15 C13,10 19,10 22,15 C21,19 18,22 16,22 C13,22 11,19 10,15 Z" fill="%s" stroke="%s" '
            'stroke-width="1.1"/>'
            '<path d="M13,13 C15,15 17,15 19,13 M13.5,16 C15.5,18 17.5,18 19.5,16" fill="none" stroke="%s" stroke-width="0.8"/>'
            % (BLUE, INK, RED, INK, colour, INK, skin, INK, INK))


def shield_small(colour=BLUE):
    return ('<path d="M8,5 H24 V14 C24,21 19,24 16,27 C13,24 8,21 8,14 Z" fill="%s" stroke="%s" stroke-width="1.5"/>'
            '<path d="M16,8 V23 M11,13 H21" stroke="%s" stroke-width="1.6"/>' % (colour, INK, GOLD_LIGHT))


def broken_sword():
    return ('<path d="M8,24 L14,18" stroke="%s" stroke-width="3"/><path d="M5,21 L11,27" stroke="%s" stroke-width="2.4"/>'
            '<path d="M16,16 L18,14" stroke="%s" stroke-width="2.6"/>'
            '<path d="M20,12 L27,5" stroke="#9aa0a6" stroke-width="3"/><path d="M20,12 L27,5" stroke="%s" stroke-width="0.8"/>'
            '<path d="M14,13 L18,17 M21,10 L24,13" stroke="%s" stroke-width="1.2"/>'
            % (INK, GOLD, "#9aa0a6", INK, RED))


def crossed_swords(colour="#9aa0a6"):
    return ('<path d="M6,6 L26,26 M26,6 L6,26" stroke="%s" stroke-width="3"/>'
            '<path d="M6,6 L26,26 M26,6 L6,26" stroke="%s" stroke-width="0.8"/>'
            '<path d="M19,23 L23,19 M9,19 L13,23" stroke="%s" stroke-width="2.4"/>' % (colour, INK, GOLD))


def plus():
    return '<circle cx="25" cy="25" r="6" fill="%s" stroke="%s" stroke-width="1.2"/><path d="M25,21.5 V28.5 M21.5,25 H28.5" stroke="%s" stroke-width="2"/>' % (GREEN, INK, WHITE)


def letter(seal=None, glow=False, dim=False, tick=False, quill=False):
    body = ''
    if glow:
        body += '<circle cx="16" cy="16" r="15" fill="%s" opacity="0.55"/>' % GOLD_LIGHT
    body += ('<path d="M5,8 H27 V25 H5 Z" fill="%s" stroke="%s" stroke-width="1.3"/>'
             '<path d="M5,8 L16,17 L27,8" fill="none" stroke="%s" stroke-width="1.1"/>' % (PARCHMENT, INK, INK))
    if tick:
        # A green tick over the letter's lower right: the suggestion.
        body += ('<path d="M15,20 L20,25 L30,12" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round" '
                 'stroke-linejoin="round"/><path d="M15,20 L20,25 L30,12" fill="none" stroke="#3f9a36" '
                 'stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>' % WHITE)
    if seal:
        body += '<circle cx="16" cy="21" r="4" fill="%s" stroke="%s" stroke-width="0.8"/>' % (seal, INK)
    if quill:
        body += ('<path d="M29,2 C22,6 17,13 14,21 L16,21 C20,14 25,8 29,2 Z" fill="%s" stroke="%s" stroke-width="0.8"/>'
                 '<path d="M14,21 L12,26" stroke="%s" stroke-width="1.2"/>' % (WHITE, INK, INK))
    if dim:
        body = '<g opacity="0.38">%s</g>' % body
    return body


def treaty(dim=False):
    # A rolled treaty: the sheet between its two rolls, written on, sealed
    # in red with the seal's ribbons hanging below the lower roll.
    body = ('<path d="M8,6 H24 V26 H8 Z" fill="%s" stroke="%s" stroke-width="1.2"/>'
            '<path d="M11,10 H21 M11,13 H21 M11,16 H21 M11,19 H17" stroke="%s" stroke-width="0.9"/>'
            '<rect x="5" y="2.5" width="22" height="5" rx="2.5" fill="%s" stroke="%s" stroke-width="1.2"/>'
            '<path d="M8,4 H24" stroke="%s" stroke-width="0.8"/>'
            '<rect x="5" y="23.5" width="22" height="5" rx="2.5" fill="%s" stroke="%s" stroke-width="1.2"/>'
            '<path d="M8,25 H24" stroke="%s" stroke-width="0.8"/>'
            '<path d="M19,27 L18,31.5 L21,29.5 L24,31.5 L23,27" fill="%s" stroke="%s" stroke-width="0.5"/>'
            '<circle cx="21" cy="24.5" r="3.6" fill="%s" stroke="%s" stroke-width="0.8"/>'
            % (PARCHMENT, INK, INK, PARCHMENT_DARK, INK, PARCHMENT, PARCHMENT_DARK, INK, PARCHMENT,
               RED, INK, RED, INK))
    if dim:
        body = '<g opacity="0.38">%s</g>' % body
    return body


def crown(colour=GOLD):
    return ('<path d="M6,22 V12 L11,16 L16,8 L21,16 L26,12 V22 Z" fill="%s" stroke="%s" stroke-width="1.3"/>'
            '<rect x="6" y="22" width="20" height="4" fill="%s" stroke="%s" stroke-width="1.1"/>'
            '<circle cx="16" cy="19" r="1.6" fill="%s"/>' % (colour, INK, colour, INK, RED))


def quill_pointer():
    # The tip is the picture's top-left pixel: the pointer's hot spot.
    return ('<path d="M1,1 L1,20 L6,15 L10,24 L13,22.5 L9,14 L16,14 Z" fill="%s" stroke="%s" stroke-width="1.4" '
            'stroke-linejoin="round"/><path d="M3,5 L3,15" stroke="%s" stroke-width="1"/>' % (WHITE, INK, GOLD))


# ---------------------------------------------------------------------------
# Frames and button faces

def panel_rect(w, h, fill, stroke=INK, gold=True, r=6, inset=1.5):
    body = ('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s" stroke="%s" stroke-width="2"/>'
            % (inset, inset, w - 2 * inset, h - 2 * inset, r, fill, stroke))
    if gold:
        body += ('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="none" stroke="%s" stroke-width="1.2"/>'
                 % (inset + 3.5, inset + 3.5, w - 2 * inset - 7, h - 2 * inset - 7, max(1, r - 3), GOLD))
    return body


def paper_grain(w, h, seed):
    # A few faint fibres, fixed by the seed, so that parchment is not flat.
    import random
    rnd = random.Random(seed)
    lines = []
    for _ in range(max(4, (w * h) // 900)):
        x = rnd.uniform(6, w - 6)
        y = rnd.uniform(6, h - 6)
        l = rnd.uniform(4, 14)
        lines.append('M%.1f,%.1f h%.1f' % (x, y, l))
    return '<path d="%s" stroke="%s" stroke-width="0.6" opacity="0.35"/>' % (" ".join(lines), PARCHMENT_DARK)


def button_face(w, h, label_draw=None):
    def draw(i):
        fills = [PARCHMENT, PARCHMENT_DARK, "#f5ebc8", "#b9b2a0"]
        stroke = INK if i != 3 else "#7a7468"
        body = panel_rect(w, h, fills[i], stroke, gold=(i != 3), r=5)
        if i == 2:
            body += '<rect x="3" y="3" width="%g" height="%g" rx="4" fill="none" stroke="%s" stroke-width="2"/>' % (
                w - 6, h - 6, GOLD_LIGHT)
        if label_draw:
            body += label_draw(i)
        if i == 1:
            body = '<g transform="translate(1,1)">%s</g>' % body
        return body
    return frames(w, h, 4, draw)


def arrow_button(direction):
    paths = {"left": "M20,6 L9,16 L20,26 Z", "right": "M12,6 L23,16 L12,26 Z", "up": "M6,20 L16,9 L26,20 Z",
             "down": "M6,12 L16,23 L26,12 Z"}
    return button_face(32, 32, lambda i: '<path d="%s" fill="%s"/>' % (paths[direction], INK if i != 3 else "#7a7468"))


def close_button():
    return button_face(24, 24, lambda i: '<path d="M7,7 L17,17 M17,7 L7,17" stroke="%s" stroke-width="2.4"/>' % (
        RED if i != 3 else "#7a7468"))


def kick_button():
    """Removing a player from a game: an arrow out through a door."""
    return button_face(24, 24, lambda i: (
        '<path d="M10,5 L5,5 L5,19 L10,19" fill="none" stroke="{c}" stroke-width="2"/>'
        '<path d="M9,12 L19,12 M15,8 L19,12 L15,16" fill="none" stroke="{c}" stroke-width="2.4" '
        'stroke-linecap="round" stroke-linejoin="round"/>').format(c=INK if i != 3 else "#7a7468"))


def ban_button():
    """Banning a player: the red sign of no entry."""
    return button_face(24, 24, lambda i: (
        '<circle cx="12" cy="12" r="7" fill="none" stroke="{c}" stroke-width="2.4"/>'
        '<path d="M7,17 L17,7" stroke="{c}" stroke-width="2.4"/>').format(c=RED if i != 3 else "#7a7468"))


def check_box():
    def draw(i):
        body = panel_rect(24, 24, PARCHMENT if i != 3 else "#b9b2a0", INK if i != 3 else "#7a7468", gold=False, r=3)
        if i in (1, 2):
            body += '<path d="M5,12 L10,18 L19,5" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round"/>' % RED
        return body
    return frames(24, 24, 4, draw)


def radio_button():
    # A round face with a dot when chosen: one choice of several.
    def draw(i):
        fill, stroke = (PARCHMENT, INK) if i != 3 else ("#b9b2a0", "#7a7468")
        body = '<circle cx="12" cy="12" r="10" fill="%s" stroke="%s" stroke-width="2"/>' % (fill, stroke)
        if i in (1, 2):
            body += '<circle cx="12" cy="12" r="5" fill="%s"/>' % RED
        return body
    return frames(24, 24, 4, draw)


def drop_down_toggle():
    # The toggle of a list that folds away: an arrow down while it is
    # folded, up while it is open.
    def draw(i):
        body = panel_rect(24, 24, PARCHMENT if i != 3 else "#b9b2a0", INK if i != 3 else "#7a7468", gold=False, r=3)
        arrow = "M6,9 L18,9 L12,17 Z" if i in (0, 3) else "M6,15 L18,15 L12,7 Z"
        return body + '<path d="%s" fill="%s"/>' % (arrow, INK)
    return frames(24, 24, 4, draw)


def cornered(size, fill, gold, seed):
    return svg(size, size, panel_rect(size, size, fill, INK, gold, r=8) + paper_grain(size, size, seed))


# ---------------------------------------------------------------------------
# Portraits (the first pictures; meshgen's figures replace them when the
# renderer has drawn them)

def portrait_frame(inner):
    return svg(128, 128, '<rect x="2" y="2" width="124" height="124" rx="10" fill="%s" stroke="%s" stroke-width="3"/>'
               '<rect x="8" y="8" width="112" height="112" rx="6" fill="none" stroke="%s" stroke-width="2"/>%s'
               % (PARCHMENT, INK, GOLD, inner))


def flag_texture(nation):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 60 40" '
            'preserveAspectRatio="none">%s</svg>\n' % flag_body(nation))


def portrait_card(name):
    return portrait_frame('<text x="64" y="84" font-family="DejaVu Serif" font-size="56" text-anchor="middle" '
                          'fill="%s">%s</text>' % (INK, name[0]))


# ---------------------------------------------------------------------------
# Output

class Writer:
    def __init__(self, data):
        self.data = data
        self.tmp = tempfile.mkdtemp(prefix="artgen")
        self.sprites = []     # (name, file, frames, comment)

    def png(self, rel, text):
        out = os.path.join(self.data, rel)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        src = os.path.join(self.tmp, rel.replace("/", "_") + ".svg")
        with open(src, "w") as f:
            f.write(text)
        subprocess.run(["rsvg-convert", "--format=png", "--output", out, src], check=True)
        # rsvg-convert writes no time stamp; strip nothing else.
        return rel

    def sprite(self, name, rel, text, nframes=1, kind="spriteType", extra=""):
        if text is not None:
            self.png(rel, text)
        self.sprites.append((kind, name, rel, nframes, extra))


def build(data):
    w = Writer(data)
    I = "gfx/interface/"
    for n in NATIONS:
        w.sprite("Flag" + n, I + "flags/flag_%s.png" % n.lower(), flag(n, 48, 32))
        w.sprite(n + "Flag", I + "flags/flag_%s.png" % n.lower(), None)
        w.sprite("SmallFlag" + n, I + "flags/smallflag_%s.png" % n.lower(), flag(n, 24, 16))
        w.sprite("EndOfYearFlag" + n, I + "flags/eoyflag_%s.png" % n.lower(), flag(n, 32, 22))
        w.sprite("Icon" + n, I + "flags/arms_%s.png" % n.lower(), arms(n))
    S = lambda body: svg(32, 32, body)
    pole = ('<path d="M8,30 V4" stroke="%s" stroke-width="2"/><path d="M8,4 L28,7 L24,11 L28,15 L8,16 Z" fill="%s" '
            'stroke="%s" stroke-width="1.2"/>' % (INK, WHITE, INK))
    w.sprite("DragIconFlag", I + "icons/drag_flag.png", S(pole))
    w.sprite("DragIconArmy", I + "icons/drag_army.png", S(army_piece()))
    w.sprite("DragIconNavy", I + "icons/drag_navy.png", S(ship()))
    w.sprite("DragIconPanelExpression", I + "icons/drag_paper.png", S(letter(seal=RED, tick=True)))
    w.sprite("ArmyIcon", I + "icons/army.png", svg(24, 24, army_piece(), 32, 32))
    w.sprite("NavyIcon", I + "icons/navy.png", svg(24, 24, ship(), 32, 32))
    small = {"SmallMoveIcon": arrow(), "SmallIconMove": arrow(RED, dash=True), "SmallSupportIcon": hands(),
             "SmallHoldIcon": shield_small(), "SmallConvoyIcon": ship(s=0.8, y=19) + arrow(BLUE)[0:0] +
             '<path d="M3,5 H22" stroke="%s" stroke-width="2.2"/><path d="M20,1.5 L27,5 L20,8.5 Z" fill="%s"/>' % (BLUE, BLUE),
             "SmallDisbandIcon": broken_sword()}
    for name, body in small.items():
        w.sprite(name, I + "icons/%s.png" % name.lower(), svg(24, 24, body, 32, 32))
    command = {"MoveIcon": arrow(), "SupportIcon": hands(), "ConvoyIcon": small["SmallConvoyIcon"],
               "BuildArmyIcon": army_piece(x=14) + plus(), "BuildNavyIcon": ship(x=14) + plus(),
               "DisbandIcon": broken_sword(),
               "DemilitarizedIcon": crossed_swords() + '<circle cx="16" cy="16" r="13" fill="none" stroke="%s" '
               'stroke-width="2.5"/><path d="M7,25 L25,7" stroke="%s" stroke-width="2.5"/>' % (RED, RED)}
    for name, body in command.items():
        w.sprite(name, I + "icons/%s.png" % name.lower(), svg(48, 48, medal(PARCHMENT) + body, 32, 32))
    w.sprite("StabSprite", I + "icons/stab.png",
             svg(256, 32, '<path d="M0,16 H256" stroke="#ffffff" stroke-width="3" stroke-dasharray="10 6"/>'
                 '<g transform="translate(226,16) rotate(-30)"><path d="M-14,0 H10 L16,0 L10,2 H-14 Z" fill="#ffffff" '
                 'stroke="%s" stroke-width="1"/><rect x="-20" y="-3" width="6" height="8" fill="%s"/></g>' % (INK, INK)))
    deals = {"DealDraft": letter(quill=True), "DealDraftDimmed": letter(quill=True, dim=True),
             "DealSuggestion": letter(tick=True), "DealSuggestionHighlighted": letter(tick=True, glow=True),
             "DealSuggestionDimmed": letter(tick=True, dim=True), "DealUltimatum": letter(seal=RED),
             "DealUltimatumHighlighted": letter(seal=RED, glow=True), "DealDeal": treaty(),
             "DealDealDimmed": treaty(dim=True),
             "DealConfirmation": '<path d="M4,17 L12,25 L28,6" fill="none" stroke="#ffffff" stroke-width="5" '
             'stroke-linecap="round" stroke-linejoin="round"/>'}
    for name, body in deals.items():
        w.sprite(name, I + "deals/%s.png" % name.lower(), S(body))
    agreements = {"NationMarkerBackground": medal("#ffffff", "#ffffff"),
                  "InDebt": '<path d="M10,12 C6,18 6,27 16,27 C26,27 26,18 22,12 Z" fill="%s" stroke="%s" stroke-width="1.3"/>'
                  '<path d="M11,12 L13,7 H19 L21,12" fill="%s" stroke="%s" stroke-width="1.1"/>'
                  '<circle cx="16" cy="20" r="3" fill="%s" stroke="%s" stroke-width="0.8"/>'
                  % (PARCHMENT_DARK, INK, PARCHMENT_DARK, INK, GOLD_LIGHT, INK),
                  "Alliance": hands(), "OffensiveAlliance": crossed_swords(),
                  "NonAggressionPact": '<path d="M6,26 C12,18 18,12 27,6" fill="none" stroke="%s" stroke-width="1.6"/>'
                  % INK + "".join('<ellipse cx="%g" cy="%g" rx="3.4" ry="1.5" fill="%s" stroke="%s" stroke-width="0.6" '
                                  'transform="rotate(%g %g %g)"/>' % (x, y, GREEN, INK, a, x, y)
                                  for x, y, a in ((10, 19, -70), (14, 20, 10), (15, 14, -70), (19, 15, 10), (20, 9, -70),
                                                  (24, 10, 10))),
                  "PermanentAllianceFrame": '<circle cx="16" cy="16" r="14.5" fill="none" stroke="%s" stroke-width="2.6"/>'
                  '<circle cx="16" cy="16" r="14.5" fill="none" stroke="%s" stroke-width="0.8"/>' % (GOLD, GOLD_LIGHT),
                  "EndingAllianceFrame": '<circle cx="16" cy="16" r="14.5" fill="none" stroke="%s" stroke-width="2.4" '
                  'stroke-dasharray="5 4"/>' % RED}
    for name, body in agreements.items():
        w.sprite(name, I + "agreements/%s.png" % name.lower(), S(body))
    # Panels of the game screen and the set-up rows.
    w.sprite("panelNation", I + "panels/panelnation.png",
             svg(140, 48, panel_rect(140, 48, "#ffffff", INK, True, 8)))
    w.sprite("PlayerControlled", I + "panels/playercontrolled.png", svg(24, 24, crown(), 32, 32))
    w.sprite("DeadNation", I + "panels/deadnation.png",
             S('<path d="M5,5 L27,27 M27,5 L5,27" stroke="#111" stroke-width="5" stroke-linecap="round"/>'
               '<path d="M5,5 L27,27 M27,5 L5,27" stroke="%s" stroke-width="2" stroke-linecap="round"/>' % RED))
    w.sprite("ConversationPanel", I + "panels/conversationpanel.png",
             svg(192, 64, panel_rect(192, 64, PARCHMENT, INK, True, 8) + paper_grain(192, 64, 3)))
    w.sprite("IconBackground", I + "panels/iconbackground.png",
             svg(160, 24, '<path d="M2,4 H158 L152,12 L158,20 H2 L8,12 Z" fill="%s" stroke="%s" stroke-width="1.5"/>'
                 % (RED, INK)))
    w.sprite("OrderPanelIcon", I + "panels/orderpanelicon.png",
             S('<path d="M7,6 H25 V26 H7 Z" fill="%s" stroke="%s" stroke-width="1.3"/>'
               '<path d="M5,4 H27 V8 H5 Z M5,24 H27 V28 H5 Z" fill="%s" stroke="%s" stroke-width="1.1"/>'
               '<path d="M10,12 H22 M10,15 H22 M10,18 H22 M10,21 H18" stroke="%s" stroke-width="0.9"/>'
               % (PARCHMENT, INK, PARCHMENT_DARK, INK, INK)))
    w.sprite("speakto", I + "panels/speakto.png",
             svg(16, 16, '<circle cx="7" cy="8" r="5.5" fill="%s" stroke="%s" stroke-width="1.3"/>'
                 '<path d="M12,5 Q15,8 12,11" fill="none" stroke="%s" stroke-width="1.3"/>' % (GREEN, INK, INK)))
    # The tab under a nation's panel that holds its speak-to box and name.
    w.sprite("SpeakToBackground", I + "panels/speaktotab.png",
             svg(108, 30, '<path d="M1.5,0 V22 Q1.5,28.5 8,28.5 H100 Q106.5,28.5 106.5,22 V0" fill="%s" stroke="%s" '
                 'stroke-width="2"/>' % (PARCHMENT, INK)))
    w.sprite("EndOfYearEntryNormalBackground", I + "panels/eoyrow.png",
             svg(512, 32, panel_rect(512, 32, PARCHMENT, INK, False, 4)))
    w.sprite("EndOfYearEntryHighLightBackground", I + "panels/eoyrow_highlight.png",
             svg(512, 32, panel_rect(512, 32, GOLD_LIGHT, INK, True, 4)))
    # The highlight of the chosen nation row: sized to its row where it is
    # placed, so that it never reaches over what stands beside the rows.
    w.sprite("SelectedPlayerBackground", I + "panels/selectedplayer.png", cornered(64, PARCHMENT, True, 5),
             kind="corneredTileSpriteType", extra="size = { x = 400 y = 64 } borderSize = { x = 16 y = 16 }")
    # The flags again as square textures for the pieces on the map.
    for n in NATIONS:
        for folder in ("units", "orders"):
            w.png("gfx/%s/tex/flag_%s.png" % (folder, n.lower()), flag_texture(n))
    # The portraits' first form: a framed card with the figure's initial;
    # tools/figureshot replaces them with pictures of the figures.
    for a in AVATARS:
        if not os.path.exists(os.path.join(data, "gfx/avatars/portraits/%s.png" % a.lower())):
            w.png("gfx/avatars/portraits/%s.png" % a.lower(), portrait_card(a))
    for n in NATIONS:
        if not os.path.exists(os.path.join(data, "gfx/avatars/portraits/uniform_%s.png" % n.lower())):
            w.png("gfx/avatars/portraits/uniform_%s.png" % n.lower(), portrait_card(n))
    w.sprite("SmallSquarePointer", I + "pointer.png", svg(32, 32, quill_pointer()))
    # The tutorial's marker: an arrow that points down, at the button a lesson names.
    w.sprite("TutorialMarkerArrow", I + "icons/tutorial_arrow.png",
             svg(40, 64, '<path d="M13,3 V38 H3 L20,61 L37,38 H27 V3 Z" fill="%s" stroke="%s" stroke-width="2.5" '
                 'stroke-linejoin="round"/>' % (RED, INK)))
    # Frames and faces for the GUI types of every screen.
    for name, fill, gold, seed in (("FrameWindow", PARCHMENT, True, 11), ("FrameDialog", "#f1e5c0", True, 12),
                                   ("FramePanel", "#f3ead0", False, 13), ("FrameList", "#e4d4a6", False, 14)):
        w.sprite(name, I + "frames/%s.png" % name.lower(), cornered(64, fill, gold, seed),
                 kind="corneredTileSpriteType", extra="size = { x = 64 y = 64 } borderSize = { x = 16 y = 16 }")
    # The ground of the current-orders list over the map: as wide as the list
    # and as high as its rows, so its dark letters read over any province.
    w.sprite("CurrentOrderRowsGround", I + "frames/currentorderrows.png", cornered(64, "#f3ead0", False, 15),
             kind="corneredTileSpriteType", extra="size = { x = 260 y = 64 } borderSize = { x = 16 y = 16 }")
    w.sprite("ButtonFace", I + "buttons/button.png", button_face(160, 32), 4)
    # The command menu's rows: wide enough for the longest order name beside the row's icon.
    w.sprite("CommandRowFace", I + "buttons/command_row.png", button_face(336, 40), 4)
    w.sprite("ButtonFaceSmall", I + "buttons/button_small.png", button_face(96, 24), 4)
    w.sprite("ButtonArrowLeft", I + "buttons/arrow_left.png", arrow_button("left"), 4)
    w.sprite("ButtonArrowRight", I + "buttons/arrow_right.png", arrow_button("right"), 4)
    w.sprite("ButtonClose", I + "buttons/close.png", close_button(), 4)
    w.sprite("ButtonKick", I + "buttons/kick.png", kick_button(), 4)
    w.sprite("ButtonBan", I + "buttons/ban.png", ban_button(), 4)
    w.sprite("CheckBoxFace", I + "buttons/checkbox.png", check_box(), 4)
    w.sprite("RadioButtonFace", I + "buttons/radio.png", radio_button(), 4)
    w.sprite("DropDownToggleFace", I + "buttons/dropdown.png", drop_down_toggle(), 4)
    w.sprite("ScrollTrackFace", I + "buttons/scrolltrack.png",
             svg(16, 16, '<rect x="0.5" y="0.5" width="15" height="15" fill="%s" stroke="%s"/>' % (PARCHMENT_DARK, INK)))
    w.sprite("ScrollSliderFace", I + "buttons/scrollslider.png", button_face(16, 16), 4)
    for d in ("Up", "Down", "Left", "Right"):
        w.sprite("ScrollButton" + d, I + "buttons/scroll_%s.png" % d.lower(),
                 frames(16, 16, 4, lambda i, d=d: panel_rect(32, 32, [PARCHMENT, PARCHMENT_DARK, "#f5ebc8", "#b9b2a0"][i],
                                                             INK, False, 4) +
                        '<path d="%s" fill="%s"/>' % ({"Left": "M20,6 L9,16 L20,26 Z", "Right": "M12,6 L23,16 L12,26 Z",
                                                      "Up": "M6,20 L16,9 L26,20 Z", "Down": "M6,12 L16,23 L26,12 Z"}[d],
                                                     INK), 32, 32), 4)
    w.sprite("EditBoxFace", I + "buttons/editbox.png",
             svg(64, 24, '<rect x="0.75" y="0.75" width="62.5" height="22.5" fill="%s" stroke="%s" stroke-width="1.5"/>'
                 % (WHITE, INK)))
    w.sprite("TooltipFace", I + "buttons/tooltip.png",
             svg(64, 24, '<rect x="0.75" y="0.75" width="62.5" height="22.5" rx="3" fill="%s" stroke="%s" '
                 'stroke-width="1.5"/>' % (GOLD_LIGHT, INK)))
    return w


def section_text(w):
    lines = ["# Made by tools/art/artgen.py and tools/meshgen: rerun them rather than edit here.",
             "# The figures name no animation file: the screens add the keys they play",
             "# (gfx/avatars/avatars_animation/a_<avatar>_<key>.x, clothes_animation/c_<key>.x),",
             "# and a file the figure already holds cannot be added to it again.",
             "spriteTypes = {"]
    for kind, name, rel, nframes, extra in w.sprites:
        body = 'name = "%s" textureFile = "%s"' % (name, rel)
        if nframes > 1:
            body += " noOfFrames = %d" % nframes
        if extra:
            body += " " + extra
        lines.append("    %s = { %s }" % (kind, body))
    # The portraits as sprites, for the 2D icons.
    for a in AVATARS:
        lines.append('    spriteType = { name = "%s2D" textureFile = "gfx/avatars/portraits/%s.png" }' % (a, a.lower()))
    for n in NATIONS:
        lines.append('    spriteType = { name = "%s_uniform2D" textureFile = "gfx/avatars/portraits/uniform_%s.png" }'
                     % (n, n.lower()))
    lines.append("}")
    lines.append("objectTypes = {")
    for n in NATIONS:
        for k in ("army", "navy"):
            for d in ("", "Dislodged"):
                lines.append('    meshType = { name = "%sUnit%s%s" xFile = "gfx/units/%s_%s%s.x" }'
                             % (k, n, d, k, n.lower(), "_dislodged" if d else ""))
    for name in ("holdOrder", "buildArmyOrder", "buildNavyOrder", "disbandOrder", "Bounce", "demilitarized", "DislodgedMark"):
        lines.append('    meshType = { name = "%s" xFile = "gfx/orders/%s.x" }' % (name, name.lower()))
    for n in NATIONS:
        lines.append('    meshType = { name = "%s" xFile = "gfx/orders/owner_%s.x" }' % (n, n.lower()))
    # Arrow shapes: ribbon half-width, where the arc peaks (1: the middle),
    # its height, and the middle's widening (0 bulge, 1 constant, 2 diamond).
    # Each arrow has a dark edge: the same arc, wider, drawn just under it,
    # so that an arrow reads on sea and land of its own colour; it stands
    # out about three pixels on either side at the opening view.
    arrows = (("moveArrow", 0.08, 1.0, 0.3, 0), ("offensiveSupportArrow", 0.07, 1.0, 0.4, 2),
              ("defensiveSupportArrow", 0.07, 1.0, 0.2, 1), ("convoyArrow", 0.06, 1.0, 0.15, 1))
    for name, size, end_at, height, kind in arrows:
        lines.append('    arrowType = { name = "%s" size = %g endAt = %g height = %g type = %d color = -1 '
                     'textureFile = "gfx/white.tga" }' % (name, size, end_at, height, kind))
        lines.append('    arrowType = { name = "%sEdge" size = %g endAt = %g height = %g type = %d color = -1 '
                     'textureFile = "gfx/white.tga" }' % (name, size + 0.065, end_at, height, kind))
    for a in AVATARS:
        lines.append('    animatedMeshType = { name = "%s3D" xFile = "gfx/avatars/%s.x" }' % (a, a.lower()))
        # The set-up screens' portraits lay the avatar and the clothes on
        # each other: busts, head and shoulders, in the figure's place.
        lines.append('    animatedMeshType = { name = "%s2D" xFile = "gfx/avatars/busts/%s.x" }' % (a, a.lower()))
    for n in NATIONS:
        for suffix in ("_uniform", "_Clothes"):
            lines.append('    animatedMeshType = { name = "%s%s" xFile = "gfx/avatars/uniform_%s.x" }'
                         % (n, suffix, n.lower()))
        lines.append('    animatedMeshType = { name = "%s_Clothes2D" xFile = "gfx/avatars/busts/uniform_%s.x" }'
                     % (n, n.lower()))
    # The soldier who wears each uniform in its portrait (artshots).
    lines.append('    animatedMeshType = { name = "Soldier2D" xFile = "gfx/avatars/busts/soldier.x" }')
    lines.append("}")
    return "\n".join(lines) + "\n"


BEGIN = "# units, order objects, avatars.\n"
END = "# --- end of the shared pictures' section\n"


def write_section(data, text):
    path = os.path.join(data, "interface", "graphics.txt")
    with open(path) as f:
        content = f.read()
    start = content.index(BEGIN) + len(BEGIN)
    stop = content.index(END, start)
    content = content[:start] + text + content[stop:]
    with open(path, "w") as f:
        f.write(content)


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "data")
    w = build(data)
    # Sprites that share a picture written above.
    write_section(data, section_text(w))
    print("artgen: %d pictures" % len([s for s in w.sprites if s[2]]))


if __name__ == "__main__":
    main()
