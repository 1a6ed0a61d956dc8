#!/usr/bin/python3
"""backdrops: draws the front end's large pictures as SVG and renders them.

    tools/art/backdrops.py DATA PICTURES

draws, in the manner of an atlas and a print of 1901,
  - the main menu's backdrop: the board of the game, read from the map's
    own province meshes (DATA/gfx/map/default) and the fact table, drawn as
    an engraved map of Europe laid on a desk;
  - the loading screen: the conference table of the seven powers, with
    the frame of the loading bar where the game draws the bar;
  - the credits' backdrop: a naval harbour at dusk, battleships of the
    time at anchor;
and renders each with rsvg-convert into PICTURES/<name>.png (1366 x 768),
which frontendgfx and gfxgen write out as the game's JPEG pictures; and
  - the logo, a seal of the seven powers beside the name, straight into
    DATA/gfx/frontend/logo.png (512 x 128).
"""

import math
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

INK = "#3b2814"
GOLD = "#c09a3a"
GOLD_LIGHT = "#ecd27a"
# The backdrops are as wide as a screen of 16:9, drawn about a middle part
# of 4:3 (1024 x 768) that every screen shape shows whole: the game shows
# them at the screen's height and crops the sides of a narrower screen, so
# nothing is stretched and no band is left empty. What matters stands in
# the middle part (drawn in its own coordinates, SIDE to the right); the
# desk, the room and the harbour reach out to both edges.
W, H = 1366, 768
SIDE = (W - 1024) // 2
NATIONS = ["Austria", "England", "France", "Germany", "Italy", "Russia", "Turkey"]
# The nations' washes on the engraved map: the board's colours, faded as
# an atlas's watercolour is.
WASH = {"Austria": "#c8776a", "England": "#7f8fc4", "France": "#9cc3d6", "Germany": "#8f8a80",
        "Italy": "#8fb77f", "Russia": "#c99ac9", "Turkey": "#d9c070"}
# The nations' flags of 1901 on the table's standards: Austria's black
# over gold, the Union flag, the French tricolour, the Empire's black, white
# and red, Italy's tricolour, Russia's white, blue and red, and the Ottoman
# crescent and star on red.
FLAG_BANDS = {"Austria": ("h", "#141414", "#e2b526"), "France": ("v", "#1f3a8a", "#f6f1e4", "#c61f2b"),
              "Germany": ("h", "#111111", "#f6f1e4", "#d01c1f"), "Italy": ("v", "#1e7a3a", "#f6f1e4", "#c8102e"),
              "Russia": ("h", "#f6f1e4", "#1c3f94", "#d52b1e")}


def svg(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="%d" height="%d" '
            'viewBox="0 0 %d %d">\n%s\n</svg>\n' % (w, h, w, h, body))


def render(text, path):
    subprocess.run(["rsvg-convert", "-f", "png", "-o", path], input=text.encode("utf-8"), check=True)


