#!/usr/bin/env python3
"""Writes platform/host/fixed_font.cpp: the 6 x 13 fixed font (regular and bold) that the host's
boxes draw with when no font at all is installed.

The glyphs come from the X misc-fixed fonts "6x13" and "6x13B" (the ISO 10646 encoded files of
Debian's xfonts-base), which are in the public domain. Each Windows-1252 byte is looked up by its
Unicode character.

    python3 scripts/make_fixed_font.py > platform/host/fixed_font.cpp
"""
import gzip
import struct
import sys

FONT_DIR = "/usr/share/fonts/X11/misc/"
PROPERTIES, ACCELERATORS, METRICS, BITMAPS, ENCODINGS = 1 << 0, 1 << 1, 1 << 2, 1 << 3, 1 << 5
COMPRESSED_METRICS = 0x100

# Windows-1252's bytes 0x80..0x9F; the five it leaves free stand for themselves.
HIGH = [0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178]


def unicode_of(byte):
    return HIGH[byte - 0x80] if 0x80 <= byte < 0xA0 else byte


class Table:
    def __init__(self, data, offset):
        self.data = data
        self.format = struct.unpack_from("<I", data, offset)[0]
        self.at = offset + 4
        self.order = ">" if self.format & 4 else "<"

    def read(self, kind):
        value = struct.unpack_from(self.order + kind, self.data, self.at)[0]
        self.at += struct.calcsize(kind)
        return value


def load(name):
    data = gzip.open(FONT_DIR + name + ".pcf.gz").read()
    assert data[:4] == b"\x01fcp", name
    count = struct.unpack_from("<I", data, 4)[0]
    tables = {}
    for i in range(count):
        kind, _format, _size, offset = struct.unpack_from("<IIII", data, 8 + 16 * i)
        tables[kind] = offset

    t = Table(data, tables[METRICS])
    metrics = []
    if t.format & COMPRESSED_METRICS:
        for _ in range(t.read("H")):
            left, right, width, ascent, descent = (t.read("B") - 0x80 for _ in range(5))
            metrics.append((left, right, width, ascent, descent))
    else:
        for _ in range(t.read("I")):
            left, right, width, ascent, descent, _attributes = (t.read("h") for _ in range(6))
            metrics.append((left, right, width, ascent, descent))

    t = Table(data, tables[BITMAPS])
    glyphs = t.read("I")
    offsets = [t.read("I") for _ in range(glyphs)]
    sizes = [t.read("I") for _ in range(4)]
    bitmaps = t.at
    pad = 1 << (t.format & 3)
    msb_bits = bool(t.format & 8)
    assert (t.format >> 4) & 3 == 0, "scan units other than bytes are not read here"
    del sizes

    t = Table(data, tables[ENCODINGS])
    first2, last2, first1, last1, _default = (t.read("H") for _ in range(5))
    index = {}
    for byte1 in range(first1, last1 + 1):
        for byte2 in range(first2, last2 + 1):
            g = t.read("H")
            if g != 0xFFFF:
                index[(byte1 << 8) | byte2] = g

    t = Table(data, tables[PROPERTIES])
    props = []
    for _ in range(t.read("I")):
        props.append((t.read("I"), t.read("B"), t.read("i")))
    if len(props) & 3:
        t.at += 4 - (len(props) & 3)
    t.read("I")  # the strings' size
    base = t.at

    def string(offset):
        return data[base + offset:data.index(b"\0", base + offset)].decode("latin-1")

    copyright = [string(v) for n, is_string, v in props if is_string and string(n) == "COPYRIGHT"]
    assert copyright == ["Public domain font.  Share and enjoy."], (name, copyright)

    # The accelerators: seven flags, a pad, then the font's ascent and descent.
    t = Table(data, tables[ACCELERATORS])
    t.at += 8
    ascent, descent = t.read("i"), t.read("i")

    def rows(code):
        """The glyph as 13 rows, bit 0x80 the cell's leftmost pixel; empty when the font lacks it."""
        cell = [0] * (ascent + descent)
        g = index.get(code)
        if g is None:
            return cell
        left, right, _width, top, bottom = metrics[g]
        stride = (((right - left) + 7) // 8 + pad - 1) // pad * pad
        for r in range(top + bottom):
            y = ascent - top + r
            if not 0 <= y < len(cell):
                continue
            for c in range(right - left):
                byte = data[bitmaps + offsets[g] + r * stride + c // 8]
                bit = (byte >> (7 - c % 8)) & 1 if msb_bits else (byte >> (c % 8)) & 1
                x = left + c
                if bit and 0 <= x < 8:
                    cell[y] |= 0x80 >> x
        return cell

    return ascent, descent, [rows(unicode_of(b)) for b in range(256)]


def emit(out, variable, name):
    ascent, descent, glyphs = load(name)
    assert ascent + descent == 13
    out.write("const FixedFont %s = {6, 13, %d, {\n" % (variable, ascent))
    for byte, cell in enumerate(glyphs):
        out.write("  {%s},  // 0x%02X\n" % (", ".join("0x%02X" % v for v in cell), byte))
    out.write("}};\n")


def main():
    out = sys.stdout
    out.write("// The 6 x 13 fixed font of the host's boxes, for machines with no font installed: generated by\n"
              "// scripts/make_fixed_font.py from the X misc-fixed fonts 6x13 and 6x13B (\"Public domain font.\n"
              "// Share and enjoy.\"), one glyph per Windows-1252 byte, each row's leftmost pixel in bit 0x80.\n"
              "// clang-format off\n"
              "#include \"platform/host/fixed_font.h\"\n\nnamespace host {\n\n")
    emit(out, "kFixedFont", "6x13")
    out.write("\n")
    emit(out, "kFixedFontBold", "6x13B")
    out.write("\n}  // namespace host\n")


main()
