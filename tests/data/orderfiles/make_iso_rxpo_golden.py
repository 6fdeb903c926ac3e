#!/usr/bin/env python3
"""Hand-made expected VCA order records and RxPO file for the progressive order of
tests/orderfiles/edi/edifixture.h (order type 11, traced shape, A 50, B 40, DBL 18, metal frame,
PAL1 both eyes: right +1.00 add 2.00 PD 32, left 0.75 add 2.00 PD 31, height 4 Above HCL), with
a vertical prism of 2.00 UP on the right and a horizontal prism of 1.00 IN on the left.
Worked out by hand from the record tables; nothing here runs the program.
Run from this folder: python3 make_iso_rxpo_golden.py
"""

# VCA records. Frame PD P = round(50 + 18) = 68 mm = 6800. PDs 3200 and 3100 are monocular
# (1500 to 4500): m = PD, d = (6800 - 2m) / 2 = 200 and 300; no near PD: NPD = IPD, SGIN = OCIN.
# Height h = 400 Above HCL (direction 1): v = htabovedatum = 400 for every lens form (the "up"
# records rise from the box centre, as OCHT does from the lower box line); box depth 4000:
# rim height = 2000 + 400 = 2400 (24.0). Right prism 2.00 at 90 degrees (UP); left 1.00 IN, which
# for the left eye lies at 180 degrees. Metal frame (code 1): FTYP 2, ETYP 1. Order type 11:
# _RemoteEdge=1. No AR coating: no AR record. No tray and no job number: no JOB and no RXNM.
iso = [
    "LNAM=Progressive 1.6;Progressive 1.6",
    "_LCODE=PAL1;PAL1",
    "LIND=1.600;1.600",
    "LMATTYPE=3;3",
    "LTYP=PR;PR",
    "LMATID=0;0",
    "SPH=+1.00;0.75",
    "CYL=;",
    "AX=;",
    "ADD=2.00;2.00",
    "PRVM=2.00;1.00",
    "PRVA=90;180",
    "IPD=32.0;31.0",
    "NPD=32.0;31.0",
    "FBFCUP=0.00;0.00",
    "FBFCIN=0.00;0.00",
    "FBOCUP=4.00;4.00",
    "FBOCIN=2.00;3.00",
    "FBSGUP=4.00;4.00",
    "FBSGIN=2.00;3.00",
    "FCOCUP=4.00;4.00",
    "FCOCIN=2.00;3.00",
    "FCSGUP=4.00;4.00",
    "FCSGIN=2.00;3.00",
    "FTYP=2",
    "ETYP=1",
    "OCHT=24.0;24.0",
    "SEGHT=24.0;24.0",
    "_RemoteEdge=1",
]
with open("prog.iso", "wb") as f:
    f.write(b"".join(line.encode("cp1252") + b"\r\n" for line in iso))

# RxPO: job J7, frame name "KESTLE Aviator", DVI.CSV maps PAL1 (type L) to material PLAS, style
# PROG, colour CLR. Edge "E" (order type 11 is not 0). Sphere +1.00 (varifocal, not degressive).
# PD 32.00 monocular (Form M); segment height htfromlowerbox(400, '1', 4000) = 2400, to 50: 24.00.
# Frame: no DVI style for the frame, so Style "*Aviator" (KESTLE removed), NK, A, DBL, edge MT
# (metal's short code, no Z mapping), METL; the box of the input shape, a circle of radius 25.00 mm
# with 128 points: A = B = ED = 50.00; circumference 128 x 2 x 25 x sin(pi/128) = 157.06 mm.
# No Service: lens codes neither X nor F, order type not 0. Date: 9 March 2026 as DD/MM/YY.
def eye(letter, sphere, pd, prism):
    return [
        '    <Lens Eye="%s" Status="S">' % letter,
        "      <Style>PROG</Style>",
        "      <Mat>PLAS</Mat>",
        "      <Color>CLR</Color>",
        "    </Lens>",
        '    <Rx Eye="%s">' % letter,
        "      <Sphere>%s</Sphere>" % sphere,
        "      <Add>",
        "        <Power>2.00</Power>",
        '        <SegHeight Form="B">24.00</SegHeight>',
        "      </Add>",
        '      <PD Form="M">%s</PD>' % pd,
    ] + prism + ["    </Rx>"]


rxpo = [
    "<RxPO>",
    '  <Job Status="NEW" Edge="E">',
    "    <Account>",
    "      <Id>A100</Id>",
    "    </Account>",
    "    <RxNum>J7</RxNum>",
    "    <Patient>",
    "      <Name>JOB/7</Name>",
    "    </Patient>",
    "    <Origin>TELL</Origin>",
    '    <Date Format="EU">09/03/26</Date>',
] + eye("R", "+1.00", "32.00", ['      <Prism Direction="U">2.00</Prism>']) \
  + eye("L", "+0.75", "31.00", ['      <Prism Direction="I">1.00</Prism>']) + [
    '    <Frame Status="L">',
    "      <Edge>MT</Edge>",
    "      <Style>*Aviator</Style>",
    "      <Color>NK</Color>",
    "      <EyeSize>50</EyeSize>",
    "      <DBL>18</DBL>",
    "      <Mat>METL</Mat>",
    "      <Bridge>18</Bridge>",
    '      <Box A="50.00" B="50.00" ED="50.00"/>',
    "      <Circ>157.06</Circ>",
    "    </Frame>",
    "  </Job>",
    "</RxPO>",
]
with open("J7_tell.xml", "wb") as f:
    f.write(b"".join(line.encode("utf-8") + b"\r\n" for line in rxpo))