class Random:
    """A small repeatable generator, so that a rerun draws the same."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0

    def uniform(self, a, b):
        return a + (b - a) * self.next()


# ---------------------------------------------------------------------------
# The board, from the map's own meshes

def parse_meshes(path):
    """The meshes of a DirectX text file: (name, vertices, faces, face
    materials, material names)."""
    text = open(path).read()
    meshes = []
    number = re.compile(r'(-?[\d.]+);(-?[\d.]+);(-?[\d.]+);[,;]')
    face = re.compile(r'\s*(\d+);([\d,]+);[,;]')
    for m in re.finditer(r'Mesh\s+(\w+)\s*\{\s*(\d+);', text):
        pos = m.end()
        vertices = []
        for _ in range(int(m.group(2))):
            v = number.search(text, pos)
            vertices.append((float(v.group(1)), float(v.group(2)), float(v.group(3))))
            pos = v.end()
        count = re.compile(r'\s*(\d+);').match(text, pos)
        pos = count.end()
        faces = []
        for _ in range(int(count.group(1))):
            f = face.match(text, pos)
            faces.append([int(i) for i in f.group(2).split(',')])
            pos = f.end()
        materials, names = [], []
        start = text.find('MeshMaterialList', pos)
        if start >= 0:
            head = re.compile(r'MeshMaterialList\s*\{\s*(\d+);\s*(\d+);').match(text, start)
            p = head.end()
            item = re.compile(r'\s*(\d+)[,;]')
            for _ in range(int(head.group(2))):
                i = item.match(text, p)
                materials.append(int(i.group(1)))
                p = i.end()
            names = re.findall(r'\{\s*(\w+)\s*\}', text[p:p + 4000])[:int(head.group(1))]
        meshes.append((m.group(1), vertices, faces, materials, names))
    return meshes


def read_facts():
    """The board's provinces (code: kind) and the nations' home centres."""
    kinds, homes = {}, {}
    for line in open(os.path.join(ROOT, "tools", "facts", "europe-map.txt")):
        cells = line.rstrip("\n").split("\t")
        if cells[0] == "province" and len(cells) >= 4:
            kinds[cells[1]] = cells[3]
        elif cells[0] == "nation":
            for code in cells[2].split():
                homes[code] = cells[1]
    return kinds, homes


def board(data, x0, y0, size):
    """The board as SVG, its square of 22.7 units drawn into the square of
    the given size at (x0, y0): provinces, borders, coasts with the water
    lines of an engraved map."""
    kinds, homes = read_facts()
    folder = os.path.join(data, "gfx", "map", "default")
    half = 11.34
    k = size / (2 * half)

    def pt(v):
        return "%.1f,%.1f" % (x0 + (v[0] + half) * k, y0 + (half - v[2]) * k)

    layers = {"sea": [], "land": [], "waste": [], "lake": [], "border": [], "seaborder": []}
    fills = {}
    edges = {}
    for name in sorted(os.listdir(folder)):
        if not (name.startswith("province_") and name.endswith(".x")):
            continue
        code = name[len("province_"):-2]
        for _, vertices, faces, materials, names in parse_meshes(os.path.join(folder, name)):
            for f, m in zip(faces, materials):
                material = names[m] if m < len(names) else ""
                tri = "M%sL%sL%sZ" % tuple(pt(vertices[i]) for i in f[:3])
                if material == "Frame":
                    continue
                if material in ("Border", "WastelandEdge"):
                    layers["border"].append(tri)
                    continue
                if material == "SeaBorder":
                    layers["seaborder"].append(tri)
                    continue
                if material == "Sea":
                    layers["sea"].append(tri)
                    continue
                if material == "Lake":
                    layers["lake"].append(tri)
                elif material == "Wasteland":
                    layers["waste"].append(tri)
                else:
                    nation = homes.get(code)
                    fills.setdefault(WASH[nation] if nation else "#e8d9b0", []).append(tri)
                # The land's outline: the edges of its triangles that only
                # one triangle has.
                for a, b in ((f[0], f[1]), (f[1], f[2]), (f[2], f[0])):
                    pa, pb = pt(vertices[a]), pt(vertices[b])
                    key = (min(pa, pb), max(pa, pb))
                    edges[key] = edges.get(key, 0) + 1
    coast = "".join("M%sL%s" % key for key, n in edges.items() if n == 1)
    body = []
    body.append('<rect x="%g" y="%g" width="%g" height="%g" fill="#a9c0bd"/>' % (x0, y0, size, size))
    body.append('<path d="%s" fill="#a9c0bd" stroke="#a9c0bd" stroke-width="0.6"/>' % "".join(layers["sea"]))
    # Water lines: the coast drawn again and again, ever wider and fainter.
    for width, opacity in ((26, 0.10), (18, 0.14), (11, 0.2), (6, 0.3)):
        body.append('<path d="%s" fill="none" stroke="#5f7f86" stroke-width="%g" stroke-opacity="%g" '
                    'stroke-linejoin="round" stroke-linecap="round"/>' % (coast, width, opacity))
        body.append('<path d="%s" fill="none" stroke="#a9c0bd" stroke-width="%g" stroke-linejoin="round" '
                    'stroke-linecap="round"/>' % (coast, width - 2.2))
    body.append('<path d="%s" fill="none" stroke="#7d969a" stroke-width="0.8" stroke-dasharray="3 3"/>'
                % "".join(layers["seaborder"]))
    body.append('<path d="%s" fill="#cbbb92" stroke="#cbbb92" stroke-width="0.6"/>' % "".join(layers["waste"]))
    for colour in sorted(fills):
        body.append('<path d="%s" fill="%s" stroke="%s" stroke-width="0.6"/>' % ("".join(fills[colour]), colour, colour))
    body.append('<path d="%s" fill="#a9c0bd" stroke="#a9c0bd" stroke-width="0.6"/>' % "".join(layers["lake"]))
    body.append('<path d="%s" fill="%s" fill-opacity="0.75" stroke="none"/>' % ("".join(layers["border"]), INK))
    body.append('<path d="%s" fill="none" stroke="%s" stroke-width="1.3" stroke-linejoin="round"/>' % (coast, INK))
    return "\n".join(body)


def compass(cx, cy, r, ink=INK, fill="#efe2bd"):
    points = []
    for i in range(16):
        a = math.pi * i / 8 - math.pi / 2
        length = r if i % 4 == 0 else (r * 0.62 if i % 2 == 0 else r * 0.4)
        points.append((cx + length * math.cos(a), cy + length * math.sin(a)))
    body = '<circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="1.2"/>' % (cx, cy, r * 0.72, ink)
    body += '<circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="0.6"/>' % (cx, cy, r * 0.66, ink)
    for i in range(16):
        a = math.pi * i / 8 - math.pi / 2
        tip = points[i]
        w = math.pi / 16
        inner = r * 0.12
        left = (cx + inner * math.cos(a - w * 2), cy + inner * math.sin(a - w * 2))
        right = (cx + inner * math.cos(a + w * 2), cy + inner * math.sin(a + w * 2))
        body += ('<path d="M%g,%g L%g,%g L%g,%g Z" fill="%s" stroke="%s" stroke-width="0.6"/>'
                 % (cx, cy, left[0], left[1], tip[0], tip[1], ink, ink))
        body += ('<path d="M%g,%g L%g,%g L%g,%g Z" fill="%s" stroke="%s" stroke-width="0.6"/>'
                 % (cx, cy, right[0], right[1], tip[0], tip[1], fill, ink))
    body += ('<text x="%g" y="%g" font-family="Liberation Serif" font-size="%g" font-weight="bold" fill="%s" '
             'text-anchor="middle">N</text>' % (cx, cy - r - 4, r * 0.35, ink))
    return body


def wood(w, h, seed, base="#3a2616", dark="#24170d", light="#4d3320"):
    """A desk of dark oak: a ground and the grain's long wavy lines."""
    rnd = Random(seed)
    body = ['<rect width="%d" height="%d" fill="%s"/>' % (w, h, base)]
    for i in range(90):
        y = rnd.uniform(-20, h + 20)
        amp = rnd.uniform(2, 9)
        period = rnd.uniform(180, 420)
        phase = rnd.uniform(0, 6.28)
        d = "M-10,%.1f" % y
        for x in range(0, w + 40, 40):
            d += " L%d,%.1f" % (x, y + amp * math.sin(x / period * 6.28 + phase))
        colour = dark if i % 3 else light
        body.append('<path d="%s" fill="none" stroke="%s" stroke-width="%.1f" stroke-opacity="%.2f"/>'
                    % (d, colour, rnd.uniform(0.6, 2.4), rnd.uniform(0.25, 0.6)))
    return "\n".join(body)


