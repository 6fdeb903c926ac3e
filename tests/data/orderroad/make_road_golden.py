#!/usr/bin/env python3
"""Hand-made expected order files of tests/orderroad (the four orders of the road).

The XFR (EDI format 1) files are written field by field from the XFR record tables: pad(text, n)
is a text field (left-aligned, blanks, cut to n), num(v, n) a number right-aligned in at least n.
The RxPO files follow the RxPO element rules (elements in the order the builder first touches
them, two blanks of indent per level, CR LF). The order values are those the road's web orders
carry after intake and calculation, as the comments say; nothing here runs the program.

The frame shape is the demonstration's trace (tools/orderdemo/sample/order.txt): 36 equiangular
radii, A 52.00, B 36.00, symmetric about both axes. The T to W records need it resampled to 128
radii and centred on its box; that is worked out below from the shape routines' own definitions
(linear interpolation in angle, rounding half to even; centring resamples to 4n, shifts x and y by
the box centre, rebuilds the radii and resamples back), so the radii are checked, not copied.
Run from this folder: python3 make_road_golden.py
"""
import math

# ---- the shape -----------------------------------------------------------------------------------

TRACE = [2600, 2558, 2449, 2306, 2160, 2032, 1930, 1857, 1814, 1800, 1814, 1857, 1930, 2032, 2160,
         2306, 2449, 2558] * 2


def rnd(x):
    return int(round(x))  # Python rounds halves to even


def convert(entries, n):
    e = sorted(entries)
    out = []
    for i in range(n):
        t = i * 360.0 / n
        j = 0
        while j < len(e) and e[j][0] < t:
            j += 1
        if j == 0 and e[0][0] == t:
            out.append((t, e[0][1]))
            continue
        a1, r1 = e[j - 1] if j > 0 else e[-1]
        a2, r2 = e[j] if j < len(e) else e[0]
        if a1 == a2:
            out.append((t, r1))
            continue
        span, d = a2 - a1, t - a1
        while span < 0:
            span += 360
        while d < 0:
            d += 360
        out.append((t, r1 + rnd((r2 - r1) * d / span)))
    return out


def points(e):
    return [(a, rnd(math.cos(math.radians(a)) * r), rnd(math.sin(math.radians(a)) * r)) for a, r in sorted(e)]


def box(e):
    maxa = mina = maxb = minb = 0
    for _, x, y in points(e):
        maxa, mina, maxb, minb = max(maxa, x), min(mina, x), max(maxb, y), min(minb, y)
    s = sorted(e)
    half = len(s) // 2
    ed = max(s[i][1] + s[i + half][1] for i in range(half))
    return maxa - mina, maxb - minb, ed, (maxa, mina, maxb, minb)


def angle(x, y):
    if x == 0:
        return 90.0 if y > 0 else 270.0
    if y == 0:
        return 0.0 if x > 0 else 180.0
    a = math.degrees(math.atan2(y, x))
    return a + 360 if a < 0 else a


def centre(e):
    n = len(e)
    e4 = convert(e, 4 * n)
    maxa, mina, maxb, minb = box(e4)[3]
    dx, dy = -int((maxa + mina) / 2), -int((maxb + minb) / 2)
    moved = [(x + dx, y + dy) for _, x, y in points(e4)]
    return convert([(angle(x, y), rnd(math.hypot(x, y))) for x, y in moved], n)


def circumference(e):
    s = math.radians(360.0 / len(e))
    r = [v for _, v in sorted(e)]
    return rnd(sum(math.hypot(r[(i + 1) % len(r)] * math.cos(s) - r[i], r[(i + 1) % len(r)] * math.sin(s))
                   for i in range(len(r))))


SHAPE = [(i * 10.0, v) for i, v in enumerate(TRACE)]
A, B, ED, _ = box(SHAPE)
assert (A, B, ED) == (5200, 3600, 5200)
CIRC = circumference(SHAPE)  # 139.12 mm
RADII = [v for _, v in centre(convert(SHAPE, 128))]
assert RADII[0] == 2600 and RADII[32] == 1800 and RADII[64] == 2600 and RADII[96] == 1800


