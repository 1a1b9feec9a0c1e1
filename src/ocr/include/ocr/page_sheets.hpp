// A page's sheets, made one way whether its words came from its text layer or from OCR, so a
// scan comes back named and shaped as its digital twin.
#pragma once

#include <string>
#include <vector>

#include "cells/grid.hpp"
#include "cells/sheet.hpp"
#include "reader/pdf.hpp"

namespace ocr {

using cells::grid;
using cells::sheet;
using reader::table;
using reader::text_line;

// One sheet per accepted table (two rows and two columns or more once blank ones go, filled
// enough), named "S{page}", or "S{page}-T{n}" when the page has several; without one, the
// page's layout text cut into columns at runs of two spaces, as "S{page}-metin". Empty when
// neither gives a cell. Tables get `table_kind`, text rows `text_kind`.
std::vector<sheet> page_sheets(int page, const std::vector<table>& tables,
                               const std::vector<text_line>& lines, const std::string& table_kind,
                               const std::string& text_kind);

// Text cut into rows at line feeds and into cells at runs of two spaces, blank lines and
// columns dropped: how every text of a page becomes rows.
grid text_to_grid(const std::string& text);

}  // namespace ocr