def lamp_light(w, h, cx, cy, name="lamp"):
    return ('<defs><radialGradient id="%s" cx="%g" cy="%g" r="%g" gradientUnits="userSpaceOnUse">'
            '<stop offset="0" stop-color="#000" stop-opacity="0"/><stop offset="0.55" stop-color="#000" stop-opacity="0.05"/>'
            '<stop offset="1" stop-color="#000" stop-opacity="0.62"/></radialGradient></defs>'
            '<rect width="%d" height="%d" fill="url(#%s)"/>' % (name, cx, cy, max(w, h) * 0.78, w, h, name))


def flag_face(nation):
    """The flag's cloth, 26 by 18 from (1,-44)."""
    x0, y0, w, h = 1, -44, 26, 18
    if nation == "England":
        # A nested picture clips the crosses' strokes to the cloth.
        return ('<svg x="1" y="-44" width="26" height="18" viewBox="1 -44 26 18">'
                '<path d="M1,-44 H27 V-26 H1 Z" fill="#1b2f6b"/>'
                '<path d="M1,-44 L27,-26 M27,-44 L1,-26" stroke="#f6f1e4" stroke-width="3.6"/>'
                '<path d="M1,-44 L27,-26 M27,-44 L1,-26" stroke="#c8102e" stroke-width="1.2"/>'
                '<path d="M14,-44 V-26 M1,-35 H27" stroke="#f6f1e4" stroke-width="5.4"/>'
                '<path d="M14,-44 V-26 M1,-35 H27" stroke="#c8102e" stroke-width="3.2"/></svg>')
    if nation == "Turkey":
        return ('<path d="M1,-44 H27 V-26 H1 Z" fill="#c8102e"/>'
                '<circle cx="11.5" cy="-35" r="5.2" fill="#f6f1e4"/><circle cx="13" cy="-35" r="4.2" fill="#c8102e"/>'
                '<path d="M19.5,-35 L15.6,-33.7 L18,-37.1 L18,-32.9 L15.6,-36.3 Z" fill="#f6f1e4"/>')
    kind, *colours = FLAG_BANDS[nation]
    n = len(colours)
    out = []
    for i, c in enumerate(colours):
        if kind == "h":
            out.append('<rect x="%g" y="%g" width="%g" height="%g" fill="%s"/>' % (x0, y0 + h * i / n, w, h / n + 0.05, c))
        else:
            out.append('<rect x="%g" y="%g" width="%g" height="%g" fill="%s"/>' % (x0 + w * i / n, y0, w / n + 0.05, h, c))
    return "".join(out)


def small_flag(x, y, nation, s=1.0):
    """A table standard: a pole and its nation's flag."""
    return ('<g transform="translate(%g,%g) scale(%g)">'
            '<path d="M0,0 V-46" stroke="#2a1a0c" stroke-width="2.4"/><circle cx="0" cy="-47" r="2.6" fill="%s"/>'
            '%s<path d="M1,-44 H27 V-26 H1 Z" fill="none" stroke="%s" stroke-width="0.8"/>'
            '<ellipse cx="0" cy="1" rx="7" ry="2.6" fill="#1c120a"/></g>' % (x, y, s, GOLD, flag_face(nation), INK))


