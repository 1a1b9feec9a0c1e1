// Sheets that check themselves: the arithmetic a table carries, found from its own numbers,
// and the rows where it fails.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cells/sheet.hpp"

namespace checks {

// One relation that holds on a sheet's rows.
//   kind "balance": columns are the amount column(s) then the balance column;
//   "product": two factors then their product; "rate": base, rate, result;
//   "sum": two terms then their sum; "total": the one column whose totals rows add up the
//   rows above them; "percent": a column of shares that sums to 100.
// Rows are zero-based indices into the sheet's rows (its header is row 0).
struct check {
    std::string kind;
    std::vector<std::size_t> columns;
    int held = 0;
    std::vector<std::size_t> failed_rows;
    bool operator==(const check&) const = default;
};

// Every relation that holds on enough rows of `rows` that chance cannot explain it, with the
// rows where it then fails. Cell texts become numbers by the cells rule (a unit "₺", "TL" or
// "%" beside the number is set aside first).
std::vector<check> find_checks(const cells::grid& rows);

// The rows (zero-based, ascending, each once) where any of `found` fails.
std::vector<std::size_t> failed_rows(const std::vector<check>& found);

// What fails, for a report line: "bakiye 2 satırda tutmuyor (17, 41)", kinds joined by ", " and
// rows counted from 1 as a workbook shows them; empty when nothing fails.
std::string failure_summary(const std::vector<check>& found);

// The Turkish name of a relation's kind, as users read it: "bakiye", "çarpım", ...
std::string kind_name(const std::string& kind);

}  // namespace checks
