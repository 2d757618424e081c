#!/usr/bin/env python3
"""Expected results of the sample site, computed independently of the C++ code.

Reads commands.txt (and the CSV files it imports), replays every command on a small
model of the project written from the rules of the square-grid method, and prints the
state at each `summary` line. With --json it also writes expected.json.

Volumes are computed in exact rational arithmetic (fractions.Fraction) on the exact
decimal construction heights; the printed doubles are the nearest doubles to the exact
values. The same formulas are run a second time in plain floats as a cross-check, and
before anything else they are checked against a table of cases worked by hand.

Standard library only. Usage:
    python3 compute_expected.py            # print the expected values
    python3 compute_expected.py --json     # also (re)write expected.json
"""

import csv
import json
import shlex
import sys
from decimal import Decimal
from fractions import Fraction
from pathlib import Path

HERE = Path(__file__).resolve().parent
# Doubles are the nearest to exact values; code that rounds at each step lands within this.
TOLERANCE = {"relative": 1e-9, "absolute": 1e-9}
CORNERS = "ABCD"

# --------------------------------------------------------------------------------------
# Volume formulas of one square. Every function works on Fraction or on float alike;
# `a` is the side length, heights are design minus natural (negative = cut).
# --------------------------------------------------------------------------------------


def zero_distance(h1, h2, a):
    """Distance of the zero point from the corner with the lower height."""
    if h1 < h2:
        return a * abs(h1) / (abs(h1) + abs(h2))
    return a * abs(h2) / (abs(h1) + abs(h2))


def edge_zero_point(h1, h2, a):
    """Zero point on the edge from corner 1 to corner 2, measured from corner 1; -1 none."""
    if h1 * h2 > 0 or (h1 == 0 and h2 == 0):
        return -1
    if (h1 < 0 and h2 >= 0) or (h1 <= 0 and h2 > 0):
        return zero_distance(h1, h2, a)
    return a - zero_distance(h1, h2, a)


def drop_corner_duplicates(zp, a):
    """A zero point on a corner shows up on both edges there; keep only one of them."""
    if zp["AB"] == 0 and zp["AD"] == 0:
        zp["AB"] = -1
    if zp["CB"] == 0 and zp["CD"] == 0:
        zp["CD"] = -1
    if zp["AB"] == a and zp["CB"] == a:
        zp["CB"] = -1
    if zp["AD"] == a and zp["CD"] == a:
        zp["AD"] = -1


def rotate_four(A, B, C, D):
    """Turn the corners until the negative heights come first (A, then B ...)."""
    while (A >= 0 and B < 0) or (B >= 0 and C < 0) or (C >= 0 and D < 0):
        A, B, C, D = D, A, B, C
    return A, B, C, D


def rotate_three(h1, h2, h3):
    while (h1 >= 0 and h2 < 0) or (h2 >= 0 and h3 < 0):
        h1, h2, h3 = h3, h1, h2
    return h1, h2, h3


def classify_corners(A, B, C, D):
    """Case 0 all fill, 1 one cut corner A, 2 cut A-B / fill C-D, 3 one fill corner D, 4 all cut."""
    if A >= 0:
        return 0
    rest = (B, C, D)
    if not any(h > 0 for h in rest):
        return 4
    if all(h != 0 for h in rest):
        if B > 0:
            return 1
        if C > 0:
            return 2
        return 3
    if B > 0 and C > 0 and D == 0:
        return 1
    return 2


def four_corner_volumes(A, B, C, D, a):
    """(cut, fill) by the four-corner prism formulas, or None when they do not apply."""
    A, B, C, D = rotate_four(A, B, C, D)
    if A < 0 and C == 0 and ((B == 0 and D > 0) or (B > 0 and D == 0)):
        return None
    case = classify_corners(A, B, C, D)
    if case == 0:
        return 0, a * a * (A + B + C + D) / 4
    if case == 4:
        return a * a * (A + B + C + D) / 4, 0
    if case == 1:
        b = zero_distance(A, B, a)
        c = zero_distance(A, D, a)
        return b * c * A / 6, (a * a - b * c / 2) * (B + C + D) / 5
    if case == 2:
        b = zero_distance(A, D, a)
        c = zero_distance(B, C, a)
        return (b + c) * a * (A + B) / 8, ((a - b) + (a - c)) * a * (C + D) / 8
    b = a - zero_distance(A, D, a)
    c = a - zero_distance(C, D, a)
    return (a * a - b * c / 2) * (A + B + C) / 5, b * c * D / 6


