#!/usr/bin/env python3
"""Hand-made expected wholesale order files for tests/orderfiles/edi/qvledi_test.cpp.

The order: account A100, reference WH-1, order number 42, entered 2603091011 (9 March 2026 10:11),
the test clock 9 March 2026 10:11:12, list separator ",". Wholesale lines (product, patient,
quantity, sphere, cylinder, diameter, eye, description, OPC code):
  1. P1, Smith, 2, -2.00, 0.50, 70, F, Lens SV, OPC111
  2. P2, -, 1, 1.25, -0.25, 65, R, Blank 1.5, OPC222
  3. P3, Jones, 1, -2.00, 0.50, 70, A, Lens A, -
Each file is built field by field from the record tables; nothing here runs the program.
Run from this folder: python3 make_wholesale_golden.py
"""


def write(name, lines):
    with open(name, "wb") as f:
        f.write(b"".join(line.encode("cp1252") + b"\r\n" for line in lines))


def pad(text, n):
    return (text + " " * n)[:n]


# CSE: record 0 (account, "42 WH-1", DD/MM/YY, HH:MM, S), one record 5 per line (diameter whole,
# sphere and cylinder with two decimals and "."; eye A as entered; F without the C/S field), record 9.
write("order.cse", [
    "0,A100,42 WH-1,09/03/26,10:11,S",
    "5,1,Smith,2,OPC111,P1,70,-2.00,0.50,F",
    "5,2,,1,OPC222,P2,65,1.25,-0.25,R,S",
    "5,3,Jones,1,,P3,70,-2.00,0.50,A,S",
    "9,3",
])

# Lucas: the 274-character header ("NNN" at columns 127-129), then per line "10", the index in four
# digits from 0000, the OPC code in 10 and the quantity in five zero-padded. Line 3 has no OPC code,
# so the file is named .checktxt.
header = ("01" + pad("LUCAS_EUR", 15) + pad("Test Lab", 15) + pad("WH-1", 20) + pad("A100", 15)
          + "20260309" + "20260309" + "NORNN")
header = pad(pad(header, 126) + "NNN", 274)
assert len(header) == 274 and header[126:129] == "NNN"
write("order.checktxt", [
    header,
    "10" + "0000" + pad("OPC111", 10) + "00002",
    "10" + "0001" + pad("OPC222", 10) + "00001",
    "10" + "0002" + pad("", 10) + "00001",
])

# OPC: one record per line, each ending in "+"; line 3 without OPC code gives N + product:dia:sph:cyl:eye.
write("order.opc", [
    "FSTDA01+", "CA100+", "D09032026+", "P42+",
    "TSmith+", "NOPC111+", "Q2+",
    "NOPC222+", "Q1+",
    "TJones+", "NP3:70:-2.00:0.50:A+", "Q1+",
    "X4+",
])

# CZV: finished (eye F) and semi-finished groups; the number in the names is the order number 42.
write("F090342.csv", ["OPC111,2"])
write("F090342.body", [
    "A/C Number:A100  A100", "Name:Practice One", "Order id:42", "Reference:WH-1", "Finished lenses",
    "     2  OPC111  Lens SV 70 -2.00 0.50 F   Smith", "Total:2",
])
write("S090342.csv", ["OPC222,1", ",1"])
write("S090342.body", [
    "A/C Number:A100  A100", "Name:Practice One", "Order id:42", "Reference:WH-1", "Semi-finished lenses",
    "     1  OPC222  Blank 1.5 65 1.25 -0.25 R   ", "     1    Lens A 70 -2.00 0.50 A   Jones", "Total:2",
])

# MAX, from wholesale detail lines (category, code, description, detail, reference, quantity, OPC):
#   L, P1, Lens SV, 70 -2.00, -, 2, 111222   and   F, P9, Frame, -, -, 1, -
# Header: order number, account + reference, order number, DD/MM/20YY, account, user name, three
# empty fields, address lines 1, 2 and 4; then quantity, OPC code, description + " " + detail.
write("order.ang", [
    "42,A100 WH-1,42,09/03/2026,A100,Practice One,,,,1 High St,Town,AB1 2CD",
    "2,111222,Lens SV 70 -2.00",
    "1,,Frame ",
])
