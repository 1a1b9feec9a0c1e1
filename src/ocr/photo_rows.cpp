// A receipt's first item lines put back on its table: under the shop's centred heading lines the
// table finders may start the table a line or two late, and those item lines are then lost.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cells/cells.hpp"
#include "photo_stages.hpp"

namespace ocr {

using reader::rect;
using reader::text_line;

namespace {

// A line above the table joins it only this close: its rows' own pitch, with some give for a
// crumpled paper's uneven lines.
constexpr double MAX_PITCH_SHARE = 1.4;
// A word belongs to a column when its middle lies within the column's words or this share of
// a row's height beyond them.
constexpr double COLUMN_GIVE = 0.5;

struct span {
    double x0 = 1e300, x1 = -1e300;
    bool empty() const { return x0 > x1; }
};

// Each column's extent across, from the boxes of its cells in rows with an amount at their end:
// a heading or a closing line across the table would widen its first column over the others.
std::vector<span> column_spans(const table& t) {
    std::vector<span> out(t.cells.empty() ? 0 : t.cells.front().size());
    for (const auto& row : t.cell_boxes)
        for (size_t c = 0; c < row.size() && c < out.size() && row.back(); ++c)
            if (row[c])
                out[c].x0 = std::min(out[c].x0, row[c]->x0),
                out[c].x1 = std::max(out[c].x1, row[c]->x1);
    return out;
}

// The median distance between the tops of neighbouring rows; 0 when the table has one row.
double row_pitch(const table& t) {
    std::vector<double> tops, steps;
    for (const auto& row : t.cell_boxes) {
        double top = 1e300;
        for (const auto& b : row)
            if (b) top = std::min(top, b->y0);
        if (top < 1e300) tops.push_back(top);
    }
    for (size_t i = 1; i < tops.size(); ++i) steps.push_back(tops[i] - tops[i - 1]);
    if (steps.empty()) return 0;
    std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() / 2),
                     steps.end());
    return steps[steps.size() / 2];
}

// The line cut into the table's columns: every word within one column, the last column (the
// amounts) filled and one other; nullopt when it does not fit so.
std::optional<std::vector<std::string>> fit_columns(const text_line& line,
                                                    const std::vector<span>& cols) {
    std::vector<std::string> cells(cols.size());
    const double give = COLUMN_GIVE * (line.box.y1 - line.box.y0);
    for (const auto& w : line.words) {
        const double mid = (w.box.x0 + w.box.x1) / 2;
        size_t at = cols.size();
        for (size_t c = 0; c < cols.size(); ++c)
            if (!cols[c].empty() && mid >= cols[c].x0 - give && mid <= cols[c].x1 + give) at = c;
        if (at == cols.size()) return std::nullopt;
        cells[at] += (cells[at].empty() ? "" : " ") + w.text;
    }
    const long filled =
        std::count_if(cells.begin(), cells.end(), [](const std::string& s) { return !s.empty(); });
    if (cols.size() < 2 || cells.back().empty() || filled < 2) return std::nullopt;
    return cells;
}

}  // namespace

void take_item_lines_above(table& t, const std::vector<text_line>& lines) {
    if (t.cells.empty() || t.cell_boxes.size() != t.cells.size()) return;
    const std::vector<span> cols = column_spans(t);
    const double pitch = row_pitch(t);
    if (pitch <= 0) return;
    // Lines above the table, nearest first.
    std::vector<const text_line*> above;
    for (const auto& l : lines)
        if (l.box.y1 <= t.box.y0 + pitch / 4) above.push_back(&l);
    std::sort(above.begin(), above.end(),
              [](const text_line* a, const text_line* b) { return a->box.y0 > b->box.y0; });
    double top = t.box.y0;
    for (const text_line* l : above) {
        if (top - l->box.y0 > MAX_PITCH_SHARE * pitch) break;
        const auto cells = fit_columns(*l, cols);
        if (!cells) break;
        std::vector<std::optional<std::string>> row(cols.size());
        std::vector<std::optional<rect>> boxes(cols.size());
        for (size_t c = 0; c < cols.size(); ++c)
            if (!(*cells)[c].empty()) {
                row[c] = (*cells)[c];
                boxes[c] = rect{cols[c].x0, l->box.y0, cols[c].x1, l->box.y1};
            }
        t.cells.insert(t.cells.begin(), std::move(row));
        t.cell_boxes.insert(t.cell_boxes.begin(), std::move(boxes));
        t.box.y0 = top = l->box.y0;
    }
}

}  // namespace ocr