# ---------------------------------------------------------------------------
# The three pictures and the logo

def middle(body):
    """The middle part of 4:3, drawn in its own coordinates."""
    return '<g transform="translate(%d,0)">%s</g>' % (SIDE, "\n".join(body))


def menu_backdrop(data):
    desk = [wood(W, H, 1901)]
    body = []
    # The map sheet: the board's square inside a border of rules, a little
    # shadow under it.
    # The sheet leaves the desk's dark wood along the foot, under the
    # menu's version line.
    x0, y0, size = 212, 34, 600
    margin = 22
    body.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#000" fill-opacity="0.45" transform="translate(9,11)"/>'
                % (x0 - margin, y0 - margin, size + 2 * margin, size + 2 * margin + 0))
    body.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#e9dcb5"/>'
                % (x0 - margin, y0 - margin, size + 2 * margin, size + 2 * margin))
    body.append(board(data, x0, y0, size))
    body.append('<rect x="%d" y="%d" width="%d" height="%d" fill="none" stroke="%s" stroke-width="2.5"/>'
                % (x0, y0, size, size, INK))
    body.append('<rect x="%d" y="%d" width="%d" height="%d" fill="none" stroke="%s" stroke-width="0.8"/>'
                % (x0 - 7, y0 - 7, size + 14, size + 14, INK))
    # Degree marks along the border, as an atlas has.
    for i in range(0, 34):
        t = x0 + i * size / 33.0
        fill = INK if i % 2 == 0 else "#e9dcb5"
        body.append('<rect x="%.1f" y="%d" width="%.1f" height="5" fill="%s"/>' % (t, y0 - 6, size / 33.0, fill))
        body.append('<rect x="%.1f" y="%d" width="%.1f" height="5" fill="%s"/>' % (t, y0 + size + 1, size / 33.0, fill))
        body.append('<rect x="%d" y="%.1f" width="5" height="%.1f" fill="%s"/>' % (x0 - 6, y0 + i * size / 33.0, size / 33.0, fill))
        body.append('<rect x="%d" y="%.1f" width="5" height="%.1f" fill="%s"/>' % (x0 + size + 1, y0 + i * size / 33.0, size / 33.0, fill))
    body.append(compass(x0 + 70, y0 + size - 110, 46))
    # The cartouche in the sheet's corner, right of the menu's buttons.
    cx, cy = x0 + size - 84, y0 + size - 52
    body.append('<rect x="%d" y="%d" width="156" height="74" rx="10" fill="#efe2bd" stroke="%s" stroke-width="1.6"/>'
                % (cx - 78, cy - 37, INK))
    body.append('<rect x="%d" y="%d" width="144" height="62" rx="7" fill="none" stroke="%s" stroke-width="0.7"/>'
                % (cx - 72, cy - 31, INK))
    body.append('<text x="%d" y="%d" font-family="Liberation Serif" font-size="22" font-weight="bold" letter-spacing="3" '
                'fill="%s" text-anchor="middle">EUROPA</text>' % (cx, cy - 4, INK))
    body.append('<path d="M%d,%d H%d" stroke="%s" stroke-width="0.8"/>' % (cx - 40, cy + 6, cx + 40, INK))
    body.append('<text x="%d" y="%d" font-family="Liberation Serif" font-size="15" letter-spacing="2" fill="%s" '
                'text-anchor="middle">MCMI</text>' % (cx, cy + 24, INK))
    # Dividers and a quill on the desk.
    body.append('<g transform="translate(80,600) rotate(-28)"><path d="M0,0 L-6,120 M0,0 L8,118" stroke="#b8b8b0" '
                'stroke-width="3"/><circle cx="0" cy="0" r="6" fill="%s"/></g>' % GOLD)
    body.append('<g transform="translate(930,560) rotate(24)"><path d="M0,0 C16,-40 26,-110 8,-170 C-6,-120 -14,-50 0,0 Z" '
                'fill="#efe6d2" stroke="#9a8f7a" stroke-width="1"/><path d="M0,0 L6,-150" stroke="#9a8f7a" stroke-width="1"/>'
                '<path d="M0,0 L-2,22" stroke="#2b2b2b" stroke-width="3"/></g>')
    return svg(W, H, "\n".join(desk + [middle(body), lamp_light(W, H, W / 2, H * 0.42)]))