def triangle_prism_volumes(h1, h2, h3, a):
    """(cut, fill) of a right triangle with legs a (half the square)."""
    k = a * a / 6
    n = sum(1 for h in (h1, h2, h3) if h < 0)
    h1, h2, h3 = rotate_three(h1, h2, h3)
    if n == 0:
        return 0, k * (h1 + h2 + h3)
    if n == 1:
        m = abs(h1) ** 3 / ((abs(h1) + abs(h2)) * (abs(h1) + abs(h3)))
        return -k * m, k * (m + h1 + h2 + h3)
    if n == 2:
        m = abs(h3) ** 3 / ((abs(h1) + abs(h3)) * (abs(h2) + abs(h3)))
        return -k * (m - h1 - h2 - h3), k * m
    return k * (h1 + h2 + h3), 0


def is_saddle(HA, HB, HC, HD):
    return ((HA < 0 and HC < 0 and HB >= 0 and HD >= 0)
            or (HA >= 0 and HC >= 0 and HB < 0 and HD < 0)
            or (HA <= 0 and HC <= 0 and HB > 0 and HD > 0)
            or (HA > 0 and HC > 0 and HB <= 0 and HD <= 0))


def compute_square_volumes(HA, HB, HC, HD, a, mode):
    """Zero points, cut, fill and whether the square has no solution in this mode."""
    zp = {"AB": edge_zero_point(HA, HB, a), "CB": edge_zero_point(HC, HB, a),
          "CD": edge_zero_point(HC, HD, a), "AD": edge_zero_point(HA, HD, a)}
    cut, fill = 0, 0
    if is_saddle(HA, HB, HC, HD):
        if mode == 0:
            return zp, cut, fill, True
    else:
        drop_corner_duplicates(zp, a)
    if mode == 0:
        res = four_corner_volumes(HA, HB, HC, HD, a)
        if res is None:
            return zp, cut, fill, True
        cut, fill = res
    elif mode == 1:
        for tri in ((HA, HB, HC), (HA, HC, HD)):
            c, f = triangle_prism_volumes(*tri, a)
            cut, fill = cut + c, fill + f
    elif mode == 2:
        for tri in ((HA, HB, HD), (HB, HC, HD)):
            c, f = triangle_prism_volumes(*tri, a)
            cut, fill = cut + c, fill + f
    return zp, cut, fill, False


# --------------------------------------------------------------------------------------
# Self-test of the formulas against cases worked by hand, before anything is computed.
# --------------------------------------------------------------------------------------

F = Fraction

# (heights A, B, C, D, mode, cut, fill, zero points AB, CB, CD, AD or None); side 20.
HAND_CASES = [
    # FG1_1 of the site: all cut.
    ((F("-0.62"), F("-0.35"), F("-0.18"), F("-0.41")), 0, F(-156), F(0), (-1, -1, -1, -1)),
    # FG1_2 of the site: turned once, then cut along two corners.
    ((F("-0.35"), F("0.12"), F("0.06"), F("-0.18")), 0, F(-14893, 376), F(855, 188),
     (F(700, 47), -1, 5, -1)),
    # FG2_2 of the site: a saddle split along A-C.
    ((F("-0.18"), F("0.06"), F("-0.135"), F("0.07")), 1,
     -(F(225, 13) + F(49, 3) + F(1372, 3075)), F(4, 13) + F(1372, 3075), None),
    # FG3_3 of the site: zero at corner C, turned once, cut along two corners.
    ((F("-0.135"), F("0.22"), F(0), F("-0.06")), 0, F(-1911, 142), F(484, 71),
     (F(540, 71), 0, -1, -1)),
    # Small cases worked from the formulas.
    ((F(0), F(1), F(1), F(1)), 0, F(0), F(300), (-1, -1, -1, 0)),
    ((F(-1), F(1), F(1), F(1)), 0, F(-50, 3), F(210), (10, -1, -1, 10)),
    ((F(-1), F(-1), F(1), F(1)), 0, F(-100), F(100), (-1, 10, -1, 10)),
    ((F(-1), F(-1), F(-1), F(1)), 0, F(-210), F(50, 3), None),
    ((F(1), F(1), F(1), F(1)), 0, F(0), F(400), (-1, -1, -1, -1)),
    ((F(-2), F(-2), F(-2), F(-2)), 0, F(-800), F(0), None),
    ((F(0), F(0), F(0), F(0)), 0, F(0), F(0), (-1, -1, -1, -1)),
    ((F(-1), F(1), F(-1), F(1)), 1, F(-500, 3), F(100, 3), (10, 10, 10, 10)),
    ((F(-1), F(1), F(-1), F(1)), 2, F(-100, 3), F(500, 3), (10, 10, 10, 10)),
    ((F(-1), F(0), F(1), F(1)), 0, F(-25), F(150), (20, -1, -1, 10)),
    ((F(-1), F(1), F(1), F(1)), 1, F(-100, 3), F(500, 3), None),
    ((F(-1), F(2), F(3), F(4)), 0, F(-40, 9), F(696), (F(20, 3), -1, -1, 4)),
    ((F(-1), F(1), F(1), F(0)), 0, F(-100, 3), F(120), (10, -1, 20, -1)),
]

