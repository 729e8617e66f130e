"""The picture of the example roll: `vok svg` draws it as the copy kept in
docs/ shows it (so the guide's picture is current), and a real renderer
(rsvg-convert, Debian's librsvg2-bin) turns it into pixels in which a hole is
dark and an empty place of the strip is light."""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runner  # noqa: E402
import score_model  # noqa: E402

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SVG = "{http://www.w3.org/2000/svg}"


def png_pixels(data):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA or RGB PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, width = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "an 8-bit RGB or RGBA PNG"
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def brightness(pixels, x, y):
    _, _, channels, rows = pixels
    r, g, b = rows[y][x * channels:x * channels + 3]
    return (r + g + b) // 3


def main():
    parser = runner.arguments(__doc__)
    options = parser.parse_args()
    vok = runner.Program(options.program, options.wine)
    tally = runner.Tally("svg_picture", options.verbose)
    with open(os.path.join(TOP, "examples", "ode_to_joy.vok"), "rb") as f:
        roll = f.read()
    out, err, status, _, _ = runner.run(vok, {"ode_to_joy.vok": roll},
                                        ["svg", "ode_to_joy.vok", "-o", "-"])
    with open(os.path.join(TOP, "docs", "ode_to_joy.svg"), "rb") as f:
        kept = f.read()
    tally.record("docs/ode_to_joy.svg is what vok svg draws now (make it with: vok svg "
                 "examples/ode_to_joy.vok -o docs/ode_to_joy.svg)",
                 [] if status == 0 and out.replace(b"\r\n", b"\n") == kept else
                 [f"status {status}, {err!r:.200}, the picture differs"])
    renderer = shutil.which("rsvg-convert")
    if not runner.require(tally, "the rendering", renderer, "rsvg-convert (Debian: librsvg2-bin)"):
        tally.finish()
    folder = tempfile.mkdtemp(prefix="vok_svg_")
    try:
        path = os.path.join(folder, "roll.svg")
        with open(path, "wb") as f:
            f.write(kept)
        png = subprocess.run([renderer, "-f", "png", path], capture_output=True, check=True).stdout
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    pixels = png_pixels(png)
    picture = ElementTree.fromstring(kept)
    first = next(p for p in picture.iter(SVG + "path") if p.get("data-row"))
    moves = re.findall(r"([Mm])(-?\d+) (-?\d+)h0", first.get("d"))
    x, y = int(moves[0][1]), int(moves[0][2])
    same_row = {x}  # the dots of the first row: those that follow without a move down
    cx = x
    for _, dx, dy in moves[1:]:
        if int(dy) != 0:
            break
        cx += int(dx)
        same_row.add(cx)
    lanes = [r for r in picture.iter(SVG + "rect") if (r.get("class") or "").startswith("lane")]
    centres = [int(float(r.get("x"))) + int(float(r.get("width"))) // 2 for r in lanes]
    ex = next(c for c in centres if c not in same_row)
    problems = []
    if brightness(pixels, x, y) > 80:
        problems.append(f"the hole at {x},{y} is not dark: {brightness(pixels, x, y)}")
    if brightness(pixels, ex, y) < 180:
        problems.append(f"the empty place at {ex},{y} is not light: {brightness(pixels, ex, y)}")
    tally.record(f"rsvg-convert renders a hole dark and an empty place light ({pixels[0]}x"
                 f"{pixels[1]} pixels)", problems)

    # The same picture drawn the plain way, a circle for each hole of the roll
    # as read here, must render the same.
    lines = roll.decode("latin-1").split("\n")
    circles = ""
    for place, row in enumerate(lines[3:lines.index("END")]):
        for k in range(30):
            if (ord(row[k // 6]) - 0x40) & (0x20 >> (k % 6)):
                circles += (f'<circle cx="{48 + 16 * k + 8}" cy="{64 + 12 * place + 6}" '
                            f'r="4.5" fill="#1a1a1a"/>\n')
    plain = re.sub(rb'<path data-row[^>]*/>\n', b"", kept).replace(
        b"</svg>", circles.encode() + b"</svg>")
    folder = tempfile.mkdtemp(prefix="vok_svg_")
    try:
        path = os.path.join(folder, "plain.svg")
        with open(path, "wb") as f:
            f.write(plain)
        reference = png_pixels(subprocess.run([renderer, "-f", "png", path], capture_output=True,
                                              check=True).stdout)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    differing = largest = 0
    for ours, theirs in zip(pixels[3], reference[3]):
        for a, b in zip(ours, theirs):
            if a != b:
                differing += 1
                largest = max(largest, abs(a - b))
    tally.record("the holes render as a circle for each would (every channel within 8 of it)",
                 [] if largest <= 8 and plain != kept else
                 [f"{differing} channel values differ, by up to {largest}"])

    # Pictures that grow with the holes: a full roll takes a few bytes a hole.
    full = b"VOK,1.1\nFull\n@@@@@\n" + b"\x7f\x7f\x7f\x7f\x7f\n" * 2000 + b"END\n"
    out, _, status, _, _ = runner.run(vok, {"full.vok": full}, ["svg", "full.vok", "-o", "-"])
    tally.record("a full roll's picture takes at most 32 bytes a hole",
                 [] if status == 0 and len(out) <= 32 * 30 * 2000 else
                 [f"{len(out) / (30 * 2000):.1f} bytes a hole"])
    tally.finish()


if __name__ == "__main__":
    main()