def mm(h):
    return "%d.%02d" % (h // 100, h % 100)


# ---- XFR -----------------------------------------------------------------------------------------

def pad(text, n):
    return (text + " " * n)[:n]


def num(v, n):
    return str(v).rjust(n)


TODAY = "150324"  # the test clock: 15 March 2024
VERSION = "000"  # no version text: "0000", its first character, then the third and fourth


def S(o, ordtype, refer):
    return (pad(o, 6) + "S" + TODAY + pad("AB", 6) + "C" + "QVL" + VERSION + "NL" + ordtype
            + pad(refer[:20], 20) + pad("", 60) + pad(refer[20:40], 20) + "NNN ")


def C_D(o):
    # The practice's name only; address 3 and 4 are joined by a blank.
    c = pad(o, 6) + "C" + pad("Practice One", 30) + pad("", 30) + pad("", 30) + pad(" ", 30) + pad("", 20)
    d = pad(o, 6) + "D" + pad("Test Lab", 30) + " " * 90 + pad("", 20) + pad("AB", 6)
    return [c, d]


def F(o, flag, frame, descrip, eyesize, dbl, colourid, depth_mm, shf, frmtype, framepd):
    return (pad(o, 6) + "F" + num(flag, 3) + pad(frame, 12) + pad(descrip, 30) + num(eyesize, 2) + num(dbl, 2)
            + colourid + pad("", 20) + num(depth_mm, 3) + shf + pad(frmtype, 2) + num(framepd, 4)
            + "".rjust(6) + " " * 26 + pad("", 20))


def TUVW(o):
    return [pad(o, 6) + letter + "".join(num(r, 4)[:4] for r in RADII[32 * k:32 * k + 32])
            for k, letter in enumerate("TUVW")]


def Q(o, letter, desc, form, inputht):
    # Material O is written P; index 1.5 is 1500.
    return pad(o, 6) + letter + pad(desc, 30) + "P" + form + num(1500, 4) + num(inputht, 6)


def lens(o, letter, code, desc, dia, coat, distpd, sph, cyl, axis, p1, d1, add, seght, ordvdec):
    x1 = coat + [("", "")] * 4
    return (pad(o, 6) + letter + "  1" + pad(code, 5) + pad(desc, 20) + num(dia, 2)
            + pad(x1[0][0], 6) + pad(x1[0][1], 29) + pad("", 6) + pad("", 29)
            + num(distpd, 6) + "E" + num(sph, 6) + num(cyl, 6) + num(axis, 3)
            + num(p1, 6) + d1 + num(0, 6) + " " + num(add, 6) + num(seght, 6) + num(0, 6)
            + num(ordvdec, 6) + num(0, 6) + num(0, 6) + " " + "     " + "3"
            + pad("", 6) + pad("", 6) + pad("", 6))


def msu(h, v, allowance):
    m = 0
    for i in range(1, 361):
        k, d = divmod(i % 360, 10)
        r = TRACE[k] + (TRACE[(k + 1) % 36] - TRACE[k]) * d / 10
        x = rnd(math.cos(math.radians(i)) * r) - h
        y = rnd(math.sin(math.radians(i)) * r) - v
        dia = 2 * rnd(math.sqrt(x * x + y * y))
        if 1 <= dia % 100 <= 3:
            dia -= dia % 100
        m = max(m, dia + 2 * allowance)
    return m


def physical(h, v, allowance):
    return rnd((msu(h, v, allowance) + 40) / 100.0)


# SV15 glazes with an allowance of 2.00, PR15 with 1.50.
DIA_SV_32 = physical(300, 400, 200)  # PD 32: in 3.00, up 4.00: 62.86 mm
DIA_SV_315 = physical(350, 400, 200)  # PD 31.5: 63.82 mm
DIA_PR_32 = physical(300 - 200, 400 - 400, 150)  # 57.00 mm
DIA_PR_31 = physical(400 - 200, 400 - 400, 150)  # 59.00 mm
DIA_LIB_31 = physical(400, 200, 200)  # PD 31, height 20: up 2.00: 64.14 mm
assert (DIA_SV_32, DIA_SV_315, DIA_PR_32, DIA_PR_31, DIA_LIB_31) == (63, 64, 57, 59, 65)


def write(name, lines):
    with open(name, "wb") as f:
        f.write(b"".join(line.encode("cp1252") + b"\r\n" for line in lines))


HC = [("HC", "Hard coat")]
AR = [("AR", "Anti-glare")]
SV = "Single vision 1.5"
PR = "Progressive 1.5"

# Every order but the library frame takes the trace as a standard shape (source 1, shape 99) of
# A 52, DBL 18, B 36 on a plastic frame (PL): frame "OWNPL", description "OWNPL Standard99", depth
# 36 mm, frame PD 52 + 18 = 70 mm written 7000, supply U; flag 0 (type U without CEF). Heights are
# fitting heights above the rim (direction 3, seghtdir "3"), so the offset from the centre line is
# h - B/2 (22.00 - 18.00 = 4.00, 20.00 - 18.00 = 2.00): single vision ordvdec = h - B/2, other
# forms seght = -(h - B/2); InputHt = h unchanged (negated only for Above HCL or Below HCL).
#
# Physical diameters: the largest over the 360 degrees of 2 x the distance from the optical centre
# to the outline (radii interpolated linearly between the trace's 10-degree points), 1-3 hundredths
# above a whole millimetre cut to it, plus 2 x the glazing allowance; then (msu + 40) / 100 rounded.
# The centre moves in by framepd / 2 - PD (framepd 70.00) and up by h - B/2; a varifocal's range
# line (fitting 2.00 in, 4.00 up) takes the blank position off both moves. Worked out by msu() below.
OWN = dict(flag=0, frame="OWNPL", descrip="OWNPL Standard99", eyesize=52, dbl=18, colourid=" ",
           depth_mm=36, shf="U", frmtype="PL", framepd=7000)

# 1. Single vision for remote edging: web order type 2 is order type 11 (U). No trace record set
#    in the engine (the web intake keeps the trace as radii), so no Y or Z records and no BEVEL.
#    Physical diameters 63 and 64 (above). Right -2.00/-0.50x90 PD 32, left -1.50/-0.75 x85 PD
#    31.5; height 22 above the rim; coating HC in extra 1.
o = "000011"
write("sv11.xfr", [
    S(o, "U", "SV-1"), *C_D(o), F(o, **OWN), *TUVW(o),
    Q(o, "Q", SV, "S", 2200),
    lens(o, "R", "SV15", SV, DIA_SV_32, HC, 3200, -200, -50, 90, 0, " ", 0, 0, 400),
    Q(o, "K", SV, "S", 2200),
    lens(o, "L", "SV15", SV, DIA_SV_315, HC, 3150, -150, -75, 85, 0, " ", 0, 0, 400),
])

# 2. Progressive with prism, order type 0 (U): varifocal (V), add 2.00, prism 1.00 IN both eyes,
#    seght -400, diameters 57 and 59, coating AR.
o = "000012"
write("prog.xfr", [
    S(o, "U", "PR-1"), *C_D(o), F(o, **OWN), *TUVW(o),
    Q(o, "Q", PR, "V", 2200),
    lens(o, "R", "PR15", PR, DIA_PR_32, AR, 3200, 100, 0, 0, 100, "I", 200, -400, 0),
    Q(o, "K", PR, "V", 2200),
    lens(o, "L", "PR15", PR, DIA_PR_31, AR, 3100, 75, 0, 0, 100, "I", 200, -400, 0),
])

# 3. One eye only: the right eye, -1.00 sphere, no cylinder (axis 0), diameter 63.
o = "000013"
write("oneeye.xfr", [
    S(o, "U", "ONE-1"), *C_D(o), F(o, **OWN), *TUVW(o),
    Q(o, "Q", SV, "S", 2200),
    lens(o, "R", "SV15", SV, DIA_SV_32, HC, 3200, -100, 0, 0, 0, " ", 0, 0, 400),
])

# 4. Library frame FR1 "Aviator Black" (order type 21, G; shape source 3): eye 52, DBL 18 of the
#    frame item, colour BLK (id B, no colour description), depth from B "36.00" in whole
#    millimetres: 36 (the text has decimals; read as a plain whole number it would be 0, a frame
#    without depth), supply S, metal (MT), frame PD 52 + 18 = 70 mm written 7000, flag 1 (type G);
#    no supplier on the frame item. Height 20 above the rim, diameters 65, coating AR.
o = "000014"
write("libframe.xfr", [
    S(o, "G", "LIB-1"), *C_D(o),
    F(o, 1, "FR1", "Aviator Black", 52, 18, "B", 36, "S", "MT", 7000), *TUVW(o),
    Q(o, "Q", SV, "S", 2000),
    lens(o, "R", "SV15", SV, DIA_LIB_31, AR, 3100, -300, 0, 0, 0, " ", 0, 0, 200),
    Q(o, "K", SV, "S", 2000),
    lens(o, "L", "SV15", SV, DIA_LIB_31, AR, 3100, -275, 0, 0, 0, " ", 0, 0, 200),
])

# ---- RxPO ----------------------------------------------------------------------------------------
# No DVI mapping in the product folder: lens Style, Mat and Color are empty elements, and each
# coating adds an empty Coat. The frame has no DVI style: Style "*" (no frame name), colour NK,
# the order's A and DBL texts, edge the frame type's short code, ZYLO (plastic) or METL. The box
# and circumference are the input shape's (no trace record set): A 52.00, B 36.00, ED 52.00.
# PDs are monocular (1500 to 4500, unchanged). Heights above the rim (direction 3) are already the
# height above the lower box line: 2200 or 2000, multiples of 50: 22.00, 20.00 (OC for single vision,
# Add/SegHeight for the progressive, Form B). Job number: the order's job number (AutoJobnum).
# The test database's "NextNum" setting is 10, so the four orders are jobs 11 to 14; the XFR order
# number is the job number, left-padded with "0" to six.


def rxpo(jobnum, edge, ref, eyes, frame, services):
    out = ["<RxPO>", '  <Job Status="NEW" Edge="%s">' % edge, "    <Account>", "      <Id>AB</Id>",
           "    </Account>", "    <RxNum>%s</RxNum>" % jobnum, "    <Patient>", "      <Name>%s</Name>" % ref,
           "    </Patient>", "    <Origin>TELL</Origin>", '    <Date Format="EU">15/03/24</Date>']
    for letter, sphere, cyl, add, pd, oc, prism in eyes:
        out += ['    <Lens Eye="%s" Status="S">' % letter, "      <Style/>", "      <Mat/>", "      <Color/>",
                "      <Coat/>", "    </Lens>", '    <Rx Eye="%s">' % letter, "      <Sphere>%s</Sphere>" % sphere]
        if cyl:
            out.append('      <Cylinder Axis="%s">%s</Cylinder>' % (cyl[1], cyl[0]))
        if add:
            out += ["      <Add>", "        <Power>%s</Power>" % add,
                    '        <SegHeight Form="B">%s</SegHeight>' % oc, "      </Add>"]
        out.append('      <PD Form="M">%s</PD>' % pd)
        if not add:
            out.append('      <OC Form="B">%s</OC>' % oc)
        if prism:
            out.append('      <Prism Direction="%s">%s</Prism>' % (prism[1], prism[0]))
        out.append("    </Rx>")
    edgecode, mat, dbl = frame
    out += ['    <Frame Status="L">', "      <Edge>%s</Edge>" % edgecode, "      <Style>*</Style>",
            "      <Color>NK</Color>", "      <EyeSize>52.00</EyeSize>", "      <DBL>%s</DBL>" % dbl,
            "      <Mat>%s</Mat>" % mat, "      <Bridge>%s</Bridge>" % dbl,
            '      <Box A="%s" B="%s" ED="%s"/>' % (mm(A), mm(B), mm(ED)), "      <Circ>%s</Circ>" % mm(CIRC),
            "    </Frame>"]
    out += ["    <Service>%s</Service>" % s for s in services]
    out += ["  </Job>", "</RxPO>"]
    with open(jobnum + "_tell.xml", "wb") as f:
        f.write(b"".join(line.encode("utf-8") + b"\r\n" for line in out))


PLASTIC = ("PL", "ZYLO", "18.00")
# 1. Order type 11: Edge E, no crib service (order type not 0).
rxpo("11", "E", "SV-1", [("R", "-2.00", ("-0.50", "90"), None, "32.00", "22.00", None),
                        ("L", "-1.50", ("-0.75", "85"), None, "31.50", "22.00", None)], PLASTIC, [])
# 2. Order type 0: Edge U; varifocal sphere unchanged; crib service CR + right physical diameter.
rxpo("12", "U", "PR-1", [("R", "+1.00", None, "2.00", "32.00", "22.00", ("1.00", "I")),
                        ("L", "+0.75", None, "2.00", "31.00", "22.00", ("1.00", "I"))], PLASTIC,
     ["CR%d" % DIA_PR_32])
# 3. The right eye only.
rxpo("13", "U", "ONE-1", [("R", "-1.00", None, None, "32.00", "22.00", None)], PLASTIC, ["CR%d" % DIA_SV_32])
# 4. Library frame, order type 21: Edge E; metal (MT, METL); DBL "18" as the order holds it.
rxpo("14", "E", "LIB-1", [("R", "-3.00", None, None, "31.00", "20.00", None),
                         ("L", "-2.75", None, None, "31.00", "20.00", None)], ("MT", "METL", "18"), [])

# ---- Anglo order lines ---------------------------------------------------------------------------
# One line per eye (right, then left; an empty line for an eye without a lens), no alternative
# names, supplier "SUP", the job number as the line's job number, today in the short date form
# dd/MM/yyyy and "." as the decimal mark. The descriptions hold no "mm": no lens diameter. The
# order has A: "Optimise to shape". Numbers in the two-decimal form. The frame block only for
# shape source 1: frame type, A, B, the shape's ED in whole millimetres (52), DBL, the eye's PD
# and the height above the lower box line (Above RIM: the height itself, 22.00). The comment is empty: the
# frame type and a blank. The web orders carry no customer account: "-" + the reference.


def anglo(jobnum, ref, eyes, frame):
    lines = []
    for eye in ("R", "L"):
        if eye not in eyes:
            lines.append("")
            continue
        desc, coat, sph, cyl, axis, add, prism, pd = eyes[eye]
        block = ["Plastic", "52.00", "36.00", "52", "18.00", pd, "22.00"] if frame else [""] * 7
        lines.append(",".join(["15/03/2024", jobnum, desc, "", coat, "", "Optimise to shape", eye, sph, cyl,
                               axis, add, prism, "1"] + block
                              + [("Plastic" if frame else "Metal") + " ", "-" + ref, "UK", "AB"]))
    with open(name_of[jobnum] + ".anglo", "wb") as f:
        f.write("".join(line + "\n" for line in lines).encode("utf-8"))


name_of = {"11": "sv11", "12": "prog", "13": "oneeye", "14": "libframe"}
anglo("11", "SV-1", {"R": (SV, "Hard coat", "-2.00", "-0.50", "90", "", "", "32"),
                     "L": (SV, "Hard coat", "-1.50", "-0.75", "85", "", "", "31.5")}, True)
anglo("12", "PR-1", {"R": (PR, "Anti-glare", "1.00", "", "", "2.00", "1.00 IN", "32"),
                     "L": (PR, "Anti-glare", "0.75", "", "", "2.00", "1.00 IN", "31")}, True)
anglo("13", "ONE-1", {"R": (SV, "Hard coat", "-1.00", "", "", "", "", "32")}, True)
# The library frame (shape source 3): seven empty frame fields; metal.
anglo("14", "LIB-1", {"R": (SV, "Anti-glare", "-3.00", "", "", "", "", ""),
                      "L": (SV, "Anti-glare", "-2.75", "", "", "", "", "")}, False)

# ---- Conant order line (version 1) ---------------------------------------------------------------
# One line for both eyes, pattern type "Full", the diameter sent. Frame material: plastic "zyl",
# metal "metal". A, B, the effective diameter (none in the order: the shape's ED, 52.00) and DBL in
# whole millimetres (the library frame's shape has no box worked out yet: it is worked out, 52, not
# sent as 0). Lens text and coating code of the right eye (no hard-coat flag, no alternative
# names); no UV: "N"; no tint. Both lens codes: "1"; the right one only: "OD". Diameter: the right
# physical diameter. Numbers in the two-decimal form, axes as entered; no near PDs. The converted
# height (Above RIM: the height, 22.00 or 20.00) goes to the single-vision pair (fields 33, 34) or, with an add,
# to the multifocal pair (35, 36); an eye without a height leaves its field empty. Prisms as
# entered. No comment, no precalibration name.


def conant(jobnum, ref, material, lens, coat, eyes, dia, r, l, add, prisms):
    # r, l: (sph, cyl, axis, add, pd, ht)
    heights = [r[5], l[5]]
    fields = ["AB-" + ref, jobnum, "", material, material, "Full", "52", "36", "52", "18", "", "", lens, coat,
              "N", "", "", eyes, dia, "", r[0], l[0], r[1], l[1], r[2], l[2], r[3], l[3], r[4], l[4], "", ""]
    fields += (heights + ["", ""]) if not add else (["", ""] + heights)
    fields += prisms + ["", "", "N", ""]
    with open(name_of[jobnum] + ".conant", "wb") as f:
        f.write(",".join(fields).encode("utf-8"))


NOPRISM = [""] * 8
conant("11", "SV-1", "zyl", SV, "HC", "1", str(DIA_SV_32), ("-2.00", "-0.50", "90", "", "32.00", "22.00"),
       ("-1.50", "-0.75", "85", "", "31.50", "22.00"), False, NOPRISM)
conant("12", "PR-1", "zyl", PR, "AR", "1", str(DIA_PR_32), ("1.00", "", "", "2.00", "32.00", "22.00"),
       ("0.75", "", "", "2.00", "31.00", "22.00"), True, ["1.00", "1.00", "IN", "IN", "", "", "", ""])
# The eye without a lens has the height "0" the intake gives an eye without height and add: On HCL,
# half of B.
conant("13", "ONE-1", "zyl", SV, "HC", "OD", str(DIA_SV_32), ("-1.00", "", "", "", "32.00", "22.00"),
       ("", "", "", "", "", "18.00"), False, NOPRISM)
conant("14", "LIB-1", "metal", SV, "AR", "1", str(DIA_LIB_31), ("-3.00", "", "", "", "31.00", "20.00"),
       ("-2.75", "", "", "", "31.00", "20.00"), False, NOPRISM)

# ---- Universe order line -------------------------------------------------------------------------
# Today as DDMMYYYY; no customer account; the job number; plastic "PLASTIC", metal "FULL"; no
# frame name; A "-" DBL "/" and the order's effective diameter (none); B. Slash pairs (the right
# value alone when both are equal) of the indices (an eye without a lens has index 0), the physical
# diameters (no effective diameter in the order), the lens codes and coating codes; the
# descriptions once when equal. Each eye: sphere, cylinder, axis and add as entered, prism and
# direction pairs ("/" without prism), no base or decentration, the PD as entered, the height above
# the lower box line (Above RIM: the height itself; the eye without a lens has height "0" On HCL:
# half of B, 18.00), "1" with an index.


def universe(jobnum, ref, material, dbl, index, dias, codes, descs, coats, coatdescs, r, l):
    # r, l: (sph, cyl, axis, add, prism, dirs, pd, indexflag, height)
    fields = ["15032024", "", ref, jobnum, material, "", "", "52.00-%s/" % dbl, "36.00", index, "HR", dias,
              codes, descs, coats, coatdescs]
    for sph, cyl, axis, add, prism, dirs, pd, flag, height in (r, l):
        fields += [sph, cyl, axis, add, prism, dirs, "", "", pd, height, flag]
    fields += ["", ""]
    with open(name_of[jobnum] + ".universe", "wb") as f:
        f.write(",".join(fields).encode("utf-8"))


universe("11", "SV-1", "PLASTIC", "18.00", "1500", "%d/%d" % (DIA_SV_32, DIA_SV_315), "SV15", SV, "HC",
         "Hard coat", ("-2.00", "-0.50", "90", "", "/", "/", "32", "1", "22.00"),
         ("-1.50", "-0.75", "85", "", "/", "/", "31.5", "1", "22.00"))
universe("12", "PR-1", "PLASTIC", "18.00", "1500", "%d/%d" % (DIA_PR_32, DIA_PR_31), "PR15", PR, "AR",
         "Anti-glare", ("+1.00", "", "", "2.00", "1.00/", "IN/", "32", "1", "22.00"),
         ("+0.75", "", "", "2.00", "1.00/", "IN/", "31", "1", "22.00"))
universe("13", "ONE-1", "PLASTIC", "18.00", "1500/0", "%d/0" % DIA_SV_32, "SV15/", SV + "/", "HC/", "Hard coat/",
         ("-1.00", "", "", "", "/", "/", "32", "1", "22.00"), ("", "", "", "", "/", "/", "", "0", "18.00"))
universe("14", "LIB-1", "FULL", "18", "1500", str(DIA_LIB_31), "SV15", SV, "AR", "Anti-glare",
         ("-3.00", "", "", "", "/", "/", "31", "1", "20.00"), ("-2.75", "", "", "", "/", "/", "31", "1", "20.00"))

# ---- Wanxin order line ---------------------------------------------------------------------------
# Today as DDMMYYYY; the reference; the supplier "SUP"; the job number; plastic "PLASTIC", metal
# "METAL"; no effective diameter: no frame sizes. None pairs ("none" for a blank or "0" side) where
# the eyes differ: the indices (the eye without a lens keeps index 0), the lens colours (the lens
# items have no colour and are not polycarbonate; the eye without a lens is "none"), the physical
# diameters, the lens and coating codes. Each eye: sphere, cylinder, axis and add as entered, the
# prism pair only with a prism, no base, decentration, centre or edge, the PD, the height above the
# lower box line (Above RIM: the height itself) when the eye has an index, "1" with an index. No tint: "none"; no UV; no
# free-form answers; " EDGED" for order type 11, else " UNCUT"; the product summary of both eyes.


def summary(code, desc, coat, coatdesc):
    return "%s %s/%s %s/ / " % (code, desc, coat, coatdesc)


def wanxin(jobnum, ref, material, index, colour, dias, codes, coats, r, l, note, product):
    # r, l: (sph, cyl, axis, add, prism, dirs, pd, height, flag)
    fields = ["15032024", ref, "SUP", jobnum, material, "", "", "", "", index, colour, dias, codes, coats]
    for sph, cyl, axis, add, prism, dirs, pd, height, flag in (r, l):
        fields += [sph, cyl, axis, add, prism, dirs, "", "", "", "", pd, height, flag]
    fields += ["none", "", "", "", "", note, product]
    with open(name_of[jobnum] + ".wanxin", "wb") as f:
        f.write(",".join(fields).encode("utf-8"))


SVHC = summary("SV15", SV, "HC", "Hard coat")
wanxin("11", "SV-1", "PLASTIC", "1500", "", "%d/%d" % (DIA_SV_32, DIA_SV_315), "SV15", "HC",
       ("-2.00", "-0.50", "90", "", "", "", "32", "22.00", "1"),
       ("-1.50", "-0.75", "85", "", "", "", "31.5", "22.00", "1"), "EDGED", SVHC + " // " + SVHC)
PRAR = summary("PR15", PR, "AR", "Anti-glare")
wanxin("12", "PR-1", "PLASTIC", "1500", "", "%d/%d" % (DIA_PR_32, DIA_PR_31), "PR15", "AR",
       ("+1.00", "", "", "2.00", "1.00/", "IN/", "32", "22.00", "1"),
       ("+0.75", "", "", "2.00", "1.00/", "IN/", "31", "22.00", "1"), "UNCUT", PRAR + " // " + PRAR)
wanxin("13", "ONE-1", "PLASTIC", "1500/none", "/none", "%d/none" % DIA_SV_32, "SV15/none", "HC/none",
       ("-1.00", "", "", "", "", "", "32", "22.00", "1"), ("", "", "", "", "", "", "", "", "0"), "UNCUT",
       SVHC + " // " + summary("", "", "", ""))
SVAR = summary("SV15", SV, "AR", "Anti-glare")
wanxin("14", "LIB-1", "METAL", "1500", "", str(DIA_LIB_31), "SV15", "AR",
       ("-3.00", "", "", "", "", "", "31", "20.00", "1"),
       ("-2.75", "", "", "", "", "", "31", "20.00", "1"), "UNCUT", SVAR + " // " + SVAR)

# ---- Vue order line ------------------------------------------------------------------------------
# Today as YYYY/MM/DD; the job number; no customer reference (the order as taken in); plastic
# "PLASTIC", metal "FULL". Pairs give one value when the eyes agree or one side is empty (a zero
# number counts as empty), else "right / left": the indices as 1.50, the lens items' colours (none)
# and designs (Spheric, Prog), the coating descriptions, the physical diameters, the heights. The
# shape's box: 52.00, 36.00, ED 52.00 and its DBL 18.00. Each eye as entered, "1" when entered,
# the prism with its direction; no user tint.


def vue(jobnum, material, design, coatdesc, dias, ht, r, l, dbl="18.00"):
    # r, l: (sph, cyl, axis, add, pd, entered, prism)
    fields = ["2024/03/15", jobnum, "", material, "", "1.50", "", design, coatdesc, "", dias,
              "52.00", "36.00", "52.00", dbl, ht]
    for sph, cyl, axis, add, pd, entered, prism in (r, l):
        fields += [sph, cyl, axis, add, pd, entered, prism, ""]
    fields += [""]
    with open(name_of[jobnum] + ".vue", "wb") as f:
        f.write(",".join(fields).encode("utf-8"))


vue("11", "PLASTIC", "Spheric", "Hard coat", "%d / %d" % (DIA_SV_32, DIA_SV_315), "22",
    ("-2.00", "-0.50", "90", "", "32", "1", ""), ("-1.50", "-0.75", "85", "", "31.5", "1", ""))
vue("12", "PLASTIC", "Prog", "Anti-glare", "%d / %d" % (DIA_PR_32, DIA_PR_31), "22",
    ("+1.00", "", "", "2.00", "32", "1", "1.00 IN"), ("+0.75", "", "", "2.00", "31", "1", "1.00 IN"))
vue("13", "PLASTIC", "Spheric", "Hard coat", str(DIA_SV_32), "22",
    ("-1.00", "", "", "", "32", "1", ""), ("", "", "", "", "", "", ""))
vue("14", "FULL", "Spheric", "Anti-glare", str(DIA_LIB_31), "20",
    ("-3.00", "", "", "", "31", "1", ""), ("-2.75", "", "", "", "31", "1", ""))

# ---- General order lines (CSV order export) ------------------------------------------------------
# One line per eye (an empty line for the eye without a lens description), supplier "SUP", no
# alternative names, the export settings all off, the order's shape resampled to 36 radii (it has
# 36 equiangular radii already, so they stay). The reference defaults to the job reference. A shape
# and no calculated centre: no diameter. The shape's ED is worked out when the shape has none yet
# (the library frame's). Coating columns: HC is a hard coat (treatment type 1) in
# the second, AR (type 0) in the third. Sphere, cylinder (minus form) with two decimals, axis whole.
# Plastic and metal frames have no standard edge. A, B, the shape's ED and DBL in whole
# millimetres; PD and near PD as entered; the height as entered with its direction name ("Above
# RIM"). "Y" for a remote-edged order (type 11). "A/C=" and the account; prism thinning wanted:
# "1". Frame codes: plastic 1 1, metal 2 1. No measurement values.

RADIITEXT = ";".join(str(r) for r in TRACE)


def general(jobnum, ref, eyes, frametype, remote, codes):
    lines = []
    for eye in ("R", "L"):
        if eye not in eyes:
            lines.append("")
            continue
        code, desc, hard, coat, sph, cyl, axis, add, prism, pd, ht = eyes[eye]
        coats = ["", coat, ""] if hard else ["", "", coat]
        fields = ["SUP", "SUP", "", ref, jobnum, eye, "O", code, desc, "1", ""] + coats
        fields += ["", "", "", sph, cyl, axis, add, "", ""]
        fields += [prism[0], prism[1], "", "", "", "", "", "", frametype, "52", "36", "52", "18", pd, "",
                   ht + " Above RIM", RADIITEXT, remote, "", "", "", "", "", "", "A/C=AB", "", "1", "", ""]
        fields += codes + [""] * 6
        lines.append(",".join(fields))
    with open(name_of[jobnum] + ".general", "wb") as f:
        f.write("".join(line + "\n" for line in lines).encode("utf-8"))


NP = ("", "")
general("11", "SV-1", {"R": ("SV15", SV, True, "HC", "-2.00", "-0.50", "90", "", NP, "32", "22"),
                       "L": ("SV15", SV, True, "HC", "-1.50", "-0.75", "85", "", NP, "31.5", "22")},
        "Plastic", "Y", ["1", "1"])
general("12", "PR-1", {"R": ("PR15", PR, False, "AR", "1.00", "0.00", "0", "2.00", ("1.00", "IN"), "32", "22"),
                       "L": ("PR15", PR, False, "AR", "0.75", "0.00", "0", "2.00", ("1.00", "IN"), "31", "22")},
        "Plastic", "", ["1", "1"])
general("13", "ONE-1", {"R": ("SV15", SV, True, "HC", "-1.00", "0.00", "0", "", NP, "32", "22")},
        "Plastic", "", ["1", "1"])
general("14", "LIB-1", {"R": ("SV15", SV, False, "AR", "-3.00", "0.00", "0", "", NP, "31", "20"),
                        "L": ("SV15", SV, False, "AR", "-2.75", "0.00", "0", "", NP, "31", "20")},
        "Metal", "", ["2", "1"])

# ---- Conant order line (version 2) ---------------------------------------------------------------
# The reference; the job number; "Plastic" or "Metal" twice (no frame-style setting); no trace
# record set, so not a remote order: the pattern type and "No". A, B, the order's effective
# diameter (none, and version 2 gives it no default: 0) and DBL in whole millimetres. No
# measurement answers. Powers, PDs, heights and prisms as in version 1; no base, centre, edge or
# decentration by prism. No alternative names, so the parsers: "Single vision 1.5" and "Progressive
# 1.5" hold "1.5": CR39; no colour word: "Clear lens"; no design word: "SV". Coating code HC holds
# "HC": "HC"; AR holds none of the words: "UNC". No tint description: tint code "None" and, no colour
# word, "Other"; no UV: "N". Both lens codes: "1", else "0.5".


def conant2(jobnum, ref, material, coat, r, l, add, prisms, both):
    heights = [r[5], l[5]]
    fields = [ref, jobnum, "", material, material, "Full", "No", "52", "36", "0", "18", "", "", "", "", "",
              r[0], l[0], r[1], l[1], r[2], l[2], r[3], l[3], r[4], l[4], "", ""]
    fields += (heights + ["", ""]) if not add else (["", ""] + heights)
    fields += prisms + [""] * 8 + [""] * 6
    fields += ["CR39", "Clear lens", "SV", coat, "None", "Other", "", "", "N", "", "1" if both else "0.5", "N"]
    with open(name_of[jobnum] + ".conant2", "wb") as f:
        f.write(",".join(fields).encode("utf-8"))


conant2("11", "SV-1", "Plastic", "HC", ("-2.00", "-0.50", "90", "", "32.00", "22.00"),
        ("-1.50", "-0.75", "85", "", "31.50", "22.00"), False, NOPRISM, True)
conant2("12", "PR-1", "Plastic", "UNC", ("1.00", "", "", "2.00", "32.00", "22.00"),
        ("0.75", "", "", "2.00", "31.00", "22.00"), True, ["1.00", "1.00", "IN", "IN", "", "", "", ""], True)
conant2("13", "ONE-1", "Plastic", "HC", ("-1.00", "", "", "", "32.00", "22.00"),
        ("", "", "", "", "", "18.00"), False, NOPRISM, False)
conant2("14", "LIB-1", "Metal", "UNC", ("-3.00", "", "", "", "31.00", "20.00"),
        ("-2.75", "", "", "", "31.00", "20.00"), False, NOPRISM, True)