# Heights whose four-corner formulas do not apply (mode 0).
NO_SOLUTION_CASES = [(-1, 1, -1, 1), (0, 1, 0, 1), (-1, 0, 0, 1)]


def integrate_triangle(h1, h2, h3, a, steps=300):
    """Cut and fill of a linear surface over the right triangle, by the midpoint rule."""
    cut = fill = 0.0
    cell = (a / steps) ** 2
    for p in range(steps):
        for q in range(steps - p):
            for u, v, w in (((p + 1 / 3) / steps, (q + 1 / 3) / steps, cell / 2),
                            ((p + 2 / 3) / steps, (q + 2 / 3) / steps, cell / 2)):
                if u + v > 1:
                    continue
                h = h1 + (h2 - h1) * u + (h3 - h1) * v
                if h < 0:
                    cut += h * w
                else:
                    fill += h * w
    return cut, fill


def self_test():
    a = F(20)
    for heights, mode, cut, fill, zps in HAND_CASES:
        zp, c, f, none = compute_square_volumes(*heights, a, mode)
        assert not none and c == cut and f == fill, (heights, mode, c, f)
        if zps is not None:
            assert tuple(zp[e] for e in ("AB", "CB", "CD", "AD")) == zps, (heights, zp)
    for heights in NO_SOLUTION_CASES:
        assert compute_square_volumes(*map(F, heights), a, 0)[3], heights
    # The split into two prisms is exact for a plane over each triangle.
    for tri in ((-0.18, 0.06, -0.135), (-0.18, -0.135, 0.07), (0.3, -0.2, 0.1), (0.2, 0.5, 0.1)):
        c, f = triangle_prism_volumes(*map(F, map(str, tri)), a)
        ic, if_ = integrate_triangle(*tri, 20.0)
        assert abs(float(c) - ic) < 2e-3 and abs(float(f) - if_) < 2e-3, (tri, c, f, ic, if_)


# --------------------------------------------------------------------------------------
# Project model: the records of the project, its squares and child squares.
# --------------------------------------------------------------------------------------


def new_record(name, row, col):
    rec = {"Name": name, "Row": row, "Col": col, "H0": "", "CalcMode": 0,
           "NeedCalc": True, "OnlyCalcByUser": False,
           "ExtraExcavationVolume": Fraction(0), "ExtraFillingVolume": Fraction(0),
           "CanCalc": False, "ExcavationVolume": Fraction(0), "FillingVolume": Fraction(0),
           "ZeroPoint": {"AB": 0, "CB": 0, "CD": 0, "AD": 0}, "ChildRow": 0}
    for x in CORNERS:
        rec["NaturalH" + x] = ""
        rec["DesignH" + x] = ""
    return rec


def corner_node(x, row, col):
    """Node (row, column) of corner x of the square at (row, col)."""
    return {"A": (row, col), "B": (row, col + 1),
            "C": (row + 1, col + 1), "D": (row + 1, col)}[x]


