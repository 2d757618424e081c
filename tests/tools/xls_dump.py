#!/usr/bin/python3
"""Prints as JSON what an independent reader, xlrd, finds in an Excel 97 file.

    xls_dump.py FILE [--rows-from N]     the workbook; cells only from row N when given
    xls_dump.py --extract-stream FILE OUT
                                         writes the "Workbook" stream as xlrd's compound
                                         file reader sees it to OUT

What xlrd does not keep (the sheet's raw records, the shared string table's layout, the
INDEX and DBCELL offsets) comes from a scan of the raw Workbook stream. Needs Debian's
python3-xlrd, so run it with /usr/bin/python3.
"""
import io
import json
import struct
import sys

import xlrd
from xlrd import compdoc

EOF, BOF, CONTINUE, SST, EXTSST, BOUNDSHEET = 0x000A, 0x0809, 0x003C, 0x00FC, 0x00FF, 0x0085
INDEX, DBCELL, ROW, DEFCOLWIDTH = 0x020B, 0x00D7, 0x0208, 0x0055
WSBOOL, GUTS, WINDOW2, PANE, DIMENSIONS = 0x0081, 0x0080, 0x023E, 0x0041, 0x0200
CELL_RECORDS = {0x0201, 0x0203, 0x0204, 0x0205, 0x027E, 0x00FD, 0x00BD, 0x00BE, 0x0006}

KINDS = {
    xlrd.XL_CELL_NUMBER: "number",
    xlrd.XL_CELL_DATE: "number",
    xlrd.XL_CELL_TEXT: "text",
    xlrd.XL_CELL_BOOLEAN: "bool",
    xlrd.XL_CELL_BLANK: "blank",
    xlrd.XL_CELL_ERROR: "error",
}


def records(stream, pos):
    """(position, type, data) of each record from pos to the next EOF."""
    while pos + 4 <= len(stream):
        rtype, length = struct.unpack_from("<HH", stream, pos)
        yield pos, rtype, stream[pos + 4:pos + 4 + length]
        pos += 4 + length
        if rtype == EOF:
            return


def rgb(book, index):
    colour = book.colour_map.get(index)
    return None if colour is None else "%02X%02X%02X" % colour


