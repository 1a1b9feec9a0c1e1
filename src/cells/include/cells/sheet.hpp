// The records that pass between extraction, the service and the writers.
#pragma once

#include <array>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "cells/cells.hpp"

namespace engine {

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

// What extract_pdf returns.
struct extraction_result {
    std::vector<sheet> sheets;
    bool scanned = false;
    bool ocr_used = false;
    bool ocr_available = false;
    std::optional<std::string> profile;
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
    std::vector<std::size_t> text_columns{};     // zero-based columns written as texts, never as numbers
    std::vector<std::size_t> percent_columns{};  // zero-based columns whose numbers are percents
};

}  // namespace engine