def squares_at_node(i, j, rows, cols):
    """(row, col, corner) of the up to four squares around node (i, j), in update order."""
    out = []
    if i <= rows and j <= cols:
        out.append((i, j, "A"))
    if i <= rows and j > 1:
        out.append((i, j - 1, "B"))
    if i > 1 and j > 1:
        out.append((i - 1, j - 1, "C"))
    if i > 1 and j <= cols:
        out.append((i - 1, j, "D"))
    return out


def parent_corner_child(x, n):
    """The child (row, col) whose corner x is the parent's corner x."""
    return {"A": (1, 1), "B": (1, n), "C": (n, n), "D": (n, 1)}[x]


class Project:
    def __init__(self, rows, cols, side, name=""):
        self.rows, self.cols, self.side, self.name = rows, cols, side, name
        self.h0 = ""  # empty field
        self.auto_h0 = False
        self.squares = {}
        self.children = {}  # parent name -> {(i, j): record}
        for r in range(1, rows + 1):
            for c in range(1, cols + 1):
                self.squares[sq_name(r, c)] = new_record(sq_name(r, c), r, c)

    # -- lookup -----------------------------------------------------------------------
    def record(self, name):
        if ":" in name:
            parent, ij = name.split(":")
            i, j = (int(v) for v in ij.split("_"))
            return self.children[parent][(i, j)]
        return self.squares[name]

    def parent_of(self, name):
        return self.squares[name.split(":")[0]] if ":" in name else None

    # -- node values ------------------------------------------------------------------
    def set_node_value(self, i, j, field, text):
        """Write a grid node to every square around it and to their corner children."""
        for r, c, x in squares_at_node(i, j, self.rows, self.cols):
            sq = self.squares[sq_name(r, c)]
            sq[field + x] = text
            n = sq["ChildRow"]
            if n > 1:
                self.children[sq["Name"]][parent_corner_child(x, n)][field + x] = text

    def set_child_node_value(self, parent, i, j, field, text):
        n = parent["ChildRow"]
        for ci, cj, x in squares_at_node(i, j, n, n):
            self.children[parent["Name"]][(ci, cj)][field + x] = text

    def set_corner(self, name, x, text, natural):
        """The object setter: store the corner, then reach every copy of the node."""
        field = "NaturalH" if natural else "DesignH"
        rec = self.record(name)
        rec[field + x] = text
        parent = self.parent_of(name)
        if parent is None:
            self.set_node_value(*corner_node(x, rec["Row"], rec["Col"]), field, text)
        elif (rec["Row"], rec["Col"]) == parent_corner_child(x, parent["ChildRow"]):
            self.set_corner(parent["Name"], x, text, natural)
        else:
            self.set_child_node_value(parent, *corner_node(x, rec["Row"], rec["Col"]),
                                      field, text)
        if natural:
            self.renew_auto_h0()

    # -- subdivision ------------------------------------------------------------------
    def subdivide(self, name, n):
        sq = self.squares[name]
        sq["ChildRow"] = n
        kids = {}
        for i in range(1, n + 1):
            for j in range(1, n + 1):
                kid = new_record(f"{name}:{i}_{j}", i, j)
                for x in CORNERS:
                    if (i, j) == parent_corner_child(x, n):
                        kid["NaturalH" + x] = sq["NaturalH" + x]
                        kid["DesignH" + x] = sq["DesignH" + x]  # the field, not its fallback
                kids[(i, j)] = kid
        self.children[name] = kids
        sq["NeedCalc"] = True
        sq["ExtraExcavationVolume"] = Fraction(0)
        sq["ExtraFillingVolume"] = Fraction(0)
        sq["OnlyCalcByUser"] = False
        self.renew_auto_h0()

    def unsubdivide(self, name):
        del self.children[name]
        self.squares[name]["ChildRow"] = 0
        self.renew_auto_h0()

    # -- heights and computation ------------------------------------------------------
    def effective_design(self, rec, x):
        text = rec["DesignH" + x]
        if text.strip():
            return text
        if rec["H0"].strip():
            return rec["H0"]
        return self.h0

    def construct_height(self, rec, x):
        """Design that applies at the corner minus natural, exact on the decimal texts."""
        return Fraction(Decimal(self.effective_design(rec, x))) - Fraction(
            Decimal(rec["NaturalH" + x]))

    def side_of(self, rec, parent):
        return Fraction(self.side) / parent["ChildRow"] if parent else Fraction(self.side)

    def calculate(self, rec, parent=None, num=Fraction):
        rec["CanCalc"] = True
        complete = all(rec["NaturalH" + x] != "" for x in CORNERS)
        if not complete:
            rec["CanCalc"] = False
        else:
            h = [num(self.construct_height(rec, x)) for x in CORNERS]
            a = num(self.side_of(rec, parent))
            zp, cut, fill, no_solution = compute_square_volumes(*h, a, rec["CalcMode"])
            rec["ZeroPoint"] = zp
            if no_solution:
                rec["CanCalc"] = False
            elif rec["ChildRow"] == 0:
                rec["ExcavationVolume"], rec["FillingVolume"] = cut, fill
        n = rec["ChildRow"]
        if n > 1:
            rec["CanCalc"] = True
            kids = [self.children[rec["Name"]][(i, j)]
                    for i in range(1, n + 1) for j in range(1, n + 1)]
            rec["ExcavationVolume"] = sum((k["ExcavationVolume"] for k in kids), num(0))
            rec["FillingVolume"] = sum((k["FillingVolume"] for k in kids), num(0))
        if not rec["CanCalc"] or rec["OnlyCalcByUser"]:
            rec["ExcavationVolume"], rec["FillingVolume"] = num(0), num(0)

    def calculate_all(self, num=Fraction):
        for sq in self.squares.values():  # row-major by construction
            n = sq["ChildRow"]
            for i in range(1, n + 1):
                for j in range(1, n + 1):
                    self.calculate(self.children[sq["Name"]][(i, j)], sq, num)
            self.calculate(sq, None, num)

    # -- average design elevation -----------------------------------------------------
    def average_natural(self, rec, num):
        n = rec["ChildRow"]
        if n:
            kids = self.children[rec["Name"]]
            total = num(0)
            for i in range(1, n + 1):
                for j in range(1, n + 1):
                    if kids[(i, j)]["NeedCalc"]:
                        total += self.average_natural(kids[(i, j)], num)
            return total / (n * n)
        total = num(0)
        for x in CORNERS:
            if rec["NaturalH" + x] != "":
                total += num(Decimal(rec["NaturalH" + x]))
        return total / 4

    def auto_h0_value(self, num):
        counted = [sq for sq in self.squares.values() if sq["NeedCalc"]]
        total = num(0)
        for sq in counted:
            total += self.average_natural(sq, num)
        return total / len(counted)

    def renew_auto_h0(self):
        if not self.auto_h0:
            return
        if not any(sq["NeedCalc"] for sq in self.squares.values()):
            raise ValueError("automatic H0 with no counted square is not defined")
        # The stored text is the double written as a float field: up to 15 digits.
        self.h0 = general_text(self.auto_h0_value(float))
        exact = general_text(float(self.auto_h0_value(Fraction)))
        if exact != self.h0:
            raise ValueError(f"H0 text depends on rounding: {self.h0} vs {exact}")

    # -- project totals ---------------------------------------------------------------
    def totals(self):
        """Counted squares: own volumes plus extra volumes; area of the counted squares.

        The project's own extra volumes would be added here; the tool cannot set them,
        so they stay 0.
        """
        cut, fill, area = Fraction(0), Fraction(0), Fraction(0)
        for sq in self.squares.values():
            if sq["NeedCalc"]:
                cut += sq["ExcavationVolume"] + sq["ExtraExcavationVolume"]
                fill += sq["FillingVolume"] + sq["ExtraFillingVolume"]
                area += Fraction(self.side) ** 2
        return cut, fill, area