def loading_screen():
    room = ['<defs><linearGradient id="wall" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#1e1a24"/>'
            '<stop offset="1" stop-color="#2d2418"/></linearGradient>'
            '<radialGradient id="baize" cx="512" cy="420" r="420" gradientUnits="userSpaceOnUse">'
            '<stop offset="0" stop-color="#3f6b43"/><stop offset="1" stop-color="#24412a"/></radialGradient></defs>',
            '<rect width="%d" height="%d" fill="url(#wall)"/>' % (W, H)]
    room.append(wood(W, H, 1814, base="#2e1f12", dark="#1c130b", light="#3d2a18").replace(
        '<rect width="%d" height="%d" fill="#2e1f12"/>' % (W, H),
        '<rect width="%d" height="%d" fill="#2e1f12" opacity="0.9"/>' % (W, H)))
    body = []
    # The conference table seen from above: an oval of green baize on a
    # rim of gilt and oak, seven chairs and seven places.
    cx, cy, rx, ry = 512, 380, 360, 200
    for i, nation in enumerate(NATIONS):
        a = math.pi * 2 * i / 7 - math.pi / 2
        x, y = cx + (rx + 52) * math.cos(a), cy + (ry + 52) * math.sin(a)
        deg = math.degrees(a) + 90
        body.append('<g transform="translate(%.1f,%.1f) rotate(%.1f)"><rect x="-30" y="-24" width="60" height="48" rx="8" '
                    'fill="#5a2a1c" stroke="#2a140c" stroke-width="2"/><rect x="-26" y="10" width="52" height="16" rx="6" '
                    'fill="#6b3424" stroke="#2a140c" stroke-width="1.5"/><path d="M-22,-16 H22" stroke="%s" stroke-width="2"/></g>'
                    % (x, y, deg, GOLD))
    body.append('<ellipse cx="%d" cy="%d" rx="%d" ry="%d" fill="#000" fill-opacity="0.5" transform="translate(8,12)"/>'
                % (cx, cy, rx + 26, ry + 26))
    body.append('<ellipse cx="%d" cy="%d" rx="%d" ry="%d" fill="#5b3a20" stroke="#2a1a0c" stroke-width="3"/>'
                % (cx, cy, rx + 26, ry + 26))
    body.append('<ellipse cx="%d" cy="%d" rx="%d" ry="%d" fill="none" stroke="%s" stroke-width="3"/>'
                % (cx, cy, rx + 14, ry + 14, GOLD))
    body.append('<ellipse cx="%d" cy="%d" rx="%d" ry="%d" fill="url(#baize)"/>' % (cx, cy, rx, ry))
    # The map of Europe unrolled in the middle, two candlesticks, an
    # inkstand.
    body.append('<g transform="translate(%d,%d) rotate(-4)"><rect x="-120" y="-80" width="240" height="160" fill="#e6d7ad" '
                'stroke="%s" stroke-width="1.5"/><path d="M-110,-40 C-60,-70 -10,-20 30,-50 C70,-80 90,-30 110,-45 M-110,20 '
                'C-70,0 -30,40 10,10 C50,-20 80,30 110,10 M-60,-80 C-50,-30 -70,20 -40,80 M40,-80 C30,-20 60,30 40,80" '
                'fill="none" stroke="#8a7550" stroke-width="1.4"/><ellipse cx="-120" cy="0" rx="8" ry="80" fill="#d8c797" '
                'stroke="%s" stroke-width="1.2"/><ellipse cx="120" cy="0" rx="8" ry="80" fill="#d8c797" stroke="%s" '
                'stroke-width="1.2"/></g>' % (cx, cy, INK, INK, INK))
    for x in (cx - 200, cx + 200):
        body.append('<g transform="translate(%d,%d)"><circle r="24" fill="#000" fill-opacity="0.35" cx="6" cy="8"/>'
                    '<circle r="22" fill="%s" stroke="#6e5520" stroke-width="2"/><circle r="9" fill="#efe6d2"/>'
                    '<circle r="5" fill="#ffd98a"/><circle r="60" fill="#ffcf70" fill-opacity="0.10"/></g>' % (x, cy, GOLD))
    # At each place: a folder of papers, a quill and the power's standard.
    for i, nation in enumerate(NATIONS):
        a = math.pi * 2 * i / 7 - math.pi / 2
        x, y = cx + (rx - 46) * math.cos(a), cy + (ry - 40) * math.sin(a)
        deg = math.degrees(a) + 90
        body.append('<g transform="translate(%.1f,%.1f) rotate(%.1f)"><rect x="-24" y="-16" width="48" height="34" '
                    'fill="#efe6d2" stroke="#8a7d66" stroke-width="1"/><path d="M-18,-8 H18 M-18,-1 H18 M-18,6 H10" '
                    'stroke="#8a7d66" stroke-width="1"/><path d="M14,12 L30,-20" stroke="#f4efe4" stroke-width="3"/></g>'
                    % (x, y, deg))
        fx, fy = cx + (rx - 8) * math.cos(a), cy + (ry - 4) * math.sin(a)
        body.append(small_flag(fx, fy, nation, 0.9))
    lamp = lamp_light(W, H, cx + SIDE, cy, "loadlamp")
    # The year over the room (in numerals, which every language reads),
    # and the frame of the loading bar, which the game fills from x 40 to
    # 984 at y 688 to 708 of the middle part.
    body.append('<text x="512" y="66" font-family="Liberation Serif" font-size="34" letter-spacing="10" fill="%s" '
                'text-anchor="middle">MCMI</text>' % GOLD_LIGHT)
    body.append('<path d="M300,82 H724" stroke="%s" stroke-width="1.5"/>' % GOLD)
    body.append('<rect x="36" y="684" width="952" height="28" fill="#141414"/>')
    body.append('<rect x="38" y="686" width="948" height="24" fill="#c8be a0"/>'.replace("c8be a0", "c8bea0"))
    body.append('<rect x="40" y="688" width="944" height="20" fill="#0a0a0a"/>')
    return svg(W, H, "\n".join(room + [middle(body[:-5]), lamp, middle(body[-5:])]))


