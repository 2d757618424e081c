#!/usr/bin/python3
"""Survey points from a DXF drawing that ezdxf writes here, imported by `terrava-cli points`,
give the nodes the same elevations as the same points imported from a text file; the
layer and block chosen pick which entities count; a damaged drawing is refused with its
file named and the project left as it was.

usage: check_dxf_import.py TERRAVA_CLI
Exits 77 (a skip for CTest) when python3-ezdxf is not installed."""

import json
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
E0, N0 = 512345.25, 3312345.75
LAYER = "高程点"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def cli(*words, expect=0):
    result = subprocess.run([CLI, *words], capture_output=True, text=True)
    if result.returncode != expect:
        sys.exit(f"terrava-cli {' '.join(words)} gave {result.returncode}, not {expect}:\n"
                 f"{result.stdout}{result.stderr}")
    return result.stdout + result.stderr


def ground(e, n):
    """Not a plane, so the triangulation's choices show in the nodes."""
    x, y = e - E0, n - N0
    return 50 + 0.02 * x - 0.03 * y + 0.0004 * x * y


def nodes(project):
    summary = json.loads(cli("summary", project, "--json"))
    values = {}
    for s in summary["Square"]:
        r, c = s["Row"], s["Col"]
        for (i, j), field in zip([(r, c), (r, c + 1), (r + 1, c + 1), (r + 1, c)],
                                 ["NaturalHA", "NaturalHB", "NaturalHC", "NaturalHD"]):
            values[(i, j)] = s[field]
    return values, summary


folder = tempfile.mkdtemp(prefix="terrava-dxf-in-")
path = lambda name: os.path.join(folder, name)

# Points of each kind a survey drawing holds, on the survey layer "高程点"; decoys beside
# them: a point number as text, a block that is not the survey block, a flat polyline
# and points on another layer. The drawing is saved in the Chinese code page.
doc = ezdxf.new("R2000")
msp = doc.modelspace()
survey = doc.blocks.new("GC200")
survey.add_point((0, 0))
survey.add_attdef("H", (0.5, 0))
doc.blocks.new("TREE").add_circle((0, 0), 1)
points = []
for e, n in [(-15, 15), (110, 15), (110, -95), (-15, -95), (45, -40)]:
    msp.add_point((E0 + e, N0 + n, ground(E0 + e, N0 + n)), dxfattribs={"layer": LAYER})
    points.append((E0 + e, N0 + n))
for e, n in [(20, -10), (80, -70)]:
    msp.add_text(f"{ground(E0 + e, N0 + n):.4f}",
                 dxfattribs={"layer": LAYER, "insert": (E0 + e, N0 + n)})
    points.append((E0 + e, N0 + n))
msp.add_mtext(f"{{\\fSimSun|b0;{ground(E0 + 5, N0 - 80):.4f}}}",
              dxfattribs={"layer": LAYER, "insert": (E0 + 5, N0 - 80)})
points.append((E0 + 5, N0 - 80))
for e, n in [(60, -20), (30, -60)]:
    insert = msp.add_blockref("GC200", (E0 + e, N0 + n), dxfattribs={"layer": LAYER})
    insert.add_attrib("H", f"{ground(E0 + e, N0 + n):.4f}", (E0 + e + 0.5, N0 + n))
    points.append((E0 + e, N0 + n))
contour = [(E0 + e, N0 + n) for e, n in [(95, -5), (100, -45), (90, -85)]]
level = 60.0
msp.add_lwpolyline(contour, dxfattribs={"layer": LAYER, "elevation": level})
points += contour
line3d = [(E0 + e, N0 + n) for e, n in [(0, -30), (40, -5)]]
msp.add_polyline3d([(e, n, ground(e, n)) for e, n in line3d], dxfattribs={"layer": LAYER})
points += line3d
msp.add_text("P17", dxfattribs={"layer": LAYER, "insert": (E0 + 1, N0 + 1)})
msp.add_blockref("TREE", (E0 + 50, N0 - 50), dxfattribs={"layer": LAYER})
msp.add_lwpolyline([(E0, N0), (E0 + 100, N0)], dxfattribs={"layer": LAYER})
msp.add_point((E0 + 50, N0 - 50, 999), dxfattribs={"layer": "OTHER"})
# As Chinese CAD writes it: GBK bytes under the header ANSI_936 (ezdxf writes the bytes
# but keeps its header at ANSI_1252, so the header is set here).
doc.saveas(path("survey.dxf"), encoding="cp936")
gbk = open(path("survey.dxf"), "rb").read().replace(b"\n  3\nANSI_1252\n", b"\n  3\nANSI_936\n", 1)
open(path("survey.dxf"), "wb").write(gbk)
# The same drawing in the code page of the West, its Chinese names as \U+ escapes.
doc.saveas(path("escaped.dxf"))
check(b"\xb8\xdf\xb3\xcc" in gbk and b"ANSI_936" in gbk, "the layer is not in GBK")
check(b"\\U+9AD8" in open(path("escaped.dxf"), "rb").read().upper(), "the layer is not escaped")

