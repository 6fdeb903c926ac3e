#!/usr/bin/env python3
"""Hand-made expected XFR files for tests/orderfiles/edi/xfrfile_test.cpp.

Each record is written field by field from the XFR record tables: pad(text, n) is a text field
(left-aligned, blanks, cut to n), num(v, n) a number right-aligned in at least n. The values are
worked out by hand from the test's orders (the comments say how); nothing here runs the program.
Run from this folder: python3 make_xfr_golden.py
"""


def pad(text, n):
    return (text + " " * n)[:n]


def num(v, n):
    return str(v).rjust(n)


TODAY = "090326"  # the test clock: 9 March 2026, 10:11:12
VERSION = "421"   # version text "4521": first character, then the third and fourth


def S(ordno, cusno, ordtype, refer, specins):
    return (pad(ordno, 6) + "S" + TODAY + pad(cusno, 6) + "C" + "QVL" + VERSION + "NL" + ordtype
            + pad(refer[:20], 20) + pad(specins.strip(), 60) + pad(refer[20:40], 20) + "NNN ")


def C_D(ordno, cusno):
    c = (pad(ordno, 6) + "C" + pad("Practice One", 30) + pad("1 High St", 30) + pad("Town", 30)
         + pad("County AB1 2CD", 30) + pad("0111", 20))
    d = pad(ordno, 6) + "D" + pad("Test Lab", 30) + " " * 90 + pad("01234 567890", 20) + pad(cusno, 6)
    return [c, d]


def Q(ordno, letter, longdesc, mat, form, refindex, inputht):
    return pad(ordno, 6) + letter + pad(longdesc, 30) + mat + form + num(refindex, 4) + num(inputht, 6)


def lens(ordno, letter, code, descrip, dia, x, distpd, sph, cyl, axis, p1, d1, p2, d2, add, seght,
         segins, ordvdec, htdir):
    # x: five (code, description) extras after the tidy-up
    return (pad(ordno, 6) + letter + "  1" + pad(code, 5) + pad(descrip, 20) + num(dia, 2)
            + pad(x[0][0], 6) + pad(x[0][1], 29) + pad(x[1][0], 6) + pad(x[1][1], 29)
            + num(distpd, 6) + "E" + num(sph, 6) + num(cyl, 6) + num(axis, 3)
            + num(p1, 6) + d1 + num(p2, 6) + d2 + num(add, 6) + num(seght, 6) + num(segins, 6)
            + num(ordvdec, 6) + num(0, 6) + num(0, 6) + " " + "     " + htdir
            + pad(x[2][0], 6) + pad(x[3][0], 6) + pad(x[4][0], 6))


NOX = [("", "")] * 5


def write(name, lines, tail=b""):
    data = b"".join(line.encode("cp1252") + b"\r\n" for line in lines) + tail
    with open(name, "wb") as f:
        f.write(data)


O = "000042"  # order number 42, left-padded with "0" to six by makeedifile

# 1. Single vision, both eyes, order type 0 (U), no shape: no F and no T..W records.
#    Right SV1 -2.00/-0.50x90, PD 32, height 22 On HCL (direction 0: ordvdec = h = 2200), coating HC
#    in extra 1; material O is written P; lens form Single Vision gives S; index 1500; diameter 65.
write("sv.xfr", [
    S(O, "A100", "U", "JOB/7", ""),
    *C_D(O, "A100"),
    Q(O, "Q", "SV 1.50 HC", "P", "S", 1500, 2200),
    lens(O, "R", "SV1", "SV 1.50 HC", 65, [("HC", "Hard coat")] + NOX[1:], 3200, -200, -50, 90,
         0, " ", 0, " ", 0, 0, 0, 2200, "0"),
    Q(O, "K", "SV 1.50 HC", "P", "S", 1500, 2100),
    lens(O, "L", "SV1", "SV 1.50 HC", 65, [("HC", "Hard coat")] + NOX[1:], 3150, -150, -75, 85,
         0, " ", 0, " ", 0, 0, 0, 2100, "0"),
])