def battleship(x, y, s, rnd, flag="#c8102e", lit=True):
    """A battleship of 1901 at anchor, broadside on: a low steel hull with a
    ram bow, two funnels trailing smoke, two masts with fighting tops, and
    a turret of heavy guns fore and aft."""
    body = ['<g transform="translate(%g,%g) scale(%g)">' % (x, y, s)]
    ink = "#1b1410"
    # Smoke first, drifting astern on the evening wind.
    for k, fx in enumerate((-14, 12)):
        for i in range(5):
            body.append('<ellipse cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f" fill="#3a3440" fill-opacity="%.2f"/>'
                        % (fx - 18 - i * 26 - k * 6, -74 - i * 9 + rnd.uniform(-3, 3), 12 + i * 7, 7 + i * 3,
                           max(0.08, 0.42 - i * 0.07)))
    # Masts, tops and yards, and the stays from the mastheads.
    for mx in (-72, 74):
        body.append('<path d="M%g,-12 V-118" stroke="%s" stroke-width="3.2"/>' % (mx, ink))
        body.append('<rect x="%g" y="-84" width="16" height="9" fill="%s"/>' % (mx - 8, ink))
        body.append('<path d="M%g,-102 H%g" stroke="%s" stroke-width="2"/>' % (mx - 14, mx + 14, ink))
    body.append('<path d="M-72,-118 L-132,-14 M74,-118 L138,-14 M-72,-110 L74,-110" stroke="%s" stroke-width="0.8"/>' % ink)
    # The hull, its ram bow to the right, and the superstructure.
    body.append('<path d="M-132,-12 L136,-14 L142,-12 L130,26 L-112,28 C-124,22 -131,8 -132,-12 Z" fill="%s"/>' % ink)
    body.append('<path d="M-46,-14 V-30 H40 V-14 Z M26,-30 V-42 H58 V-30 Z M-62,-14 V-22 H-46 V-14 Z" fill="%s"/>' % ink)
    body.append('<path d="M-128,-4 H134" stroke="#6e5a3a" stroke-width="1.4"/>')
    # The funnels, buff with a dark top.
    for fx in (-20, 6):
        body.append('<rect x="%g" y="-66" width="14" height="36" fill="#5e5040"/><rect x="%g" y="-66" width="14" '
                    'height="6" fill="%s"/>' % (fx, fx, ink))
    # The turrets and their guns.
    for tx, d in ((96, 1), (-96, -1)):
        body.append('<path d="M%g,-14 V-24 Q%g,-30 %g,-30 H%g Q%g,-30 %g,-24 V-14 Z" fill="%s"/>'
                    % (tx - 14, tx - 14, tx - 8, tx + 8, tx + 14, tx + 14, ink))
        body.append('<path d="M%g,-23 H%g M%g,-19 H%g" stroke="%s" stroke-width="2.6"/>'
                    % (tx + d * 12, tx + d * 40, tx + d * 12, tx + d * 40, ink))
    if lit:
        for i in range(16):
            body.append('<circle cx="%g" cy="6" r="2.2" fill="#f1c36b" fill-opacity="%.2f"/>'
                        % (-100 + i * 13, rnd.uniform(0.35, 0.95)))
    # The ensign at the stern.
    body.append('<path d="M-128,-12 V-44" stroke="%s" stroke-width="2"/>'
                '<path d="M-128,-44 L-156,-40 L-156,-26 L-128,-30 Z" fill="%s"/>' % (ink, flag))
    body.append('</g>')
    return "".join(body)