def sq_name(r, c):
    return f"FG{r}_{c}"


def general_text(x):
    """A number as the engine writes it: shortest form, up to 15 significant digits."""
    text = "%.15g" % x
    return "0" if text == "-0" else text


# --------------------------------------------------------------------------------------
# Command interpreter for the lines of commands.txt.
# --------------------------------------------------------------------------------------


def read_matrix(path, rows, cols):
    with open(HERE / path, newline="", encoding="utf-8") as f:
        lines = list(csv.reader(f))
    if len(lines) != rows + 1 or any(len(line) != cols + 1 for line in lines):
        raise ValueError(f"{path}: expected {rows + 1} x {cols + 1} cells")
    return [[cell.strip() for cell in line] for line in lines]


def import_matrix(prj, path, natural):
    field = "NaturalH" if natural else "DesignH"
    for i, line in enumerate(read_matrix(path, prj.rows, prj.cols), start=1):
        for j, text in enumerate(line, start=1):
            if text:
                for r, c, x in squares_at_node(i, j, prj.rows, prj.cols):
                    prj.set_corner(sq_name(r, c), x, text, natural)


def on_off(word):
    return {"on": True, "off": False}[word]


def apply_set(prj, args):
    k = 0
    while k < len(args):
        opt = args[k]
        if opt == "--h0":
            prj.h0 = args[k + 1]
            k += 2
        elif opt == "--auto-h0":
            prj.auto_h0 = on_off(args[k + 1])
            prj.renew_auto_h0()  # switching it on computes the average at once
            k += 2
        elif opt == "--side":
            prj.side = int(args[k + 1])
            k += 2
        elif opt == "--mode":
            prj.record(args[k + 1])["CalcMode"] = int(args[k + 2])
            k += 3
        elif opt == "--counted":
            prj.record(args[k + 1])["NeedCalc"] = on_off(args[k + 2])
            prj.renew_auto_h0()
            k += 3
        elif opt == "--only-extra":
            prj.record(args[k + 1])["OnlyCalcByUser"] = on_off(args[k + 2])
            k += 3
        elif opt == "--extra":
            rec = prj.record(args[k + 1])
            rec["ExtraExcavationVolume"] = Fraction(Decimal(args[k + 2]))
            rec["ExtraFillingVolume"] = Fraction(Decimal(args[k + 3]))
            k += 4
        elif opt in ("--natural", "--design"):
            prj.set_corner(args[k + 1], args[k + 2], args[k + 3], opt == "--natural")
            k += 4
        elif opt == "--square-h0":
            prj.record(args[k + 1])["H0"] = args[k + 2]
            k += 3
        elif opt == "--subdivide":
            prj.subdivide(args[k + 1], int(args[k + 2]))
            k += 3
        elif opt == "--unsubdivide":
            prj.unsubdivide(args[k + 1])
            k += 2
        else:
            raise ValueError(f"unknown option {opt}")


