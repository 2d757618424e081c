#!/usr/bin/python3
"""Reads the grid drawing that `terrava-cli dxf` writes back with ezdxf, an independent
DXF reader, and checks it against the project as `terrava-cli summary --json` reports it:
layers and colours, the squares' texts, the four labels of a node, the zero lines' points,
the totals table and the Chinese texts. Also checks that a failed export leaves no file.

usage: check_dxf_export.py TERRAVA_CLI
Exits 77 (a skip for CTest) when python3-ezdxf is not installed."""

import decimal
import json
import math
import os
import subprocess
import sys
import tempfile

try:
    import ezdxf
except ImportError:
    print("SKIP: python3-ezdxf is not installed (scripts/install-deps.sh installs it)")
    sys.exit(77)

CLI = sys.argv[1]
ROWS, COLS, SIDE = 4, 5, 20
E0, N0, TURN = 512345.25, 3312345.75, 30.0
NAME = "城南地块土方"
TEXT_HEIGHT = 1.25
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def cli(*words, expect=0):
    result = subprocess.run([CLI, *words], capture_output=True, text=True)
    if result.returncode != expect:
        sys.exit(f"terrava-cli {' '.join(words)} gave {result.returncode}, not {expect}:\n"
                 f"{result.stdout}{result.stderr}")
    return result.stdout


def node_world(i, j):
    """World position of node (i, j): columns run along the turned east, rows down."""
    c, s = math.cos(math.radians(TURN)), math.sin(math.radians(TURN))
    along, down = (j - 1) * SIDE, (i - 1) * SIDE
    return E0 + along * c + down * s, N0 + along * s - down * c


def grid_frame(x, y, i, j):
    """A point relative to node (i, j), in metres right (along the rows) and up."""
    ex, ny = node_world(i, j)
    c, s = math.cos(math.radians(TURN)), math.sin(math.radians(TURN))
    dx, dy = x - ex, y - ny
    return dx * c + dy * s, -dx * s + dy * c


def mm(text):
    """A decimal text to the millimetre, half away from zero on its own digits."""
    return str(decimal.Decimal(text).quantize(decimal.Decimal("0.001"),
                                              rounding=decimal.ROUND_HALF_UP))


def three(value):
    text = f"{abs(value):.3f}"
    return "0.000" if text == "-0.000" else text


folder = tempfile.mkdtemp(prefix="terrava-dxf-")
project = os.path.join(folder, "site.ewcdb")
drawing = os.path.join(folder, "site.dxf")
cli("new", project, "--rows", str(ROWS), "--cols", str(COLS), "--side", str(SIDE),
    "--name", NAME, "--origin", str(E0), str(N0), "--rotation", str(TURN))
# A slope across the design elevation, so zero lines cross the site, with a bump.
with open(os.path.join(folder, "natural.csv"), "w") as f:
    for i in range(ROWS + 1):
        f.write(",".join(f"{100 + 0.35 * i - 0.25 * j + (0.4 if (i, j) == (2, 2) else 0):.2f}"
                         for j in range(COLS + 1)) + "\n")
cli("import", project, "--natural", os.path.join(folder, "natural.csv"))
cli("set", project, "--h0", "100.3", "--mode", "FG1_2", "1", "--mode", "FG3_1", "2",
    "--counted", "FG4_5", "off", "--extra", "FG2_4", "12.5", "3.25",
    "--subdivide", "FG1_4", "2")
cli("dxf", project, drawing, "--text-height", str(TEXT_HEIGHT), "--date", "2026-12-15")
summary = json.loads(cli("summary", project, "--json"))
squares = {(s["Row"], s["Col"]): s for s in summary["Square"]}

doc = ezdxf.readfile(drawing)
msp = doc.modelspace()
check(doc.dxfversion >= "AC1015", f"DXF version {doc.dxfversion} is older than 2000")

# Layers: every one a CAD user expects, each with its own colour.
layers = {layer.dxf.name: layer.dxf.color for layer in doc.layers if layer.dxf.name != "0"}
layers.pop("Defpoints", None)
expected = ["TW-GRID", "TW-SQUARE-NAME", "TW-NODE-LABEL", "TW-ZERO-LINE", "TW-VOLUME",
            "TW-DIAGONAL", "TW-SUBDIVISION", "TW-EXCLUDED", "TW-TOTALS", "TW-TITLE"]
check(sorted(layers) == sorted(expected), f"layers {sorted(layers)}")
check(len(set(layers.values())) == len(layers), f"layers share colours: {layers}")

texts = {}
for e in msp.query("TEXT"):
    texts.setdefault(e.dxf.layer, []).append(e)

# One name a square; cut and fill in each counted square, or in each child of a divided one.
names = sorted(e.dxf.text for e in texts.get("TW-SQUARE-NAME", []))
check(names == sorted(s["Name"] for s in summary["Square"]), f"square names {names}")
volume_texts = [e.dxf.text for e in texts.get("TW-VOLUME", [])]
counted = [s for s in summary["Square"] if s["NeedCalc"]]
expected_volumes = sum(2 * (s["ChildRow"] ** 2 if s["ChildRow"] >= 2 else 1) for s in counted)
check(len(volume_texts) == expected_volumes,
      f"{len(volume_texts)} volume texts, not {expected_volumes}")
fg24 = squares[(2, 4)]
check(f"挖 {three(abs(fg24['ExcavationVolume']) + 12.5)}" in volume_texts,
      "FG2_4's cut with its extra volume is not drawn")
check(len(msp.query('HATCH[layer=="TW-EXCLUDED"]')) == 1, "the excluded square is not hatched")
check(len(msp.query('LINE[layer=="TW-DIAGONAL"]')) == 2, "two prism squares, two diagonals")
check(len(msp.query('LINE[layer=="TW-SUBDIVISION"]')) == 2, "a 2 x 2 division has two lines")