elevation = {p: ground(*p) for p in points}
for p in contour:
    elevation[p] = level
with open(path("survey.txt"), "w") as f:
    for (e, n) in points:
        f.write(f"{e:.4f} {n:.4f} {elevation[(e, n)]!r}\n")

for name in ("from-dxf", "from-text"):
    cli("new", path(name + ".ewcdb"), "--rows", "4", "--cols", "5", "--side", "20",
        "--origin", str(E0), str(N0))
for drawing in ("escaped.dxf", "survey.dxf"):
    report = cli("points", path("from-dxf.ewcdb"), path(drawing), "--dxf-layer", LAYER,
                 "--dxf-block", "GC200")
    check(f"读入测量点: {len(points)}\n" in report, f"points read from {drawing}:\n{report}")
cli("points", path("from-text.ewcdb"), path("survey.txt"), "--layout", "xyz")
from_dxf, summary = nodes(path("from-dxf.ewcdb"))
from_text, _ = nodes(path("from-text.ewcdb"))
check(len(from_dxf) == 30 and all(v is not None for v in from_dxf.values()),
      f"nodes not all set: {from_dxf}")
for node, value in from_text.items():
    a, b = from_dxf.get(node), value
    check(a is not None and b is not None and abs(float(a) - float(b)) < 1e-6,
          f"node {node}: {a} from DXF, {b} from text")
check(summary["SurveyPoints"]["natural"] == len(points), f"kept {summary['SurveyPoints']}")

# Without the layer the point on OTHER counts too; without the block, the inserts do not.
everything = cli("points", path("from-dxf.ewcdb"), path("survey.dxf"))
check(f"读入测量点: {len(points) + 1 - 2}\n" in everything, f"all layers:\n{everything}")
only_points = cli("points", path("from-dxf.ewcdb"), path("survey.dxf"), "--dxf-layer", LAYER,
                  "--dxf-entities", "points")
check("读入测量点: 5\n" in only_points, f"only points:\n{only_points}")

# Two points at one place with differing elevations are named by their entities.
twice = ezdxf.new("R2000")
for e, n, z in [(0, 0, 5), (100, 0, 5), (0, -100, 5), (0, 0, 7)]:
    twice.modelspace().add_point((E0 + e, N0 + n, z))
twice.saveas(path("twice.dxf"))
report = cli("points", path("from-dxf.ewcdb"), path("twice.dxf"))
check("重复点: 1\n" in report and "第 4 个图元的点与第 1 个图元的点位置相同而高程不同" in report,
      f"duplicates:\n{report}")

# Damaged or empty drawings: refused, naming the file, and the project is left as it was.
text = open(path("escaped.dxf")).read()
lines = text.split("\n")
where = lines.index("AcDbPoint")  # the point's coordinates follow: 10, x, 20, y
spoiled = lines[:where + 2] + ["12x.5"] + lines[where + 3:]
cases = {
    "cut.dxf": text[: len(text) // 2],
    "spoiled.dxf": "\n".join(spoiled),
    "binary.dxf": "AutoCAD Binary DXF\r\n\x1a\x00",
    "empty-layer.dxf": text,
}
before = open(path("from-text.ewcdb"), "rb").read()
for name, content in cases.items():
    with open(path(name), "w", newline="") as f:
        f.write(content)
    options = ["--dxf-layer", "NOTHING"] if name == "empty-layer.dxf" else []
    message = cli("points", path("from-text.ewcdb"), path(name), *options, expect=1)
    check(path(name) in message, f"{name}: the message names no file: {message}")
    check(open(path("from-text.ewcdb"), "rb").read() == before, f"{name} changed the project")
check("第 " + str(where + 3) + " 行" in cli("points", path("from-text.ewcdb"),
                                            path("spoiled.dxf"), expect=1),
      "the spoiled coordinate's line is not named")

if failures:
    print("\n".join("FAILED: " + f for f in failures))
    sys.exit(1)
print("survey points from DXF: all checks passed")