def option_value(args, name, default=None):
    return args[args.index(name) + 1] if name in args else default


def run_commands(path):
    """Replay commands.txt; one scenario per `summary` line."""
    scenarios, prj, lines = [], None, []
    for raw in (HERE / path).read_text(encoding="utf-8").splitlines():
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        words = shlex.split(line)
        verb, args = words[0], words[2:]
        lines.append(line)
        if verb == "new":
            prj = Project(int(option_value(args, "--rows")), int(option_value(args, "--cols")),
                          int(option_value(args, "--side")), option_value(args, "--name", ""))
            lines = [line]
        elif verb == "import":
            import_matrix(prj, option_value(args, "--natural"), natural=True)
            if "--design" in args:
                import_matrix(prj, option_value(args, "--design"), natural=False)
        elif verb == "set":
            apply_set(prj, args)
        elif verb == "summary":
            scenarios.append(snapshot(prj, lines))
        else:
            raise ValueError(f"unknown command {verb}")
    return scenarios


# --------------------------------------------------------------------------------------
# Results.
# --------------------------------------------------------------------------------------


def square_result(prj, rec, parent):
    out = {"Name": rec["Name"]}
    for x in CORNERS:
        out["ConstructH" + x] = float(prj.construct_height(rec, x))
    out["ExcavationVolume"] = float(rec["ExcavationVolume"])
    out["FillingVolume"] = float(rec["FillingVolume"])
    out["CanCalc"] = rec["CanCalc"]
    for e in ("AB", "CB", "CD", "AD"):
        out["ZeroPoint" + e] = float(rec["ZeroPoint"][e])
    out["SideLength"] = float(prj.side_of(rec, parent))
    for key in ("CalcMode", "NeedCalc", "OnlyCalcByUser"):
        out[key] = rec[key]
    out["ExtraExcavationVolume"] = float(rec["ExtraExcavationVolume"])
    out["ExtraFillingVolume"] = float(rec["ExtraFillingVolume"])
    if parent is None:
        out["ChildRow"] = rec["ChildRow"]
    return out


