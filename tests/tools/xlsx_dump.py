#!/usr/bin/python3
"""Prints what an .xlsx workbook holds as JSON, read by openpyxl, for the tests to compare:
cells with their kinds, merged areas, row outline levels, hidden columns, frozen rows and
where outline summaries lie. Coordinates are 0-based."""
import json
import sys

import openpyxl
from openpyxl.utils import column_index_from_string


def dump_sheet(ws):
    cells = []
    for row in ws.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            if isinstance(cell.value, bool):
                kind = "bool"
            elif isinstance(cell.value, (int, float)):
                kind = "number"
            else:
                kind = "text"
            cells.append([cell.row - 1, cell.column - 1, kind, cell.value])
    merged = [[r.min_row - 1, r.max_row - 1, r.min_col - 1, r.max_col - 1]
              for r in ws.merged_cells.ranges]
    rows = {str(r - 1): {"outline_level": d.outlineLevel or 0, "height": d.height}
            for r, d in ws.row_dimensions.items()}
    columns = {}
    for letter, d in ws.column_dimensions.items():
        first = column_index_from_string(letter) - 1
        last = (d.max or first + 1) - 1
        for c in range(first, max(first, last) + 1):
            columns[str(c)] = {"hidden": bool(d.hidden), "width": d.width}
    outline = ws.sheet_properties.outlinePr
    frozen = 0
    if ws.freeze_panes:
        frozen = ws[ws.freeze_panes].row - 1
    return {"name": ws.title, "nrows": ws.max_row, "ncols": ws.max_column, "cells": cells,
            "merged": sorted(merged), "rows": rows, "columns": columns,
            "summary_below": None if outline is None else outline.summaryBelow,
            "gridlines": ws.sheet_view.showGridLines is not False, "frozen_rows": frozen}


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    json.dump({"sheets": [dump_sheet(ws) for ws in book.worksheets]}, sys.stdout,
              ensure_ascii=False)


if __name__ == "__main__":
    main()
