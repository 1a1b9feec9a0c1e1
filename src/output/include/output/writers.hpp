// The spreadsheet writers: a styled .xlsx workbook and a semicolon CSV for Turkish Excel.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cells/cells.hpp"
#include "cells/sheet.hpp"

namespace output {

using cells::sheet_values;
using cells::value_grid;

// Builds one worksheet per record, in order ("BOS" when there are none), every cell through
// clean(), styled. With a non-empty out_path the file is written there (replacing it) and the
// path is returned; without one the bytes of the .xlsx file are returned.
// Titles follow the title rule, compared without regard to letter case ("S1", "s1" give S1,
// s1_2). Throws std::runtime_error with a Turkish message on an invalid title (\ * ? : / [ ],
// or an apostrophe at either end) or a cell the format cannot carry (control characters,
// more than 32,767 characters), naming the sheet and the cell; nothing is written at out_path
// then, and a file already there is left as it was.
std::string build_xlsx(const std::vector<sheet_values>& sheets,
                       const std::optional<std::string>& out_path = std::nullopt);

// The whole CSV file for one grid: UTF-8 BOM, ";" separators, CR LF after every line.
std::string build_csv(const value_grid& rows);

}  // namespace output
