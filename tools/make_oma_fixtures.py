#!/usr/bin/python3
"""Writes the job-file fixtures of the trace-data tests (tests/data/tracedata/*.oma).

The shapes are made up here: a rounded rectangle-like outline with a small ripple, the left eye
slightly different from the mirror of the right, so every file looks like a real tracer's job
without coming from one. Run it again after changing it; the files are committed.
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "tracedata")

# Bytes that binary trace data may not carry as they are (they end lines or frame messages).
STUFFED = {6, 10, 13, 17, 19, 21, 26, 27, 28, 29, 30}


def radii(n, eye):
    """Radii in hundredths of a millimetre at n evenly spaced angles, counter-clockwise from nasal."""
    out = []
    for i in range(n):
        t = 2.0 * math.pi * i / n
        if eye == "L":
            t = math.pi - t  # the left eye is the mirror image ...
        c, s = math.cos(t), math.sin(t)
        # A super-ellipse of 26.00 x 19.00 mm half sizes with a ripple ...
        p = 3.0
        r = 1.0 / ((abs(c) / 2600.0) ** p + (abs(s) / 1900.0) ** p) ** (1.0 / p)
        r += 35.0 * math.sin(3 * t)
        if eye == "L":
            r += 12.0 * math.cos(2 * t)  # ... but not exactly
        out.append(int(round(r)))  # round() takes halves to even, as the program does
    return out


def ascii_records(label, values):
    lines = []
    for i in range(0, len(values), 10):
        lines.append("%s=%s" % (label, ";".join(str(v) for v in values[i:i + 10])))
    return lines


def bytediff(values):
    """Format 3: the first radius as 16 bits low byte first, then signed byte differences; 0x80
    introduces a 16-bit absolute radius. Stuffed with ESC and the byte with its top bit flipped."""
    raw = bytearray()
    raw += (values[0] & 0xFFFF).to_bytes(2, "little")
    for prev, cur in zip(values, values[1:]):
        d = cur - prev
        if -127 <= d <= 127:
            raw.append(d & 0xFF)
        else:
            raw.append(0x80)
            raw += (cur & 0xFFFF).to_bytes(2, "little")
    out = bytearray()
    for b in raw:
        if b in STUFFED:
            out += bytes([27, b ^ 0x80])
        else:
            out.append(b)
    return bytes(out)


def job_header(job):
    return [
        "REQ=FIL",
        "JOB=%s" % job,
        "DO=B",
        "VEN=VEN1",
        "MODEL=TRC-5",
        "SN=00412",
        "DEV=FRM",
    ]


def lens_records():
    # A laboratory order's lens records, among them ones this program has no rule for.
    return [
        "SPH=+1.25;-0.50",
        "CYL=-0.75;-1.00",
        "AX=90;180",
        "ADD=2.00;2.00",
        "IPD=31.50;32.00",
        "NPD=29.50;30.00",
        "SEGHT=18.00;18.50",
        "OCHT=22.00;22.00",
        "LIND=1.600;1.600",
        "LNAM=PROG-X;PROG-X",
        "LMATID=12;12",
        "COLR=CLEAR;CLEAR",
        "COAT=HC AR",
        "PRVM=0.50;0.00",
        "PRVA=90;0",
        "BVD=12.00;12.00",
        "PANTO=8",
        "ZTILT=5.00;5.00",
        "FTYP=2",
        "ETYP=1",
        "FRAM=MODEL 7 BLACK",
        "BRGSIZ=18",
        "EYESIZ=52",
        "XYZZY=kept as it is",
        "_ApprovedTrace=",
        "_QUIRK=private;value;with;fields",
    ]


def eye_block(fmt_mode, n, eye, spacing="E", binary=False):
    values = radii(n, eye)
    lines = [("TRCFMT=%s;%d;%s;%s;F" % (fmt_mode, n, spacing, eye)).encode("latin-1")]
    if binary:
        lines.append(b"R=" + bytediff(values))
    else:
        lines += [l.encode("latin-1") for l in ascii_records("R", values)]
    return lines


def write(name, lines):
    data = b"".join(l + b"\r\n" for l in lines)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def enc(lines):
    return [l.encode("latin-1") for l in lines]


def main():
    os.makedirs(OUT, exist_ok=True)

    # Two eyes, 360 ASCII points each, with the frame values a tracer sends.
    write("ascii360.oma",
          enc(job_header("10234")) + eye_block("1", 360, "R") + eye_block("1", 360, "L") +
          enc(["CIRC=143.62;143.80", "HBOX=52.10;52.14", "VBOX=38.20;38.28", "DBL=18.00",
               "FCRV=5.25;5.00", "FED=54.40;54.50"]))

    # Two eyes, 1000 ASCII points each.
    write("ascii1000.oma",
          enc(job_header("10235")) + eye_block("1", 1000, "R") + eye_block("1", 1000, "L") +
          enc(["CIRC=143.62;143.80", "HBOX=52.10;52.14", "VBOX=38.20;38.28", "DBL=17.50"]))

    # The same 400-point shapes, once ASCII and once in the byte-difference binary format.
    write("ascii400.oma",
          enc(job_header("10236")) + eye_block("1", 400, "R") + eye_block("1", 400, "L") +
          enc(["DBL=18.00"]))
    write("binary400.oma",
          enc(job_header("10236")) + eye_block("3", 400, "R", binary=True) +
          eye_block("3", 400, "L", binary=True) + enc(["DBL=18.00"]))

    # A rimless job: drill lines, many lens records and Windows-1252 text in a frame name.
    drill = enc(job_header("10237")) + enc(lens_records()) + [
        "FRAMNOTE=Gestell f\u00fcr \u00e9tui \u2013 90\u00b0".encode("cp1252")] + \
        eye_block("1", 400, "R") + eye_block("1", 400, "L") + enc([
            "DRILL=R;-22.50;3.00;1.40",
            "DRILL=R;21.00;2.50;1.40;23.00;2.50",
            "DRILLE=L;C;22.50;3.00;1.40;;;;0;F;0;0",
            "DRILL=L;-21.00;2.50;1.40;-23.00;2.50",
            "_DRILLREF=C",
            "DBL=18.00",
        ])
    write("rimless400.oma", drill)

    # A merge: a fresh trace, the laboratory's job of the same number, and the merged job as
    # worked out by hand from the merging rules.
    trace = ["TRCFMT=1;12;E;R;F", "R=2500;2510;2520;2530;2540;2550;2560;2550;2540;2530", "R=2520;2510",
             "TRCFMT=1;12;E;L;F", "R=2505;2515;2525;2535;2545;2555;2565;2555;2545;2535", "R=2525;2515",
             "CIRC=157.10;157.40"]
    write("mergejob.oma", enc(["REQ=FIL", "JOB=?", "DO=B", "VEN=VEN1"] + trace +
                              ["DBL=18.00", "SPH=+0.50;+0.25", "FTYP=2", "ETYP=1", "_OrbilexVer=1.0",
                               "CRC=1234"]))
    write("mergesource.oma", enc(["REQ=LDS", "JOB=5521", "DO=R", "SPH=?;-1.00", "CYL=-0.50;-0.75", "FTYP=-1",
                                  "ETYP=3", "DBL=17.50", "LNAM=PROG-X;PROG-X", "ADD=2.00",
                                  "XYZZY=lab private", "DRILL=R;-22.50;3.00;1.40",
                                  "DRILL=L;22.50;3.00;1.40", "CRC=9999"]))
    write("mergejob.expected.oma", enc(["REQ=FIL", "JOB=5521", "DO=B", "VEN=VEN1"] + trace +
                                       ["FTYP=2", "_OrbilexVer=1.0", "SPH=+0.50;-1.00", "CYL=-0.50;-0.75",
                                        "ETYP=3", "DBL=17.50", "LNAM=PROG-X;PROG-X", "ADD=2.00",
                                        "XYZZY=lab private", "DRILL=R;-22.50;3.00;1.40",
                                        "DRILL=L;22.50;3.00;1.40"]))
    # Jobs of the size and shape a practice keeps (the benchmark's inputs): a tracer's header, part of a
    # laboratory order, two ASCII (or binary) eyes and the frame values, about 100 records at 360 points.
    frame = enc(["CIRC=143.62;143.80", "HBOX=52.10;52.14", "VBOX=38.20;38.28", "DBL=18.00", "FCRV=5.25;5.00",
                 "FED=54.40;54.50"])
    for name, mode, n, binary in (("realjob360.oma", "1", 360, False), ("realjob1000.oma", "1", 1000, False),
                                  ("realjob1000bin.oma", "3", 1000, True)):
        write(name, enc(job_header("20%d" % n)) + enc(lens_records()[:13]) +
              eye_block(mode, n, "R", binary=binary) + eye_block(mode, n, "L", binary=binary) + frame)

    # A job that carries a lens-thickness block after its traces: its data records are R records too.
    thickness = [(1200 + 10 * (i % 9)) for i in range(72)]
    write("thickness.oma",
          enc(job_header("10238")) + eye_block("1", 100, "R") + eye_block("1", 100, "L") +
          enc(["HBOX=52.10;52.14", "DBL=18.00", "STHKFMT=1;72;E;B;F"] + ascii_records("R", thickness) +
              ["LIND=1.600;1.600"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
