// The stages of the checks: numbers read from cell texts, the chance rule, and each family of
// relations tried over the numeric columns.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cells/sheet.hpp"
#include "checks/checks.hpp"

namespace checks {

// A cell read as a number: its value, the decimals it shows, and whether it is marked as a
// percentage.
struct number {
    double value = 0;
    int decimals = 0;
    bool percent = false;
};
std::optional<number> read_number(const std::string& text);
// Half a unit of the last decimal shown: how far the printed value may lie from the true one.
double half_unit(const number& n);
// The same for a number that goes into a computation: one shown without decimals is a count or
// a whole amount, taken as exact (rounding shows in the decimals of results).
double operand_half(const number& n);

using number_grid = std::vector<std::vector<std::optional<number>>>;
number_grid read_numbers(const cells::grid& rows);
// Columns with enough numbers to take part in a relation.
std::vector<std::size_t> numeric_columns(const number_grid& numbers);
// Largest minus smallest value of a column: the range a chance value would fall in.
double spread(const number_grid& numbers, std::size_t column);

// One row's test of a relation. `delta` is printed minus computed (when it fails).
struct row_test {
    std::size_t row = 0;
    bool holds = false;
    bool informative = false;  // a row that chance could match: no zero or unit operand
    double evidence = 0;       // log10 of how unlikely a chance match on this row is
    double delta = 0;
    std::size_t from = 0;  // the first row it reads (a total: the first row it adds up)
};
// How unlikely a chance match is on one row: a window of +-tol in a range `range` wide.
double row_evidence(double tol, double range);
// A relation that holds on none of the first rows it can be tried on is tried no further: the
// document's own arithmetic holds on most rows, and a sheet of thousands of rows stays quick to
// check again as the user types (each of a thousand column choices costs a few rows).
inline constexpr std::size_t PROBE_ROWS = 20;
bool hopeless(const std::vector<row_test>& tests);
// The chance rule: does this set of row tests establish the relation?
bool established(const std::vector<row_test>& tests);
// The number of rows where it holds.
int held_count(const std::vector<row_test>& tests);

// A relation found, with the tests behind it (for placing the blame when several fail).
struct trial {
    check found;
    std::vector<row_test> tests;
};
check as_check(const std::string& kind, std::vector<std::size_t> columns,
               const std::vector<row_test>& tests);

std::optional<trial> best_balance(const number_grid& numbers, const std::vector<std::size_t>& cols);
// `skip`: rows that sum up others (totals, VAT lines) and take part in no row relation.
std::vector<trial> row_relations(const number_grid& numbers, const std::vector<bool>& skip,
                                 const std::vector<std::size_t>& cols);
// Rows labelled as summing up the others: "Toplam", "Genel toplam", "KDV", "Yekün", "Total".
std::vector<bool> summary_rows(const cells::grid& rows);
std::vector<trial> totals(const cells::grid& rows, const number_grid& numbers,
                          const std::vector<std::size_t>& cols);
// A column of percentages (marked with "%" in its cells or header) whose rows sum to 100.
std::optional<trial> percent_shares(const cells::grid& rows, const number_grid& numbers,
                                    std::size_t column, const std::vector<bool>& summary);

}  // namespace checks
