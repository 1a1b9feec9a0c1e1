#!/usr/bin/python3
"""Prints a workbook as JSON, read with openpyxl: an independent reader for the writer tests.

Usage: dump_workbook.py [--values] FILE.xlsx [MORE.xlsx...]
With several files, prints a JSON list of their records, in order. With --values, each sheet
holds only its title and its cells' "type" and "value" (read far faster, for large comparisons).
Output: {"sheets": [{"title", "freeze", "widths": {"A": 10.0}, "dims",
          "cells": {"A1": {"type", "value", "fill", "font", "alignment", "format", "border"}}}]}
Only the cells present in the file are listed.
"""
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def color(c):
    if c is None:
        return None
    if c.type == "rgb":
        return c.rgb
    return "%s:%s" % (c.type, c.value)


def side(s):
    if s is None or s.style is None:
        return None
    return {"style": s.style, "color": color(s.color)}


def cell_record(cell):
    fill = cell.fill
    font = cell.font
    return {
        "type": cell.data_type,
        "value": cell.value,
        "fill": None if fill.fill_type is None else
                {"type": fill.fill_type, "fg": color(fill.fgColor)},
        "font": {"bold": bool(font.b), "italic": bool(font.i), "color": color(font.color),
                 "size": font.sz},
        "alignment": {"vertical": cell.alignment.vertical, "wrap": bool(cell.alignment.wrap_text),
                      "horizontal": cell.alignment.horizontal},
        "format": cell.number_format,
        "border": {name: side(getattr(cell.border, name))
                   for name in ("left", "right", "top", "bottom")},
    }


def sheet_record(ws):
    widths = {}
    for dim in ws.column_dimensions.values():
        if dim.customWidth:
            for col in range(dim.min, dim.max + 1):
                widths[get_column_letter(col)] = dim.width
    return {
        "title": ws.title,
        "freeze": ws.freeze_panes,
        "widths": widths,
        "cells": {cell.coordinate: cell_record(cell)
                  for (_, _), cell in sorted(ws._cells.items())},
    }


def values_record(ws):
    cells = {}
    for row in ws.iter_rows():
        for cell in row:
            if cell.value is not None:
                cells[cell.coordinate] = {"type": cell.data_type, "value": cell.value}
    return {"title": ws.title, "cells": cells}


def book_record(path, values_only):
    if values_only:
        wb = openpyxl.load_workbook(path, read_only=True)
        return {"sheets": [values_record(ws) for ws in wb.worksheets]}
    wb = openpyxl.load_workbook(path)
    return {"sheets": [sheet_record(ws) for ws in wb.worksheets]}


def main():
    args = sys.argv[1:]
    values_only = bool(args) and args[0] == "--values"
    records = [book_record(path, values_only) for path in args[values_only:]]
    json.dump(records[0] if len(records) == 1 else records, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
