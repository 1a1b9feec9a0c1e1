// The records that pass between extraction, the service and the writers.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cells/cells.hpp"

namespace cells {

// Characters (code points) a sheet's title may have: Excel's own limit, which every name we
// give a sheet keeps.
inline constexpr std::size_t MAX_TITLE_LENGTH = 31;

// Rows of cell texts. Grids made by extraction are rectangular, without blank rows or columns.
using grid = std::vector<std::vector<std::string>>;

// One tab of an extraction result. kind: "table", "text", "ocr" or "profil".
struct sheet {
    std::string name;
    grid rows;
    std::string kind;
    int page = 0;  // 1-based page of the PDF the sheet came from; 0 when not one page
    // A table's box on its page: x0, y0, x1, y1 in points from the displayed page's top left.
    std::optional<std::array<double, 4>> box{};
    // For a table read from the PDF's text: each cell's box in the same frame, row for row and
    // column for column with `rows`; nullopt where the reader knows none (cells a span covers).
    std::vector<std::vector<std::optional<std::array<double, 4>>>> cell_boxes{};
    bool operator==(const sheet&) const = default;
};

// Text of a page with tables that no table holds, kept when it holds amounts (a totals box or
// a slip's figures the table finders refused): its lines as rows, and how many amounts they hold.
struct outside_text {
    int page = 0;  // 1-based
    grid rows;
    int amounts = 0;
    bool operator==(const outside_text&) const = default;
};

// A page that could not be read, and why, in words for the user.
struct page_failure {
    int page = 0;  // 1-based
    std::string reason;
    bool operator==(const page_failure&) const = default;
};

// What extract_pdf returns.
struct extraction_result {
    std::vector<sheet> sheets;
    std::vector<outside_text> outside;  // page order; pages without amounts outside have none
    bool scanned = false;
    bool ocr_used = false;
    bool ocr_available = false;
    std::optional<std::string> profile;
    std::vector<page_failure> ocr_failed{};  // pages the OCR pass could not read, in page order
    // First and last page (from 1) that the document states but its page tree does not hold.
    std::optional<std::pair<int, int>> missing_pages;
};

// "Sayfa 6 okunamadı", or "Sayfa 6–1.000.000 okunamadı" for a run of pages.
std::string missing_pages_text(int first, int last);

// A sheet as it comes back from the page for saving: cells may be numbers or nulls,
// rows may differ in length, the name may be missing.
struct sheet_values {
    std::optional<std::string> name;
    value_grid rows;
    std::vector<std::size_t>
        text_columns{};  // zero-based columns written as texts, never as numbers
    std::vector<std::size_t> percent_columns{};  // zero-based columns whose numbers are percents
    // Single cells whose numbers are percents: {row, column}, zero-based.
    std::vector<std::array<std::size_t, 2>> percent_cells{};
    std::vector<std::size_t> date_columns{};  // zero-based columns whose dates become Excel dates
};

}  // namespace cells
