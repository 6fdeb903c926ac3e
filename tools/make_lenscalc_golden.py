#!/usr/bin/python3
"""Writes the golden set of the lens calculation (tests/data/lenscalc/golden).

Each case is a job file of "key=value" lines: the prescription, the frame and the lens, with the
frame shape given as its radii (360 or 1000 points of a made-up rounded-rectangle outline). The
expected output of each case (<case>.out) is what the calculation gives today; it is written by the
test program itself:

    tools/make_lenscalc_golden.py [--outputs build/tests/test_lenscalc]

Without --outputs only the job files are (re)written. With it, the test program is run with
ORBILEX_GOLDEN_WRITE pointing at the folder and writes every .out file; look at the differences
with git before committing them. The worked cases of the unit tests were checked by hand first; this
set freezes whole calculations so that later changes show every difference.
"""

import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "lenscalc", "golden")


def shape(a, b, n, skew):
    """Radii (hundredths) of a superellipse of width a and depth b, tilted by skew."""
    radii = []
    for i in range(n):
        t = i * 2 * math.pi / n
        c, s = math.cos(t), math.sin(t)
        p = 3.0
        r = 1.0 / ((abs(c) / (a / 2.0)) ** p + (abs(s) / (b / 2.0)) ** p) ** (1.0 / p)
        radii.append(int(round(r * (1.0 + skew * s * c))))
    return radii


BASE = dict(eye=0, sph=-200, cyl=-50, axis=30, add=0, pd=3200, ht=2200, htdir=3, form=1, index=1500,
            a=5200, b=3600, dbl=1800, frametype=0, nomdia=0, effdia=0, hprism=0, hpdir="",
            vprism=0, vpdir="", requestfront=0, requestcent=0, requestedge=0, lensdata=0,
            points=360, skew=0.06)

CASES = {
    "01-sv-minus": dict(),
    "02-sv-plus": dict(sph=400, cyl=-100, axis=90),
    "03-sv-high-minus-high-index": dict(sph=-800, cyl=-200, axis=170, index=1670),
    "04-sv-left": dict(eye=1, sph=-325, axis=150),
    "05-prism-in-up": dict(sph=150, hprism=200, hpdir="IN", vprism=100, vpdir="UP"),
    "06-bifocal": dict(sph=100, add=250, form=2, pd=3100),
    "07-exec": dict(sph=-150, add=200, form=3),
    "08-vari": dict(sph=225, cyl=-75, axis=20, add=200, form=4, index=1600, frametype=1),
    "09-degressive": dict(sph=-100, add=125, form=5),
    "10-uncut-65": dict(nomdia=65, sph=300),
    "11-uncut-effdia": dict(nomdia=70, effdia=60, sph=-400),
    "12-rimless": dict(frametype=3, sph=-250, requestedge=180),
    "13-thick-supra": dict(frametype=4, sph=-150),
    "14-requests": dict(sph=100, requestfront=500, requestcent=300),
    "15-vari-lensdata-right": dict(sph=300, cyl=-75, axis=20, add=200, form=4, index=1600,
                                  frametype=1, pd=3150, lensdata=1, points=1000, a=5400, b=3800),
    "16-vari-lensdata-left": dict(eye=1, sph=300, cyl=-75, axis=160, add=200, form=4, index=1600,
                                 frametype=1, pd=3150, lensdata=1, points=1000, a=5400, b=3800),
    "17-plus-knife": dict(sph=500, add=200, form=4, index=1600, frametype=1, lensdata=2, a=4800,
                          b=3400),
    "18-plano": dict(sph=0, cyl=0),
    "19-height-below-top": dict(htdir=4, ht=1500, sph=-50),
    "20-invalid": dict(frametype=42),
}


def write_jobs():
    os.makedirs(OUT, exist_ok=True)
    for name, change in CASES.items():
        job = dict(BASE)
        job.update(change)
        lines = ["%s=%s" % (k, job[k]) for k in sorted(job)]
        lines.append("radii=" + ";".join(str(r) for r in shape(job["a"], job["b"], job["points"], job["skew"])))
        with open(os.path.join(OUT, name + ".job"), "w", newline="\n") as f:
            f.write("\n".join(lines) + "\n")


def main():
    write_jobs()
    if len(sys.argv) >= 3 and sys.argv[1] == "--outputs":
        env = dict(os.environ, ORBILEX_GOLDEN_WRITE=os.path.abspath(OUT), QT_QPA_PLATFORM="offscreen",
                   ORBILEX_TEST_DATA=os.path.abspath(os.path.join(OUT, "..", "..")))
        subprocess.run([sys.argv[2], "--gtest_filter=CalcGolden.*"], env=env, check=True)


if __name__ == "__main__":
    main()