# The node (3, 4): construction height upper left, design elevation upper right, node
# number lower left, natural elevation lower right, at the height asked for.
square = squares[(3, 4)]  # its corner A is the node
labels = {}
for e in texts.get("TW-NODE-LABEL", []):
    x, y = grid_frame(e.dxf.align_point[0], e.dxf.align_point[1], 3, 4)
    if abs(x) < 0.5 * TEXT_HEIGHT and abs(y) < 0.5 * TEXT_HEIGHT:
        labels[("upper" if y > 0 else "lower") + ("left" if x < 0 else "right")] = e
        check(abs(e.dxf.height - TEXT_HEIGHT) < 1e-9, f"label height {e.dxf.height}")
        check(abs(e.dxf.rotation - TURN) < 1e-9, f"label turned {e.dxf.rotation}")
construct = mm(square["ConstructHA"])
check(len(labels) == 4, f"node (3, 4) has labels {sorted(labels)}")
if len(labels) == 4:
    check(labels["upperleft"].dxf.text == ("+" if float(construct) > 0 else "") + construct,
          f"construction height {labels['upperleft'].dxf.text}, not {square['ConstructHA']}")
    check(float(labels["upperright"].dxf.text) == 100.3, "design elevation " +
          labels["upperright"].dxf.text)
    check(labels["lowerleft"].dxf.text == str(2 * (COLS + 1) + 4), "node number " +
          labels["lowerleft"].dxf.text)
    check(labels["lowerright"].dxf.text == mm(square["NaturalHA"]), "natural elevation " +
          labels["lowerright"].dxf.text)

# Zero lines: every vertex is a square's zero point and every zero point a vertex.
zero_points = []
for s in summary["Square"]:
    if not s["NeedCalc"] or not s["CanCalc"] or s["ChildRow"] >= 2:
        continue
    i, j = s["Row"], s["Col"]
    for field, (i0, j0, di, dj) in {"ZeroPointAB": (i, j, 0, 1), "ZeroPointAD": (i, j, 1, 0),
                                    "ZeroPointCB": (i + 1, j + 1, -1, 0),
                                    "ZeroPointCD": (i + 1, j + 1, 0, -1)}.items():
        d = s[field]
        if d is not None and d >= 0:
            zero_points.append(node_world(i0 + di * d / SIDE, j0 + dj * d / SIDE))
vertices = [(x, y) for e in msp.query('LWPOLYLINE[layer=="TW-ZERO-LINE"]')
            for x, y in e.get_points("xy")]
check(zero_points, "the fixture has no zero line")


def near(p, points):
    return any(math.hypot(p[0] - q[0], p[1] - q[1]) < 1e-6 for q in points)


check(all(near(v, zero_points) for v in vertices), "a zero line's vertex is no zero point")
check(all(near(p, vertices) for p in zero_points), "a zero point is on no zero line")
ends = [p for e in msp.query('LWPOLYLINE[layer=="TW-ZERO-LINE"]') if not e.closed
        for p in (e.get_points("xy")[0], e.get_points("xy")[-1])]
check(ends and all(near(p, zero_points) for p in ends), "zero line ends")

# Totals: per row and in all, as the program sums them, to three decimals.
cells = {}
for e in texts.get("TW-TOTALS", []):
    cells.setdefault(round(e.dxf.align_point[1], 6), []).append(e)
table = {}
for row in cells.values():
    row.sort(key=lambda e: e.dxf.align_point[0])
    table[row[0].dxf.text] = [e.dxf.text for e in row[1:]]
for r in range(1, ROWS + 1):
    cut = fill = area = 0.0
    for c in range(1, COLS + 1):
        s = squares[(r, c)]
        if s["NeedCalc"]:
            cut += abs(s["ExcavationVolume"]) + abs(s["ExtraExcavationVolume"])
            fill += abs(s["FillingVolume"]) + abs(s["ExtraFillingVolume"])
            area += s["SideLength"] ** 2
    check(table.get(f"第 {r} 行") == [three(cut), three(fill), three(area)],
          f"row {r}: {table.get(f'第 {r} 行')} against {[three(cut), three(fill), three(area)]}")
p = summary["Project"]
check(table.get("合计") == [three(p["ExcavationVolume"]), three(p["FillingVolume"]),
                           three(p["Area"])], f"totals {table.get('合计')} against {p}")

# The title block in Chinese, read back as the characters written.
title = [e.dxf.text for e in texts.get("TW-TITLE", [])]
for expected_text in ["土方工程方格网计算图", NAME, f"{SIDE} m", "100.300 m", "2026-12-15"]:
    check(expected_text in title, f"title block lacks {expected_text}: {title}")
check(any(t.startswith("方格网法") for t in title), f"no method in {title}")

# A failed export leaves neither the target nor a temporary file; an existing drawing
# stays as it was.
before = open(drawing, "rb").read()
with open(os.path.join(folder, "broken.ewcdb"), "wb") as f:
    f.write(b"not a project")
cli("dxf", os.path.join(folder, "broken.ewcdb"), drawing, expect=1)
check(open(drawing, "rb").read() == before, "a failed export changed the drawing")
missing = os.path.join(folder, "no-such-folder", "x.dxf")
cli("dxf", project, missing, expect=1)
check(not os.path.exists(missing), "a failed export left a file")
check(sorted(os.listdir(folder)) == ["broken.ewcdb", "natural.csv", "site.dxf", "site.ewcdb"],
      f"files left behind: {os.listdir(folder)}")

if failures:
    print("\n".join("FAILED: " + f for f in failures))
    sys.exit(1)
print("the DXF reads back as the project: all checks passed")
