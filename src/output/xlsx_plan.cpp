// The pure decisions of the workbook plan: titles, widths, header, borders.
#include "output/xlsx_plan.hpp"

#include <algorithm>

#include "cells/cell_view.hpp"
#include "cells/utf8.hpp"

namespace output {

using cells::as_view;
using cells::cell_value;
using cells::cell_view;
using cells::clean;
using cells::clean_view;
using cells::MAX_TITLE_LENGTH;
using cells::text_form;
using cells::value_row;
namespace utf8 = cells::utf8;

// Derives titles, widths, header band and borders from the rows, without touching a file.
// style_plan finds the column count and whether row 1 is a header, and style_sheet stores the
// outcome in the plan, so `rows` and `clean_on_write` must be set before either is called.
// sheet_title stands apart: its only state is the caller's `used` set, which must be shared by all
// titles of one workbook.
std::string sheet_title(const std::optional<std::string>& name, std::set<std::string>& used) {
    const std::string base(
        utf8::prefix(name && !name->empty() ? *name : std::string("Sayfa"), MAX_TITLE_LENGTH));
    std::string title = base;
    // Excel wants titles to differ regardless of letter case, so the comparison folds case.
    for (long long k = 2; used.contains(utf8::fold_case(title)); ++k) {
        std::string suffix = "_";
        suffix += std::to_string(k);
        // Room for "_" and two digits, so that most titles keep the same stem.
        const std::size_t stem =
            std::min<std::size_t>(MAX_TITLE_LENGTH - 3, MAX_TITLE_LENGTH - suffix.size());
        // Cut from `base`, not from the last attempt, so a second clash gives "S1_3" and not
        // "S1_2_3". Suffixes up to "_99" share one stem length; "_100" takes one character more
        // from it.
        title = std::string(utf8::prefix(base, stem)) + suffix;
    }
    used.insert(utf8::fold_case(title));
    return title;
}

namespace {

// Texts are measured in code points, so "ağ" counts 2 although it has three bytes. Null counts 0.
std::size_t view_length(const cell_view& v) {
    if (auto t = std::get_if<std::string_view>(&v)) return utf8::length(*t);
    if (auto i = std::get_if<long long>(&v)) return text_form(*i).size();
    if (auto d = std::get_if<double>(&v)) return text_form(*d).size();
    return 0;
}

}  // namespace

std::size_t text_length(const cell_value& normalised) {
    if (auto s = std::get_if<std::string>(&normalised)) return utf8::length(*s);
    if (std::holds_alternative<std::monostate>(normalised)) return 0;
    return text_form(normalised).size();
}

std::size_t column_count(std::span<const value_row> rows) {
    std::size_t n = 0;
    for (const auto& row : rows) n = std::max(n, row.size());
    return n;
}

std::size_t used_row_count(std::span<const value_row> rows) {
    for (std::size_t i = rows.size(); i > 0; --i) {
        // A row counts once it has an element, even a null one. Empty rows in between are
        // included: sizes 1, 0, 2, 0 give 3.
        if (!rows[i - 1].empty()) return i;
    }
    return 0;
}

std::vector<double> column_widths(std::span<const value_row> rows, std::size_t ncols,
                                  bool clean_first) {
    std::vector<std::size_t> longest(ncols, 0);
    std::string scratch;
    for (const auto& row : rows) {
        const std::size_t n = std::min(row.size(), ncols);
        for (std::size_t c = 0; c < n; ++c) {
            // Measures what will be written: cleaned when the sheet is cleaned on writing, else as
            // it is. The view is used before `scratch` serves the next cell.
            const cell_view v = clean_first ? clean_view(row[c], scratch) : as_view(row[c]);
            longest[c] = std::max(longest[c], view_length(v));
        }
    }
    std::vector<double> widths(ncols);
    for (std::size_t c = 0; c < ncols; ++c) {
        const double fitted = longest[c] == 0 ? MIN_WIDTH : static_cast<double>(longest[c] + 2);
        // A longest text of 12 gives 14, one of 3 is raised from 5 to 10, and one of 100 is cut
        // from 102 to 60.
        widths[c] = std::clamp(fitted, MIN_WIDTH, MAX_WIDTH);
    }
    return widths;
}

bool header_row(const value_row& normalised) {
    return std::any_of(normalised.begin(), normalised.end(), [](const cell_value& v) {
        auto s = std::get_if<std::string>(&v);
        return s && !s->empty();
    });
}

void style_sheet(sheet_plan& ws, std::size_t ncols, bool header_written) {
    if (ncols == 0) return;
    const auto widths = column_widths(ws.rows, ncols, ws.clean_on_write);
    for (std::size_t c = 0; c < ncols; ++c) ws.widths[c] = widths[c];
    if (header_written) {
        ws.header_cols = ncols;
        ws.freeze = cell_pos{1, 0};
    }
    // Empty rows at the end stay outside the border, those in the middle inside it.
    ws.border_rows = used_row_count(ws.rows);
    ws.border_cols = ncols;
}

void style_plan(sheet_plan& ws) {
    const std::size_t ncols = column_count(ws.rows);
    if (ncols == 0) return;
    bool header = false;
    if (!ws.rows.empty() && !ws.rows[0].empty()) {
        if (ws.clean_on_write) {
            // Only the first row is copied and cleaned, because the header test must see the
            // values as they will be written: a text that clean() turns into a number does not
            // make a header.
            value_row first;
            first.reserve(ws.rows[0].size());
            for (const auto& v : ws.rows[0]) first.push_back(clean(v));
            header = header_row(first);
        } else {
            header = header_row(ws.rows[0]);
        }
    }
    style_sheet(ws, ncols, header);
}

std::string cell_name(cell_pos at) {
    std::string letters;
    // Letters have no zero digit, hence the n - 1 in both places. Column 27 starts with n = 28,
    // which gives "B" and leaves n = 1, which gives "A" in front: "AB". Column 25 gives "Z" and
    // stops.
    for (std::size_t n = at.col + 1; n > 0; n = (n - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return letters + std::to_string(at.row + 1);
}

}  // namespace output
