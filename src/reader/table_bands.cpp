// Tables under a ruled header band: a row of ruled cells holding the column names, with the rows
// under it set without rules (receipts, e-Arşiv prints, price lists). The band gives the columns;
// the rows go on while their words stay inside them.

#include <algorithm>
#include <cmath>

#include "aligned_stages.hpp"
#include "table_stages.hpp"

namespace reader::tables {

namespace {

using aligned::centre;
using aligned::numeric;
using aligned::unite;

// A header band names three columns at least: fewer are a box round a title or a label.
constexpr size_t band_min_columns = 3;
// A word may stand over its column's side by this much (points): cells are padded, text is not
// always kept inside the padding.
constexpr double band_overhang = 1.5;
// A row follows the one above within this many line heights; the first one the band as closely.
constexpr double band_row_gap_heights = 1.2;

struct band_row {
    std::vector<std::string> cells;
    rect box;
};

size_t column_at(const std::vector<rect>& cols, double x) {
    for (size_t c = 0; c < cols.size(); ++c)
        if (x >= cols[c].x0 && x < cols[c].x1) return c;
    return cols.size();
}

// Words of a cell joined by a space, its lines (a wrapped name) by a line feed, as ruled cells.
void append(std::string& cell, const std::string& text, char joint = ' ') {
    if (!cell.empty()) cell += joint;
    cell += text;
}

// The words of `l` within the band's width, or nothing when a word runs over its sides.
std::optional<text_line> within_band(const text_line& l, const rect& band) {
    text_line out;
    for (const word& w : l.words) {
        const double cx = centre(w);
        if (cx < band.x0 || cx > band.x1) continue;
        if (w.box.x0 < band.x0 - band_overhang || w.box.x1 > band.x1 + band_overhang)
            return std::nullopt;
        out.box = out.words.empty() ? w.box : unite(out.box, w.box);
        out.words.push_back(w);
    }
    return out;
}

// The line as a row of the band's columns; nothing where it is no such row: a word over a
// column's side, a phrase of text running from one column into the next (a totals label set
// across columns), or text where the rows above held numbers only.
std::optional<band_row> row_of(const text_line& l, const std::vector<rect>& cols,
                               const std::vector<char>& numbers_only) {
    band_row r{std::vector<std::string>(cols.size()), l.box};
    size_t last_col = cols.size();
    const word* last = nullptr;
    for (const word& w : l.words) {
        const size_t c = column_at(cols, centre(w));
        if (c == cols.size()) return std::nullopt;
        if (w.box.x0 < cols[c].x0 - band_overhang || w.box.x1 > cols[c].x1 + band_overhang)
            return std::nullopt;
        // An item number right against its name is set so by the column widths; two words of
        // text a space apart in two columns are one phrase across them.
        if (last && c != last_col && !stand_apart(*last, w) && !numeric(last->text) &&
            !numeric(w.text))
            return std::nullopt;
        if (numbers_only[c] && !numeric(w.text)) return std::nullopt;
        append(r.cells[c], w.text);
        last = &w;
        last_col = c;
    }
    return r;
}

size_t filled(const band_row& r) {
    return static_cast<size_t>(std::count_if(r.cells.begin(), r.cells.end(),
                                             [](const std::string& s) { return !s.empty(); }));
}

}  // namespace

std::optional<table> banded_table(const table_frame& band, const std::vector<text_line>& lines) {
    std::vector<rect> cols = band.cells;
    std::sort(cols.begin(), cols.end(), [](const rect& a, const rect& b) { return a.x0 < b.x0; });
    if (cols.size() < band_min_columns) return std::nullopt;
    const rect& box = band.box;
    band_row header{std::vector<std::string>(cols.size()), box};
    auto below = std::lower_bound(lines.begin(), lines.end(), box.y0,
                                  [](const text_line& l, double y) { return l.box.y1 < y; });
    for (; below != lines.end() && (below->box.y0 + below->box.y1) / 2 < box.y1; ++below) {
        if ((below->box.y0 + below->box.y1) / 2 < box.y0) continue;
        for (const word& w : below->words)
            if (const size_t c = column_at(cols, centre(w)); c < cols.size())
                append(header.cells[c], w.text);
    }
    // A header names its columns: a band holding numbers is a row of data (a shaded stripe).
    if (filled(header) < band_min_columns ||
        std::any_of(header.cells.begin(), header.cells.end(), numeric))
        return std::nullopt;

    std::vector<band_row> rows;
    std::vector<char> numbers_only(cols.size(), 0);  // columns whose rows all held numbers
    std::vector<size_t> numbers(cols.size(), 0), texts(cols.size(), 0);
    double bottom = box.y1, height = box.y1 - box.y0;
    for (auto it = below; it != lines.end(); ++it) {
        const std::optional<text_line> part = within_band(*it, box);
        if (!part) break;
        if (part->words.empty()) continue;
        if (part->box.y0 - bottom > band_row_gap_heights * height) break;
        std::optional<band_row> r = row_of(*part, cols, numbers_only);
        if (!r) break;
        // A line of text in one column alone carries on the cell above (a wrapped name).
        if (filled(*r) == 1 && !rows.empty()) {
            const size_t c = column_at(cols, centre(part->words.front()));
            if (!rows.back().cells[c].empty() && !numeric(r->cells[c])) {
                append(rows.back().cells[c], r->cells[c], '\n');
                rows.back().box = unite(rows.back().box, r->box);
                bottom = r->box.y1;
                continue;
            }
        }
        if (filled(*r) < 2) break;
        for (size_t c = 0; c < cols.size(); ++c) {
            if (r->cells[c].empty()) continue;
            (numeric(r->cells[c]) ? numbers : texts)[c]++;
            numbers_only[c] = numbers[c] > 0 && texts[c] == 0;
        }
        height = r->box.y1 - r->box.y0;
        bottom = r->box.y1;
        rows.push_back(std::move(*r));
    }
    const bool any_number =
        std::any_of(numbers_only.begin(), numbers_only.end(), [](char n) { return n != 0; });
    if (rows.empty() || !any_number) return std::nullopt;

    table out{"aligned", box, {}, {}};
    rows.insert(rows.begin(), std::move(header));
    for (const band_row& r : rows) {
        out.box = unite(out.box, r.box);
        auto& cells = out.cells.emplace_back();
        auto& boxes = out.cell_boxes.emplace_back();
        for (size_t c = 0; c < cols.size(); ++c) {
            cells.push_back(r.cells[c]);
            boxes.push_back(rect{cols[c].x0, r.box.y0, cols[c].x1, r.box.y1});
        }
    }
    return out;
}

}  // namespace reader::tables