# 2. Progressive, remote edging (order type 11, U) to a traced shape (source 2) of A 50, B 40,
#    DBL 18, metal frame: F record with flag 0 (no CEF), OWNMT, TRACED FRAME, depth 40 mm, frame PD
#    round((50 + 18)) = 68 mm written as 6800. The shape is a circle of radius 25.00 mm: every one
#    of the 128 radii is 2500. Height 4 Above HCL (direction 1): seght = -h = -400 and, for a
#    varifocal, InputHt negated to -400. Material M is written G, lens form Varifocal gives V.
#    Special instructions: the order's text, " BEVEL:T" (trace records), then "|".
#    Y: "ST" + "M" + bevel T; Z: the trace records without LTYPE, 16 bytes, and a line end.
radii = num(2500, 4) * 32
trace = b"JOB=J7\r\nDBL=18\r\n"
write("prog.xfr", [
    S(O, "A100", "U", "JOB/7", "Handle with care BEVEL:T|"),
    *C_D(O, "A100"),
    pad(O, 6) + "F" + num(0, 3) + pad("OWNMT", 12) + pad("TRACED FRAME", 30) + num(50, 2) + num(18, 2)
    + " " + pad("", 20) + num(40, 3) + "U" + "MT" + num(6800, 4) + " " * 6 + " " * 26 + pad("", 20),
    pad(O, 6) + "T" + radii, pad(O, 6) + "U" + radii, pad(O, 6) + "V" + radii, pad(O, 6) + "W" + radii,
    Q(O, "Q", "Progressive 1.6", "G", "V", 1600, -400),
    lens(O, "R", "PAL1", "Progressive 1.6", 70, NOX, 3200, 100, 0, 0, 0, " ", 0, " ", 200, -400, 0, 0, "1"),
    Q(O, "K", "Progressive 1.6", "G", "V", 1600, -400),
    lens(O, "L", "PAL1", "Progressive 1.6", 70, NOX, 3100, 75, 0, 0, 0, " ", 0, " ", 200, -400, 0, 0, "1"),
    pad(O, 6) + "Y" + pad("OMA ", 4) + pad("STMT", 10),
], tail=(pad(O, 6) + "Z" + pad("OMA ", 4) + num(len(trace), 6)).encode("cp1252") + trace + b"\r\n")

# 3. Library frame (order type 21, G; shape source 3), left eye only with prism, integrated coating,
#    tint and polished edges. Frame FR1 "Frame One", eye 52, DBL 18, colour BLK "Black" (colour id B),
#    depth 40 mm, supply S, plastic PL, frame PD 52 + 18 = 70 mm written 7000, case C1 right-aligned
#    in six; flag 1 for order type G. Lens ABC with coating XYZ1 and integrated coatings: ABC1, the
#    coating included (no coating extra). Tint BR in extra 1 (T), polish PO "Polish" at extra 3 (G).
#    Prism 1.00 IN and 1.25 UP: 100 I and 125 U. No material: a blank; index 0.
write("libframe.xfr", [
    S(O, "A100", "G", "LIB-1", ""),
    *C_D(O, "A100"),
    pad(O, 6) + "F" + num(1, 3) + pad("FR1", 12) + pad("Frame One", 30) + num(52, 2) + num(18, 2)
    + "B" + pad("Black", 20) + num(40, 3) + "S" + "PL" + num(7000, 4) + "    C1" + " " * 26 + pad("", 20),
    Q(O, "K", "ABC lens", " ", "S", 0, 0),
    lens(O, "L", "ABC1", "ABC lens", 60, [("BR", "Brown"), ("", ""), ("PO", "Polish"), ("", ""), ("", "")],
         3000, -300, 0, 0, 100, "I", 125, "U", 0, 0, 0, 0, "0"),
])

# 4. The single-vision order of 1. with hostile texts: the reference "JOB" CR LF "7", a character
#    outside the basic plane (U+1F600), a NUL and "X"; the special instructions "Line1" LF "Line2";
#    the right lens description "SV 1.50 HC" followed by U+1F600. No control character reaches the
#    file (each is a blank) and the fixed-width fields are counted in the bytes written: the character
#    the code page lacks is one "?", so every record keeps its length and every later field its place.
write("hostile.xfr", [
    S(O, "A100", "U", "JOB  7? X", "Line1 Line2|"),
    *C_D(O, "A100"),
    Q(O, "Q", "SV 1.50 HC?", "P", "S", 1500, 2200),
    lens(O, "R", "SV1", "SV 1.50 HC?", 65, [("HC", "Hard coat")] + NOX[1:], 3200, -200, -50, 90,
         0, " ", 0, " ", 0, 0, 0, 2200, "0"),
    Q(O, "K", "SV 1.50 HC", "P", "S", 1500, 2100),
    lens(O, "L", "SV1", "SV 1.50 HC", 65, [("HC", "Hard coat")] + NOX[1:], 3150, -150, -75, 85,
         0, " ", 0, " ", 0, 0, 0, 2100, "0"),
])
