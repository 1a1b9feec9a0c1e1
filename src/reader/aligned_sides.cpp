// Two tables side by side, read as one because their rows share lines ("Döviz Alış Satış"
// beside "Altın Alış Satış"): the table is cut before a column of labels that follows a column
// of numbers, when the first column of each part is one of labels too (text, each entry
// different: names, not units such as "Adet") and each part ends in numbers. Each part keeps
// the rows it has text in; a part of fewer than three such rows leaves the table whole.

#include <algorithm>

#include "aligned_stages.hpp"
#include "aligned_thresholds.hpp"

namespace reader::tables::aligned {

namespace {

std::string text(const table& t, size_t r, size_t c) {
    return t.cells[r][c] ? *t.cells[r][c] : std::string();
}

// Column c below the header holds numbers.
bool numbers(const table& t, size_t c) {
    size_t seen = 0, n = 0;
    for (size_t r = 1; r < t.cells.size(); ++r)
        if (!text(t, r, c).empty()) ++seen, n += numeric(text(t, r, c));
    return seen > 0 && at_least(n, seen, number_column);
}

// Column c below the header holds labels: text, each entry different.
bool labels(const table& t, size_t c) {
    std::vector<std::string> seen;
    size_t n = 0;
    for (size_t r = 1; r < t.cells.size(); ++r) {
        std::string s = text(t, r, c);
        if (s.empty()) continue;
        n += !numeric(s);
        seen.push_back(std::move(s));
    }
    const size_t all = seen.size();
    std::sort(seen.begin(), seen.end());
    const auto distinct = static_cast<size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
    return distinct >= label_min_distinct && at_least(n, all, label_text) &&
           at_least(distinct, all, label_distinct);
}

// Columns [c0, c1) of `t`, the rows it has text in.
table part_of(const table& t, size_t c0, size_t c1) {
    table part;
    part.kind = t.kind;
    bool first = true;
    for (size_t r = 0; r < t.cells.size(); ++r) {
        bool any = false;
        for (size_t c = c0; c < c1; ++c) any = any || !text(t, r, c).empty();
        if (!any) continue;
        part.cells.emplace_back(t.cells[r].begin() + static_cast<std::ptrdiff_t>(c0),
                                t.cells[r].begin() + static_cast<std::ptrdiff_t>(c1));
        part.cell_boxes.emplace_back(t.cell_boxes[r].begin() + static_cast<std::ptrdiff_t>(c0),
                                     t.cell_boxes[r].begin() + static_cast<std::ptrdiff_t>(c1));
        // A cell that spanned into this part from the other starts here.
        if (!part.cells.back().front()) {
            part.cells.back().front() = "";
            for (size_t c = c0; c-- > 0;)
                if (t.cell_boxes[r][c]) {
                    part.cell_boxes.back().front() = *t.cell_boxes[r][c];
                    break;
                }
        }
        for (const auto& b : part.cell_boxes.back())
            if (b) {
                part.box = first ? *b : unite(part.box, *b);
                first = false;
            }
    }
    return part;
}

}  // namespace

std::vector<table> split_side_by_side(table t) {
    const size_t cols = t.cells.empty() ? 0 : t.cells.front().size();
    std::vector<table> out;
    if (cols >= side_min_columns && labels(t, 0))
        for (size_t k = 2; k + 1 < cols; ++k) {
            if (!numbers(t, k - 1) || !labels(t, k) || !numbers(t, cols - 1)) continue;
            table left = part_of(t, 0, k), right = part_of(t, k, cols);
            if (left.cells.size() < side_min_rows || right.cells.size() < side_min_rows) break;
            out.push_back(std::move(left));
            out.push_back(std::move(right));
            return out;
        }
    out.push_back(std::move(t));
    return out;
}

}  // namespace reader::tables::aligned
