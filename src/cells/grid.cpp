// Grid helpers: blank rows and columns, fill ratio, sheet names cut to a title's length.
#include "cells/grid.hpp"

#include <algorithm>

#include "cells/cells.hpp"

namespace cells {

namespace {

bool blank(const std::string& s) { return trim(s).empty(); }

// The first `n` characters (code points) of UTF-8 text.
std::string cut_chars(const std::string& s, size_t n) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // A byte that is not a continuation byte starts a character, so the cut falls between
        // characters. With n = 2, "aşb" is cut at byte 3, where "b" starts.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == n)
            return s.substr(0, i);
    }
    return s;
}

}  // namespace

std::string sheet_name(const std::string& name) { return cut_chars(name, MAX_TITLE_LENGTH); }

std::string page_sheet_name(int page, const std::string& part) {
    std::string name = std::string("S").append(std::to_string(page));
    // The cut in the return comes after the part is joined, so the prefix counts towards the
    // limit: page 3 with "T2" gives "S3-T2".
    if (!part.empty()) name.append("-").append(part);
    return sheet_name(name);
}

sheet_values values_of(const sheet& s) {
    sheet_values out;
    out.name = s.name;
    out.rows.reserve(s.rows.size());
    // Each string is stored as the text alternative of a cell_value, so "12" is still a text here.
    for (const auto& r : s.rows) out.rows.emplace_back(r.begin(), r.end());
    return out;
}

kept_cells kept_cells_of(const grid& rows) {
    kept_cells kept;
    size_t width = 0;
    for (const auto& r : rows) width = std::max(width, r.size());
    // Sized by the widest row, so that rows of unequal length can all mark their columns.
    std::vector<bool> used(width, false);
    for (size_t i = 0; i < rows.size(); ++i) {
        bool any = false;
        for (size_t c = 0; c < rows[i].size(); ++c) {
            // One non-blank cell is enough to keep both its row and its column.
            if (blank(rows[i][c])) continue;
            any = true;
            used[c] = true;
        }
        if (any) kept.rows.push_back(i);
    }
    for (size_t c = 0; c < width; ++c) {
        if (used[c]) kept.cols.push_back(c);
    }
    return kept;
}

grid clean_grid(const grid& rows) {
    const kept_cells kept = kept_cells_of(rows);
    grid out;
    out.reserve(kept.rows.size());
    for (size_t r : kept.rows) {
        std::vector<std::string> row;
        row.reserve(kept.cols.size());
        // A row that ends before a kept column gets an empty text there: {"a", "", "b"} and {"c"}
        // become {"a", "b"} and {"c", ""}.
        for (size_t c : kept.cols) row.push_back(c < rows[r].size() ? rows[r][c] : std::string());
        out.push_back(std::move(row));
    }
    return out;
}

double fill_ratio(const grid& rows) {
    size_t all = 0, filled = 0;
    for (const auto& r : rows) {
        // Counts the cells a row really has, without padding: {"a", ""} and {"b"} give 2/3.
        all += r.size();
        for (const auto& c : r) filled += blank(c) ? 0 : 1;
    }
    return all == 0 ? 0.0 : static_cast<double>(filled) / static_cast<double>(all);
}

}  // namespace cells
