#!/usr/bin/python3
"""Writes tests/data/user-workbook/user.xls, a user's own Excel 97 workbook for the append
tests: formulas (one across sheets), number formats, fonts, borders, fills, merged cells,
column widths, row heights and a frozen row, in two sheets.

    make_user_workbook.py OUT.xls

Made with Debian's python3-xlwt, an independent writer; run with /usr/bin/python3.
"""
import sys

import xlwt

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("预算")
title = xlwt.easyxf("font: name 黑体, height 320, bold on, colour dark_blue; align: horiz centre")
money = xlwt.easyxf("font: name Arial, italic on; borders: left thin, right thin, top thin, bottom medium;"
                    " pattern: pattern solid, fore_colour light_yellow", num_format_str="#,##0.00")
percent = xlwt.easyxf("font: name Arial, underline single", num_format_str="0.0%")
sheet.write_merge(0, 0, 0, 3, "土方预算", title)
sheet.write(1, 0, "单价")
sheet.write(1, 1, 12.5, money)
sheet.write(2, 0, "方量")
sheet.write(2, 1, 1234.567, money)
sheet.write(3, 0, "合价")
sheet.write(3, 1, xlwt.Formula("B2*B3"), money)
sheet.write(4, 0, "税率")
sheet.write(4, 1, 0.09, percent)
sheet.write(5, 0, "含税")
sheet.write(5, 1, xlwt.Formula("ROUND(B4*(1+B5),2)"), money)
sheet.write_merge(7, 8, 0, 1, "合并的说明", xlwt.easyxf("align: wrap on, vert centre"))
sheet.col(0).width = 256 * 14
sheet.row(1).height_mismatch = True
sheet.row(1).height = 20 * 24
sheet.set_panes_frozen(True)
sheet.set_horz_split_pos(1)

other = book.add_sheet("第1页")
other.write(0, 0, "引用")
other.write(0, 1, xlwt.Formula("预算!B4+1"))
other.write(1, 0, True)
book.save(sys.argv[1])