class StringWalk:
    """Walks the SST and its CONTINUE records string by string, noting where each string
    starts and any string whose header or surrogate pair is split between records."""

    def __init__(self, pieces):
        self.pieces = pieces  # (record position, record data)
        self.piece, self.at = 0, 8
        self.problems = []
        self.starts = []  # (stream position, offset in its record) of each string

    def data(self):
        return self.pieces[self.piece][1]

    def next_piece(self):
        self.piece += 1
        self.at = 0
        if self.piece >= len(self.pieces):
            raise ValueError("shared strings run past the last CONTINUE record")

    def take(self, count):
        if self.at + count > len(self.data()):
            self.problems.append("string %d: header split" % len(self.starts))
        value = self.data()[self.at:self.at + count]
        self.at += count
        return value

    def walk(self, count):
        for i in range(count):
            if self.at == len(self.data()):
                self.next_piece()
            self.starts.append((self.pieces[self.piece][0] + 4 + self.at, self.at + 4))
            nchars, flags = struct.unpack("<HB", self.take(3))
            runs = struct.unpack("<H", self.take(2))[0] if flags & 8 else 0
            extra = struct.unpack("<I", self.take(4))[0] if flags & 4 else 0
            if nchars and self.at == len(self.data()):
                self.problems.append("string %d: header without its first character" % i)
            self.characters(i, nchars, flags & 1)
            self.skip(4 * runs + extra)

    def characters(self, i, nchars, wide):
        while nchars:
            if self.at == len(self.data()):
                self.next_piece()
                wide = self.data()[0] & 1
                self.at = 1
            size = 2 if wide else 1
            count = min(nchars, (len(self.data()) - self.at) // size)
            chunk = self.data()[self.at:self.at + count * size]
            self.at += count * size
            nchars -= count
            if wide and nchars and count and 0xD800 <= struct.unpack_from("<H", chunk, 2 * count - 2)[0] < 0xDC00:
                self.problems.append("string %d: surrogate pair split" % i)

    def skip(self, count):
        while count:
            if self.at == len(self.data()):
                self.next_piece()
            step = min(count, len(self.data()) - self.at)
            self.at += step
            count -= step


def scan_globals(stream):
    """The sheets' offsets, the SST with the CONTINUE records right after it, and EXTSST."""
    sheets, sst_pieces, extsst = [], [], None
    in_sst = False
    for pos, rtype, data in records(stream, 0):
        if rtype == SST or (rtype == CONTINUE and in_sst):
            sst_pieces.append((pos, data))
            in_sst = True
            continue
        in_sst = False
        if rtype == BOUNDSHEET:
            sheets.append(struct.unpack_from("<I", data)[0])
        elif rtype == EXTSST:
            extsst = data
    return sheets, sst_pieces, extsst


def sst_summary(sst_pieces, extsst):
    if not sst_pieces:
        return {"total": 0, "unique": 0, "continue_records": 0, "problems": ["no SST record"]}
    total, unique = struct.unpack_from("<II", sst_pieces[0][1])
    walk = StringWalk(sst_pieces)
    walk.walk(unique)
    problems = walk.problems
    if extsst is None:
        problems.append("no EXTSST record")
    else:
        per_bucket = struct.unpack_from("<H", extsst)[0]
        buckets = [struct.unpack_from("<IH", extsst, 2 + 8 * i) for i in range((len(extsst) - 2) // 8)]
        expected = [walk.starts[i] for i in range(0, unique, per_bucket)]
        if buckets != expected:
            problems.append("EXTSST buckets %r, strings start at %r" % (buckets[:4], expected[:4]))
    return {"total": total, "unique": unique, "continue_records": len(sst_pieces) - 1,
            "problems": problems}


def check_index(found):
    """Problems with the INDEX and DBCELL records of one sheet's records."""
    at = {pos: (rtype, data) for pos, rtype, data in found}
    index = [data for _, rtype, data in found if rtype == INDEX]
    if not index:
        return ["no INDEX record"]
    rw_mic, rw_mac, def_col_width = struct.unpack_from("<III", index[0], 4)
    offsets = list(struct.unpack_from("<%dI" % ((len(index[0]) - 16) // 4), index[0], 16))
    problems = []
    dbcells = [pos for pos, rtype, _ in found if rtype == DBCELL]
    if offsets != dbcells:
        problems.append("INDEX lists DBCELLs at %r, found at %r" % (offsets[:4], dbcells[:4]))
    if at.get(def_col_width, (None,))[0] != DEFCOLWIDTH:
        problems.append("INDEX does not point at DEFCOLWIDTH")
    rows = [struct.unpack_from("<H", data)[0] for _, rtype, data in found if rtype == ROW]
    if (rw_mic, rw_mac) != ((min(rows), max(rows) + 1) if rows else (0, 0)):
        problems.append("INDEX rows %d-%d" % (rw_mic, rw_mac))
    for pos in dbcells:
        problems += check_dbcell(at, pos)
    return problems


def check_dbcell(at, pos):
    data = at[pos][1]
    first_row = pos - struct.unpack_from("<I", data)[0]
    steps = struct.unpack_from("<%dH" % ((len(data) - 4) // 2), data, 4)
    row_pos, cell_pos, problems = first_row, None, []
    for i, step in enumerate(steps):
        rtype, row = at.get(row_pos, (None, b""))
        if rtype != ROW:
            return ["DBCELL at %d: no ROW record at %d" % (pos, row_pos)]
        # The first step counts from the end of the first ROW record, the others from the
        # previous row's first cell.
        cell_pos = (row_pos + 4 + len(row) if i == 0 else cell_pos) + step
        row_number, col_mic, col_mac = struct.unpack_from("<HHH", row)
        if col_mac > col_mic:
            ctype, cell = at.get(cell_pos, (None, b"\xff\xff"))
            if ctype not in CELL_RECORDS or struct.unpack_from("<H", cell)[0] != row_number:
                problems.append("DBCELL at %d: row %d's cells not at %d" % (pos, row_number, cell_pos))
        row_pos += 4 + len(row)
    return problems


def scan_sheet(stream, offset):
    found = list(records(stream, offset))
    raw = {"wsbool": None, "guts": None, "window2": None, "frozen_rows": 0, "dimensions": None,
           "record_types": [rtype for _, rtype, _ in found]}
    pane_rows = 0
    for _, rtype, data in found:
        if rtype == WSBOOL:
            raw["wsbool"] = struct.unpack_from("<H", data)[0]
        elif rtype == GUTS:
            raw["guts"] = list(struct.unpack_from("<4H", data))
        elif rtype == WINDOW2:
            raw["window2"] = struct.unpack_from("<H", data)[0]
        elif rtype == PANE:
            pane_rows = struct.unpack_from("<HH", data)[1]
        elif rtype == DIMENSIONS:
            raw["dimensions"] = list(struct.unpack_from("<IIHH", data))
    if raw["window2"] is not None and raw["window2"] & 0x0008:
        raw["frozen_rows"] = pane_rows
    raw["index_problems"] = check_index(found)
    return raw


def cell_value(kind, value):
    if kind == "number":
        return float(value)
    if kind == "bool":
        return bool(value)
    return value


def dump_sheet(sheet, raw, rows_from):
    cells = []
    for r in range(rows_from, sheet.nrows):
        for c in range(sheet.row_len(r)):
            ctype = sheet.cell_type(r, c)
            if ctype == xlrd.XL_CELL_EMPTY:
                continue
            kind = KINDS[ctype]
            cells.append([r, c, kind, cell_value(kind, sheet.cell_value(r, c)), sheet.cell_xf_index(r, c)])
    result = {
        "name": sheet.name, "nrows": sheet.nrows, "ncols": sheet.ncols, "cells": cells,
        "merged": [[rlo, rhi - 1, clo, chi - 1] for rlo, rhi, clo, chi in sheet.merged_cells],
        "rows": {str(r): {"height": info.height, "outline_level": info.outline_level,
                          "custom_height": bool(info.height_mismatch)}
                 for r, info in sheet.rowinfo_map.items()},
        "columns": {str(c): {"width": info.width, "hidden": bool(info.hidden)}
                    for c, info in sheet.colinfo_map.items()},
        "default_col_width": sheet.defcolwidth,
    }
    result.update(raw)
    return result


def dump_xf(book, xf):
    font = book.font_list[xf.font_index]
    border = xf.border
    return {
        "font": {"name": font.name, "height": font.height, "bold": bool(font.bold),
                 "italic": bool(font.italic), "underline": bool(font.underline_type),
                 "struck_out": bool(font.struck_out)},
        "hor_align": xf.alignment.hor_align,
        "vert_align": xf.alignment.vert_align,
        "fill_rgb": rgb(book, xf.background.pattern_colour_index) if xf.background.fill_pattern else None,
        "border": {"left": border.left_line_style, "right": border.right_line_style,
                   "top": border.top_line_style, "bottom": border.bottom_line_style,
                   "color_rgb": rgb(book, border.left_colour_index)},
        "format": book.format_map[xf.format_key].format_str,
    }


def dump(path, rows_from):
    log = io.StringIO()
    book = xlrd.open_workbook(path, formatting_info=True, on_demand=False, logfile=log)
    with open(path, "rb") as f:
        stream = compdoc.CompDoc(f.read(), logfile=log).get_named_stream("Workbook")
    offsets, sst_pieces, extsst = scan_globals(stream)
    sheets = [dump_sheet(book.sheet_by_index(i), scan_sheet(stream, offsets[i]), rows_from)
              for i in range(book.nsheets)]
    return {"sheets": sheets, "xfs": [dump_xf(book, xf) for xf in book.xf_list],
            "sst": sst_summary(sst_pieces, extsst),
            "warnings": [line for line in log.getvalue().splitlines() if line.strip()]}


def main(argv):
    if len(argv) == 4 and argv[1] == "--extract-stream":
        with open(argv[2], "rb") as f:
            stream = compdoc.CompDoc(f.read(), logfile=sys.stderr).get_named_stream("Workbook")
        with open(argv[3], "wb") as out:
            out.write(stream)
        return 0
    if len(argv) == 2 or (len(argv) == 4 and argv[2] == "--rows-from"):
        rows_from = int(argv[3]) if len(argv) == 4 else 0
        json.dump(dump(argv[1], rows_from), sys.stdout, ensure_ascii=False)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
