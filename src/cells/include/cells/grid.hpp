// Grid helpers shared by the page loop and the OCR pass.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cells/sheet.hpp"

namespace cells {

// The rows and columns of `rows` that hold a non-blank cell, in order: what clean_grid keeps.
struct kept_cells {
    std::vector<std::size_t> rows, cols;
};
kept_cells kept_cells_of(const grid& rows);
// Drops blank rows and columns and pads rows to one width; cell texts are left as they are.
grid clean_grid(const grid& rows);
// Non-blank cells over all cells; 0.0 for no cells.
double fill_ratio(const grid& rows);
// A sheet name cut to the MAX_TITLE_LENGTH characters a title may have.
std::string sheet_name(const std::string& name);
// The name of a sheet read from page `page` (counted from 1): "S{page}", followed by "-{part}"
// when a part is given ("T2", "metin", "ocr"); every sheet of a page is named here.
std::string page_sheet_name(int page, const std::string& part = {});
// A sheet as the page sends it back for saving, unedited: its name and its cell texts.
sheet_values values_of(const sheet& s);

}  // namespace cells