def harbour():
    # Drawn in the coordinates of the middle part: the sky, the sea, the far
    # shore and the quay reach out from x -SIDE to 1024 + SIDE.
    x0, x1 = -SIDE, 1024 + SIDE
    rnd = Random(1815)
    body = ['<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#1a2340"/><stop offset="0.45" stop-color="#5a4a66"/>'
            '<stop offset="0.72" stop-color="#d98f5a"/><stop offset="1" stop-color="#f2c27a"/></linearGradient>'
            '<linearGradient id="sea" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#6b5a5c"/>'
            '<stop offset="1" stop-color="#1c2230"/></linearGradient></defs>']
    horizon = 470
    body.append('<rect x="%d" width="%d" height="%d" fill="url(#sky)"/>' % (x0, W, horizon))
    body.append('<circle cx="770" cy="%d" r="38" fill="#ffd58f" fill-opacity="0.9"/>' % (horizon - 18))
    for i in range(9):
        y = rnd.uniform(60, 300)
        x = rnd.uniform(-100, 900)
        body.append('<ellipse cx="%.0f" cy="%.0f" rx="%.0f" ry="%.0f" fill="#2b2a42" fill-opacity="%.2f"/>'
                    % (x, y, rnd.uniform(90, 220), rnd.uniform(8, 18), rnd.uniform(0.25, 0.5)))
    body.append('<rect x="%d" y="%d" width="%d" height="%d" fill="url(#sea)"/>' % (x0, horizon, W, H - horizon))
    # The far shore: hills and a fortress with its lighthouse.
    body.append('<path d="M%d,%d C%d,440 -60,452 0,%d C120,420 220,440 330,448 C420,455 470,430 560,444 C640,455 700,450 '
                '1024,438 C1090,430 1150,446 %d,450 V%d H%d Z" fill="#3b3040"/>'
                % (x0, horizon - 6, x0 + 60, horizon, x1, horizon, x0))
    body.append('<path d="M860,%d V404 H878 V396 H896 V404 H914 V%d Z" fill="#2b2230"/>' % (horizon, horizon))
    body.append('<path d="M150,%d L156,372 H170 L176,%d Z" fill="#2b2230"/><rect x="154" y="360" width="18" height="14" '
                'fill="#ffe3a0"/><path d="M150,360 L163,346 L176,360 Z" fill="#2b2230"/>' % (horizon, horizon))
    body.append('<path d="M163,367 L%d,318 L%d,416 Z" fill="#ffe3a0" fill-opacity="0.12"/>' % (x0 - 40, x0 - 40))
    # The sun's path on the water and the swell.
    for i in range(60):
        y = horizon + 6 + i * 4.6
        w = 16 + i * 2.2
        x = 770 + rnd.uniform(-18, 18) - w / 2
        body.append('<rect x="%.0f" y="%.0f" width="%.0f" height="1.6" fill="#ffd58f" fill-opacity="%.2f"/>'
                    % (x, y, w, max(0.05, 0.6 - i * 0.009)))
    for i in range(120):
        y = rnd.uniform(horizon + 4, H)
        x = rnd.uniform(x0 - 40, x1)
        body.append('<path d="M%.0f,%.0f q12,-3 24,0" fill="none" stroke="#c9a985" stroke-opacity="%.2f" stroke-width="1.2"/>'
                    % (x, y, rnd.uniform(0.08, 0.3)))
    # Battleships at anchor, far and near.
    body.append(battleship(610, horizon + 6, 0.42, rnd, "#1b2f6b"))
    body.append(battleship(380, horizon + 22, 0.62, rnd, "#141414"))
    body.append(battleship(820, horizon + 50, 0.95, rnd, "#c8102e"))
    # The quay in the foreground: a wall of stone, bollards, a lamp, casks.
    quay = 610 + x0 * 30 / 560
    body.append('<path d="M%d,%.1f L560,640 L560,768 L%d,768 Z" fill="#2a2420"/>' % (x0, quay, x0))
    body.append('<path d="M%d,%.1f L560,640 L560,652 L%d,%.1f Z" fill="#4a3f34"/>' % (x0, quay, x0, quay + 12))
    for i in range(-4, 12):
        x = i * 48
        body.append('<path d="M%g,%g V768" stroke="#1d1815" stroke-width="2"/>' % (x, 622 + x * 0.054))
    for x in (60, 220, 400):
        y = 612 + x * 0.054
        body.append('<rect x="%d" y="%.0f" width="16" height="22" rx="5" fill="#141110"/>' % (x, y - 22))
    body.append('<path d="M500,636 V500" stroke="#141110" stroke-width="5"/><path d="M488,500 H512 L506,478 H494 Z" '
                'fill="#141110"/><rect x="492" y="482" width="16" height="16" fill="#ffd98a"/>'
                '<circle cx="500" cy="490" r="46" fill="#ffd98a" fill-opacity="0.12"/>')
    for x in (110, 140, 125):
        body.append('<ellipse cx="%d" cy="%d" rx="14" ry="18" fill="#3a2a1a" stroke="#141110" stroke-width="2"/>'
                    % (x, 600 if x != 125 else 580))
    # Gulls.
    for i in range(7):
        x, y = rnd.uniform(250, 950), rnd.uniform(120, 330)
        body.append('<path d="M%.0f,%.0f q6,-6 12,0 q6,-6 12,0" fill="none" stroke="#221c28" stroke-width="1.6"/>' % (x, y))
    body.append('<rect x="%d" width="%d" height="%d" fill="#0b0d18" fill-opacity="0.18"/>' % (x0, W, H))
    # Dusk deepening toward the middle, where the credits' lines rise, so
    # that they read over the bright sky at the horizon: a shade that fades
    # smoothly out to both edges, with no column's edges to see.
    body.append('<defs><linearGradient id="band" x1="0" y1="0" x2="1" y2="0">'
                '<stop offset="0" stop-color="#0b0d18" stop-opacity="0"/>'
                '<stop offset="0.2" stop-color="#0b0d18" stop-opacity="0.16"/>'
                '<stop offset="0.35" stop-color="#0b0d18" stop-opacity="0.46"/>'
                '<stop offset="0.5" stop-color="#0b0d18" stop-opacity="0.6"/>'
                '<stop offset="0.65" stop-color="#0b0d18" stop-opacity="0.46"/>'
                '<stop offset="0.8" stop-color="#0b0d18" stop-opacity="0.16"/>'
                '<stop offset="1" stop-color="#0b0d18" stop-opacity="0"/></linearGradient></defs>'
                '<rect x="%d" y="0" width="%d" height="%d" fill="url(#band)"/>' % (x0, W, H))
    return svg(W, H, middle(body))