def cross_check_with_floats(prj):
    """Run the same sequence in doubles; they must agree with the exact values."""
    exact = {}
    for rec, _ in all_records(prj):
        exact[rec["Name"]] = (rec["ExcavationVolume"], rec["FillingVolume"], rec["CanCalc"])
    prj.calculate_all(num=float)
    for rec, _ in all_records(prj):
        cut, fill, can = exact[rec["Name"]]
        if can != rec["CanCalc"] or abs(float(cut) - rec["ExcavationVolume"]) > 1e-9 \
                or abs(float(fill) - rec["FillingVolume"]) > 1e-9:
            raise AssertionError(f"float and exact disagree on {rec['Name']}")
    prj.calculate_all(num=Fraction)


def all_records(prj):
    for sq in prj.squares.values():
        yield sq, None
        n = sq["ChildRow"]
        for i in range(1, n + 1):
            for j in range(1, n + 1):
                yield prj.children[sq["Name"]][(i, j)], sq


def snapshot(prj, lines):
    prj.calculate_all()
    cross_check_with_floats(prj)
    cut, fill, area = prj.totals()
    result = {"commands": list(lines),
              "Project": {"ExcavationVolume": float(cut), "FillingVolume": float(fill),
                          "Area": float(area), "H0": prj.h0},
              "Square": [], "ChildSquare": []}
    for rec, parent in all_records(prj):
        key = "ChildSquare" if parent else "Square"
        result[key].append(square_result(prj, rec, parent))
    return result


def show(x):
    return f"{x!r} ({x:.3f})" if isinstance(x, float) else str(x)


def print_scenario(k, sc):
    print(f"=== scenario {k}")
    for line in sc["commands"]:
        print("  " + line)
    p = sc["Project"]
    print(f"Project: ExcavationVolume {show(p['ExcavationVolume'])}")
    print(f"         FillingVolume    {show(p['FillingVolume'])}")
    print(f"         Area             {show(p['Area'])}")
    print(f"         H0               {p['H0']!r}")
    print("Counted squares (own + extra = contribution to the totals):")
    for s in sc["Square"]:
        if s["NeedCalc"]:
            cut = s["ExcavationVolume"] + s["ExtraExcavationVolume"]
            fill = s["FillingVolume"] + s["ExtraFillingVolume"]
            print(f"  {s['Name']:<6} cut {cut:12.6f}  fill {fill:12.6f}")
    for key in ("Square", "ChildSquare"):
        for s in sc[key]:
            heights = ", ".join(repr(s["ConstructH" + x]) for x in CORNERS)
            zps = ", ".join(repr(s["ZeroPoint" + e]) for e in ("AB", "CB", "CD", "AD"))
            flags = (f"mode {s['CalcMode']} counted {s['NeedCalc']} "
                     f"only-extra {s['OnlyCalcByUser']} extra "
                     f"{s['ExtraExcavationVolume']!r}/{s['ExtraFillingVolume']!r}")
            print(f"{s['Name']:<10} H(A,B,C,D) = {heights}")
            print(f"{'':<10} cut {show(s['ExcavationVolume'])}  fill {show(s['FillingVolume'])}"
                  f"  CanCalc {s['CanCalc']}")
            print(f"{'':<10} zero points (AB, CB, CD, AD) = {zps}; {flags}")
    print()


def check_rounding(scenarios):
    """A value on a tie of its "0.000" text would make that text depend on the last bit."""
    for sc in scenarios:
        for rec in [sc["Project"]] + sc["Square"] + sc["ChildSquare"]:
            for key, x in rec.items():
                if isinstance(x, float) and abs(abs(x * 1000) % 1 - 0.5) < 1e-6:
                    raise ValueError(f"{rec.get('Name', 'Project')}.{key} = {x!r} is a tie")


def main():
    self_test()
    scenarios = run_commands("commands.txt")
    check_rounding(scenarios)
    for k, sc in enumerate(scenarios, start=1):
        print_scenario(k, sc)
    if "--json" in sys.argv[1:]:
        with open(HERE / "expected.json", "w", encoding="utf-8") as f:
            json.dump({"tolerance": TOLERANCE, "scenarios": scenarios}, f,
                      ensure_ascii=False, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
