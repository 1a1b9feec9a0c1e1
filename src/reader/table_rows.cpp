// Rows that the rules leave out: a table whose columns are ruled and whose rows are not (an
// e-Arşiv print's items between its header and its foot) draws one tall cell per column, each
// holding the column's entries one under the other. Their lines, which run across the cells at
// one height, are its rows. Rows of several lines each are entries grouped by the rules.

#include <algorithm>
#include <cmath>

#include "aligned_stages.hpp"
#include "table_stages.hpp"

namespace reader::tables {

namespace {

using aligned::centre;
using aligned::unite;

// A grid row is cut into rows of text when at least this many of its lines hold words in two
// cells or more, and as many cells hold as many numbers one under the other: one such line and
// others in one cell is a row with a wrapped name, and cells wrapped alike ("Sıra" over "No",
// "1.150,00" over "TL", an IBAN over two lines) hold one entry each.
constexpr size_t rows_in_a_row = 2;

struct text_row {
    std::vector<std::string> cells;
    rect box;
    size_t filled = 0;
};

// Row r of `t` as rows of text, or nothing when it is one row: a row whose every position is a
// cell of its own and whose lines run across its cells.
std::vector<text_row> rows_of_text(const table& t, size_t r, const std::vector<text_line>& lines) {
    const auto& boxes = t.cell_boxes[r];
    // Every cell of the row its own and as high as the row: a cell spanning rows down (the blank
    // beside a totals box) holds the lines of other rows.
    if (std::any_of(boxes.begin(), boxes.end(), [&](const auto& b) {
            return !b.has_value() || std::fabs(b->y0 - boxes.front()->y0) > tolerance ||
                   std::fabs(b->y1 - boxes.front()->y1) > tolerance;
        }))
        return {};
    rect row = *boxes.front();
    for (const auto& b : boxes) row = unite(row, *b);
    std::vector<text_row> out;
    size_t across = 0;
    std::vector<size_t> numbers(boxes.size(), 0);  // lines with a number, per cell
    for (const text_line& l : lines_within(lines, row)) {
        text_row tr{std::vector<std::string>(boxes.size()), l.box, 0};
        for (const word& w : l.words) {
            const double cx = centre(w);
            const auto cell = std::find_if(boxes.begin(), boxes.end(), [&](const auto& b) {
                return cx >= b->x0 && cx < b->x1;
            });
            if (cell == boxes.end()) continue;
            std::string& text = tr.cells[static_cast<size_t>(cell - boxes.begin())];
            tr.filled += text.empty();
            if (!text.empty()) text += ' ';
            text += w.text;
        }
        if (tr.filled == 0) continue;
        across += tr.filled >= 2;
        for (size_t c = 0; c < tr.cells.size(); ++c)
            numbers[c] += !tr.cells[c].empty() && aligned::numeric(tr.cells[c]);
        // A line in one cell alone carries on that cell of the row above (a wrapped name).
        if (tr.filled == 1 && !out.empty()) {
            for (size_t c = 0; c < tr.cells.size(); ++c) {
                if (tr.cells[c].empty()) continue;
                std::string& above = out.back().cells[c];
                above += above.empty() ? tr.cells[c] : "\n" + tr.cells[c];
            }
            out.back().box = unite(out.back().box, tr.box);
            continue;
        }
        out.push_back(std::move(tr));
    }
    const auto stacked =
        std::count_if(numbers.begin(), numbers.end(), [](size_t n) { return n >= rows_in_a_row; });
    if (across < rows_in_a_row || static_cast<size_t>(stacked) < rows_in_a_row) return {};
    return out;
}

}  // namespace

void split_unruled_rows(table& t, const std::vector<text_line>& lines) {
    // One such row is a body ruled only between its columns; rows of several lines each are
    // entries grouped by the rules (five states a row), and stay as drawn.
    size_t found = t.cells.size();
    std::vector<text_row> rows;
    for (size_t r = 0; r < t.cells.size(); ++r) {
        std::vector<text_row> here = rows_of_text(t, r, lines);
        if (here.empty()) continue;
        if (found < t.cells.size()) return;
        found = r;
        rows = std::move(here);
    }
    if (found < t.cells.size()) {
        const size_t r = found;
        std::vector<std::vector<std::optional<std::string>>> cells;
        std::vector<std::vector<std::optional<rect>>> boxes;
        for (size_t k = 0; k < rows.size(); ++k) {
            // Each row reaches down to the next one, the last to the grid row's foot.
            const double y0 = k == 0 ? t.cell_boxes[r][0]->y0 : rows[k].box.y0;
            const double y1 = k + 1 < rows.size() ? rows[k + 1].box.y0 : t.cell_boxes[r][0]->y1;
            auto& row_cells = cells.emplace_back();
            auto& row_boxes = boxes.emplace_back();
            for (size_t c = 0; c < rows[k].cells.size(); ++c) {
                row_cells.push_back(rows[k].cells[c]);
                const rect& b = *t.cell_boxes[r][c];
                row_boxes.push_back(rect{b.x0, y0, b.x1, y1});
            }
        }
        const auto at = static_cast<std::ptrdiff_t>(r);
        t.cells.erase(t.cells.begin() + at);
        t.cell_boxes.erase(t.cell_boxes.begin() + at);
        t.cells.insert(t.cells.begin() + at, cells.begin(), cells.end());
        t.cell_boxes.insert(t.cell_boxes.begin() + at, boxes.begin(), boxes.end());
    }
}

}  // namespace reader::tables