def logo():
    """The seal of the seven powers (a seven-pointed star of seven colours
    in a gilt ring under a crown) beside the name on a dark plaque."""
    W, H = 512, 128
    body = ['<defs><linearGradient id="plaque" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#2a1d12"/>'
            '<stop offset="1" stop-color="#140d08"/></linearGradient>'
            '<linearGradient id="gilt" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#f6e39a"/>'
            '<stop offset="0.5" stop-color="#d4ad4a"/><stop offset="1" stop-color="#9c7424"/></linearGradient></defs>']
    body.append('<path d="M92,14 H496 Q504,14 504,22 V106 Q504,114 496,114 H92 Z" fill="url(#plaque)" stroke="url(#gilt)" '
                'stroke-width="3"/>')
    body.append('<path d="M100,22 H494 V106 H100" fill="none" stroke="%s" stroke-width="0.8"/>' % GOLD)
    # The seal.
    cx, cy, r = 64, 64, 58
    body.append('<circle cx="%d" cy="%d" r="%d" fill="#1d140c" stroke="url(#gilt)" stroke-width="5"/>' % (cx, cy, r))
    body.append('<circle cx="%d" cy="%d" r="%d" fill="none" stroke="%s" stroke-width="1"/>' % (cx, cy, r - 8, GOLD))
    colours = ["#c8102e", "#1b2f6b", "#6fa8dc", "#5a5a5a", "#1e7a3a", "#b36bb3", "#e2b526"]
    for i, colour in enumerate(colours):
        a = math.pi * 2 * i / 7 - math.pi / 2
        w = math.pi / 7
        tip = (cx + (r - 12) * math.cos(a), cy + (r - 12) * math.sin(a))
        left = (cx + 15 * math.cos(a - w), cy + 15 * math.sin(a - w))
        right = (cx + 15 * math.cos(a + w), cy + 15 * math.sin(a + w))
        body.append('<path d="M%.2f,%.2f L%.2f,%.2f L%.2f,%.2f L%.2f,%.2f Z" fill="%s" stroke="%s" stroke-width="1.2"/>'
                    % (cx, cy, left[0], left[1], tip[0], tip[1], right[0], right[1], colour, GOLD_LIGHT))
    body.append('<circle cx="%d" cy="%d" r="11" fill="url(#gilt)" stroke="#5a4210" stroke-width="1"/>' % (cx, cy))
    body.append('<path d="M%d,%d l-5,-7 l3,1 l2,-4 l2,4 l3,-1 Z" fill="#5a4210"/>' % (cx - 0, cy + 4))
    body.append('<text x="300" y="76" font-family="Liberation Serif" font-size="56" font-weight="bold" letter-spacing="7" '
                'fill="url(#gilt)" stroke="#3a2a10" stroke-width="0.8" text-anchor="middle">PALANDRY</text>')
    body.append('<path d="M152,88 H448" stroke="%s" stroke-width="1"/>' % GOLD)
    body.append('<text x="300" y="104" font-family="Liberation Serif" font-size="14" font-style="italic" letter-spacing="3" '
                'fill="%s" text-anchor="middle">EUROPA · MCMI</text>' % GOLD_LIGHT)
    return svg(W, H, "\n".join(body))


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: backdrops.py DATA PICTURES\n")
        return 2
    data, pictures = sys.argv[1], sys.argv[2]
    os.makedirs(pictures, exist_ok=True)
    render(menu_backdrop(data), os.path.join(pictures, "menubackground.png"))
    render(loading_screen(), os.path.join(pictures, "loadingscreen.png"))
    render(harbour(), os.path.join(pictures, "creditsbackground.png"))
    render(logo(), os.path.join(data, "gfx", "frontend", "logo.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
