#!/usr/bin/python3
# Writes the document-file fixtures of docfiles_test.cpp, byte by byte from
# the file layout (little-endian; Big5 fields NUL-padded to their widths).
# Run from this folder; the files are kept in the repository.
import struct

def field(text, width):
    b = text.encode("cp950")
    assert len(b) < width
    return b + b"\0" * (width - len(b))

VERSION = field("Meskora 5.01", 20)
FIELDS = ["03-15-2024", "10:20:30", "VMS-3020", "王小明", "P-001", "蓋板", "mm", "李大同"]
COMPANY = "精密量測股份有限公司"

def header():
    return b"\0" * 4 + field(COMPANY, 80) + b"".join(field(f, 30) for f in FIELDS)

def old_header():
    return b"".join(field(f, 30) for f in FIELDS)

# Document body: type 0x200, its unit header (mm, decimal degrees), then a
# point (type 1: unit header, x, y, z as float32).
BODY = struct.pack("<hhh", 0x200, 1, 1) + struct.pack("<hhhfff", 1, 1, 1, 1.5, -2.0, 3.25)

def step(code, values, head1=0):
    return struct.pack("<hhhhh", code & 0xFFFF if code & 0x8000 == 0 else (code & 0xFFFF) - 0x10000,
                       head1, 4, 10, len(values) + 1) + struct.pack("<i", code) + b"".join(values)

# Program: the input-data step (feature type 5, flag 1, regression count 12),
# a mouse-down step at (1.5, -2.25), and a wait for a point without arguments.
PROGRAM = struct.pack("<i", 3) + \
    step(0x10007, [struct.pack("<i", 5), struct.pack("<i", 1)], head1=12) + \
    step(0x20001, [struct.pack("<f", 1.5), struct.pack("<f", -2.25)]) + \
    step(-1, [])

def write(name, data):
    with open(name, "wb") as f:
        f.write(data)

assert len(header()) == 324 and len(old_header()) == 240
write("doc_v501.mea", VERSION + header() + BODY)
write("doc_old.mea", old_header() + BODY)
write("prog_v501.aut", VERSION + header() + PROGRAM)
write("prog_old.aut", old_header() + PROGRAM)
