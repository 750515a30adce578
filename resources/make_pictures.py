#!/usr/bin/env python3
"""Draws the toolbar's pictures and the program icon as 256-colour icons.

Writes, into resources/pictures/:
  CutButton.ico   32x32  cutter blade holder (the cut-output button)
  HelpButton.ico  24x24  blue question mark (the help button)
  Program.ico     16/32/48/64/128  green puzzle piece (the program icon)
The busy banner needs a CJK font and is drawn by make_pictures.sh.
Standard library only; run it again after changing a drawing.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "pictures")
SUPER = 4  # supersampling per axis


def render(size, shape):
    """shape(u, v) -> (r, g, b, a) or None, u and v in 0..1 from the top left."""
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUPER):
                for sx in range(SUPER):
                    u = (x + (sx + 0.5) / SUPER) / size
                    v = (y + (sy + 0.5) / SUPER) / size
                    c = shape(u, v)
                    if c is not None:
                        for i in range(3):
                            acc[i] += c[i]
                        acc[3] += 1
            n = SUPER * SUPER
            coverage = acc[3] / n
            if coverage < 0.45:
                row.append(None)
            else:
                # Edges are blended towards white, the toolbar's background.
                rgb = [acc[i] / acc[3] for i in range(3)]
                rgb = [int(round(c * coverage + 255 * (1 - coverage))) for c in rgb]
                row.append(tuple(rgb))
        pixels.append(row)
    return pixels


def palette_of(images):
    """Index 0 is black: the colour bits of a transparent pixel must be 0,
    or the screen shows through XOR-ed with them."""
    colours = sorted({p for img in images for row in img for p in row if p is not None})
    step = 1
    while len(colours) > 254:
        step += 1
        colours = sorted({tuple(min(255, (c // step) * step) for c in p) for p in colours})
    return [(0, 0, 0)] + [c for c in colours if c != (0, 0, 0)], step


def ico_image(pixels, palette, step):
    size = len(pixels)
    index = {c: i for i, c in reversed(list(enumerate(palette)))}
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    pal = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in palette)
    pal += b"\0\0\0\0" * (256 - len(palette))
    xor_stride = (size + 3) & ~3
    and_stride = ((size + 31) // 32) * 4
    xor = b""
    mask = b""
    for row in reversed(pixels):
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x, p in enumerate(row):
            if p is None:
                bits[x // 8] |= 0x80 >> (x % 8)
            else:
                q = tuple(min(255, (c // step) * step) for c in p)
                line[x] = index[q]
        xor += bytes(line)
        mask += bytes(bits)
    return header + pal + xor + mask


def write_ico(path, images):
    palette, step = palette_of(images)
    blobs = [ico_image(img, palette, step) for img in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for img, blob in zip(images, blobs):
        size = len(img)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 8, len(blob), offset)
        offset += len(blob)
    with open(path, "wb") as f:
        f.write(out + b"".join(blobs))


def inside_round_rect(u, v, x0, y0, x1, y1, r):
    if not (x0 <= u <= x1 and y0 <= v <= y1):
        return False
    cx = min(max(u, x0 + r), x1 - r)
    cy = min(max(v, y0 + r), y1 - r)
    return (u - cx) ** 2 + (v - cy) ** 2 <= r * r


def blade_holder(u, v):
    # A vertical holder: knurled cap, steel body, brass collar, cone and blade.
    shade = 0.75 + 0.25 * math.cos((u - 0.42) * 6.0)
    if 0.30 <= u <= 0.70 and 0.04 <= v <= 0.22:
        dark = int(u * 40) % 2 == 0
        g = 70 if dark else 110
        return (g * shade, g * shade, (g + 20) * shade)
    if 0.34 <= u <= 0.66 and 0.22 <= v <= 0.58:
        g = 200 * shade
        return (g, g, min(255, g + 25))
    if 0.28 <= u <= 0.72 and 0.58 <= v <= 0.68:
        return (210 * shade, 160 * shade, 40 * shade)
    if 0.68 <= v <= 0.86 and abs(u - 0.5) <= 0.2 * (0.86 - v) / 0.18 + 0.03:
        g = 150 * shade
        return (g, g, g + 10)
    if 0.86 <= v <= 0.97 and 0.47 <= u <= 0.53 + (0.97 - v) * 0.4:
        return (40, 90, 200)
    return None


def question_mark(u, v):
    blue = (20, 80, 215)
    cx, cy, r, w = 0.5, 0.33, 0.24, 0.085
    d = math.hypot(u - cx, v - cy)
    angle = math.degrees(math.atan2(v - cy, u - cx))
    # The hook: an arc from the left, over the top, round to the lower right.
    if abs(d - r) <= w and not (90 <= angle <= 170):
        if v > cy and u < cx:
            return None
        return blue
    if 0.5 - w <= u <= 0.5 + w and 0.5 <= v <= 0.70:
        return blue
    if math.hypot(u - 0.5, v - 0.86) <= 0.095:
        return blue
    return None


def puzzle_piece(u, v):
    green, dark = (40, 170, 60), (20, 100, 35)
    body = 0.18 <= u <= 0.80 and 0.20 <= v <= 0.82
    knob_top = math.hypot(u - 0.49, v - 0.14) <= 0.11
    knob_right = math.hypot(u - 0.86, v - 0.51) <= 0.11
    notch_left = math.hypot(u - 0.18, v - 0.51) <= 0.10
    notch_bottom = math.hypot(u - 0.49, v - 0.82) <= 0.10
    if not ((body or knob_top or knob_right) and not notch_left and not notch_bottom):
        return None
    # A darker rim: near to any outside point.
    e = 0.04
    for du, dv in ((e, 0), (-e, 0), (0, e), (0, -e)):
        if puzzle_piece_plain(u + du, v + dv) is None:
            return dark
    light = 1.0 + 0.25 * (0.5 - v)
    return tuple(min(255, c * light) for c in green)


def puzzle_piece_plain(u, v):
    body = 0.18 <= u <= 0.80 and 0.20 <= v <= 0.82
    knob_top = math.hypot(u - 0.49, v - 0.14) <= 0.11
    knob_right = math.hypot(u - 0.86, v - 0.51) <= 0.11
    notch_left = math.hypot(u - 0.18, v - 0.51) <= 0.10
    notch_bottom = math.hypot(u - 0.49, v - 0.82) <= 0.10
    return True if (body or knob_top or knob_right) and not notch_left and not notch_bottom else None


def main():
    os.makedirs(OUT, exist_ok=True)
    write_ico(os.path.join(OUT, "CutButton.ico"), [render(32, blade_holder)])
    write_ico(os.path.join(OUT, "HelpButton.ico"), [render(24, question_mark)])
    write_ico(os.path.join(OUT, "Program.ico"), [render(s, puzzle_piece) for s in (16, 32, 48, 64, 128)])


if __name__ == "__main__":
    main()
