// Wrapped cells: a line that misses most of a table's key columns carries on a cell of the row
// next to it when that cell's line next to it could not have taken one more word; otherwise it
// is a row of its own (a section's title, a note). A table ends with a row, not a note.

#include <algorithm>
#include <cmath>
#include <limits>

#include "aligned_stages.hpp"
#include "aligned_thresholds.hpp"

namespace reader::tables::aligned {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// What tells a row from a line that carries on a cell, measured over the rows as built.
struct row_measures {
    size_t cols = 0;
    // Key columns: those filled on three quarters of the lines with several phrases.
    std::vector<char> key;
    size_t keys = 0;
    // Columns of numbers, dates and codes: they never wrap, so a line of text in one of them is
    // a row of its own (a section's heading in a price list's code column).
    std::vector<char> of_numbers;
    std::vector<double> widest;  // per column, the widest first line of a cell
    double row_gap = -infinity;  // the usual gap above a row with key columns

    size_t keys_in(const built_row& r) const {
        size_t n = 0;
        for (size_t c = 0; c < cols; ++c) n += key[c] && r.cells[c];
        return n;
    }
    // A line that misses most key columns and fills fewer than half the columns may carry on a
    // cell; one that fills more is a row with empty cells (the lower rows of a shorter side
    // table).
    bool loose(const built_row& r) const {
        const size_t used = static_cast<size_t>(std::count_if(
            r.cells.begin(), r.cells.end(), [](const auto& c) { return c.has_value(); }));
        return 2 * keys_in(r) <= keys && 2 * used < cols &&
               std::count(r.spanned.begin(), r.spanned.end(), 1) == 0;
    }
    // Whether `upper`'s last lines and `lower`'s first lines are one wrapped cell in every
    // column that `part` (one of the two) fills.
    bool wrapped(const built_row& upper, const built_row& lower, const built_row& part) const {
        for (size_t c = 0; c < cols; ++c) {
            if (!part.cells[c]) continue;
            if (of_numbers[c] && !numeric(*part.cells[c])) return false;
            if (!upper.cells[c] || !lower.cells[c] || upper.spanned[c] || lower.spanned[c])
                return false;
            // Two numbers one above the other are two rows: amounts do not wrap (a subtotal
            // under the last row).
            if (of_numbers[c] && numeric(*upper.cells[c]) && numeric(*lower.cells[c])) return false;
            if (upper.last_width[c] + lower.space[c] + lower.first_word[c] <=
                widest[c] - wrap_slack)
                return false;
        }
        return true;
    }
    // Whether the two stand closer than rows do, by more than positions rounded to whole points
    // make.
    bool tight(const built_row& upper, const built_row& lower, const built_row& part) const {
        for (size_t c = 0; c < cols; ++c) {
            if (part.cells[c] && of_numbers[c] && !numeric(*part.cells[c])) return false;
            if (of_numbers[c] && upper.cells[c] && lower.cells[c] && numeric(*upper.cells[c]) &&
                numeric(*lower.cells[c]))
                return false;
        }
        const double margin =
            std::max(tight_margin_points,
                     tight_margin_lines * std::max(upper.y1 - upper.y0, lower.y1 - lower.y0));
        return lower.y0 - upper.y1 + margin <= row_gap;
    }
};

bool counted(const built_row& r) { return !r.spanning && r.phrases >= 2; }

row_measures measure(const std::vector<built_row>& rows, size_t cols, size_t multi) {
    row_measures m;
    m.cols = cols;
    std::vector<size_t> filled(cols, 0);
    m.widest.assign(cols, 0);
    for (const built_row& r : rows) {
        if (counted(r))
            for (size_t c = 0; c < cols; ++c) filled[c] += r.cells[c].has_value();
        for (size_t c = 0; c < cols; ++c)
            if (r.cells[c] && !r.spanned[c]) m.widest[c] = std::max(m.widest[c], r.first_width[c]);
    }
    m.key.assign(cols, 0);
    for (size_t c = 0; c < cols; ++c) {
        m.key[c] = at_least(filled[c], multi, key_column);
        m.keys += m.key[c];
    }
    m.of_numbers.assign(cols, 0);
    for (size_t c = 0; c < cols; ++c) {
        size_t seen = 0, numbers = 0;
        for (size_t i = 1; i < rows.size(); ++i)
            if (counted(rows[i]) && rows[i].cells[c]) {
                ++seen;
                numbers += numeric(*rows[i].cells[c]);
            }
        m.of_numbers[c] = seen > 0 && at_least(numbers, seen, number_column);
    }
    return m;
}

// The usual gap above a row with key columns: between two rows, where a cell's own lines stand
// closer (a description and its detail line) unless the rows are set evenly.
double usual_row_gap(const std::vector<built_row>& rows, const row_measures& m) {
    std::vector<double> row_gaps;
    for (size_t k = 1; k < rows.size(); ++k)
        if (!m.loose(rows[k])) row_gaps.push_back(rows[k].y0 - rows[k - 1].y1);
    return median(std::move(row_gaps), -infinity);
}

void join(built_row& target, const built_row& part, bool before, size_t cols) {
    for (size_t c = 0; c < cols; ++c) {
        if (!part.cells[c]) continue;
        append_text(target.cells[c], *part.cells[c], before);
        if (before) {
            target.first_width[c] = part.first_width[c];
            target.first_word[c] = part.first_word[c];
            target.space[c] = part.space[c];
        } else {
            target.last_width[c] = part.last_width[c];
        }
    }
    target.y0 = std::min(target.y0, part.y0);
    target.y1 = std::max(target.y1, part.y1);
}

// Runs of loose lines between two rows: the widest vertical gap of the run (the last of the
// widest, so evenly set lines go up, as cells are usually set at the top) is the border between
// the two rows; lines above it join the row above and those below it the row below, as far as
// each line wraps onto the next or stands closer to it than rows do. Joined lines are marked
// as continuations.
void join_loose_runs(std::vector<built_row>& rows, const row_measures& m) {
    for (size_t i = 1; i < rows.size();) {
        if (!m.loose(rows[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < rows.size() && m.loose(rows[end])) ++end;
        const bool below_row = end < rows.size();
        size_t border = i;  // lines [i, border) go up, [border, end) go down
        double widest_gap = -infinity;
        for (size_t k = i; k <= end && (k < end || below_row); ++k) {
            const double gap = rows[k].y0 - rows[k - 1].y1;
            if (gap >= widest_gap - even_gap) {
                border = k;
                widest_gap = std::max(widest_gap, gap);
            }
        }
        if (!below_row) border = end;
        size_t up = i;
        while (up < border && (m.wrapped(rows[i - 1], rows[up], rows[up]) ||
                               m.tight(rows[up - 1], rows[up], rows[up]))) {
            join(rows[i - 1], rows[up], false, m.cols);
            rows[up++].continuation = true;
        }
        if (below_row) {
            size_t down = end;
            while (down > std::max(border, up) &&
                   (m.wrapped(rows[down - 1], rows[end], rows[down - 1]) ||
                    m.tight(rows[down - 1], rows[down], rows[down - 1]))) {
                join(rows[end], rows[down - 1], true, m.cols);
                rows[--down].continuation = true;
            }
        }
        i = end;
    }
}

// Whether `line` fills cells only where `row` has none.
bool fills_only_gaps(const built_row& line, const built_row& row) {
    for (size_t c = 0; c < line.cells.size(); ++c)
        if (line.cells[c] && (row.cells[c] || row.spanned[c])) return false;
    return true;
}

// Whether rows [k - n, k + n] stand as one cell centred on row k: loose lines that fill only
// its empty cells, as many above as below, one close under the other, their middle at its own.
bool centred_on(const std::vector<built_row>& rows, size_t k, size_t n, const row_measures& m) {
    const built_row& row = rows[k];
    for (size_t j = k - n; j <= k + n; ++j) {
        if (j != k && (!m.loose(rows[j]) || rows[j].continuation || !fills_only_gaps(rows[j], row)))
            return false;
        if (j > k - n && rows[j].y0 - rows[j - 1].y1 > centred_gap * (row.y1 - row.y0))
            return false;
    }
    const double middle = (rows[k - n].y0 + rows[k + n].y1) / 2;
    return std::abs(middle - (row.y0 + row.y1) / 2) <= centred_offset * (row.y1 - row.y0);
}

// Cells set over several lines and centred on their row, the row's other cells on one line:
// the first lines stand above the row's line, the last below it (an invoice's item name over
// two lines beside its amounts). Each row takes the widest such run of lines around it.
void join_centred_cells(std::vector<built_row>& rows, const row_measures& m) {
    for (size_t k = 1; k + 1 < rows.size(); ++k) {
        if (m.loose(rows[k]) || rows[k].continuation) continue;
        size_t n = std::min({centred_lines_max, k, rows.size() - 1 - k});
        while (n > 0 && !centred_on(rows, k, n, m)) --n;
        for (size_t j = 1; j <= n; ++j) {
            join(rows[k], rows[k - j], true, m.cols);
            join(rows[k], rows[k + j], false, m.cols);
            rows[k - j].continuation = rows[k + j].continuation = true;
        }
    }
}

}  // namespace

void join_wrapped_cells(row_grid& g, size_t multi) {
    auto& rows = g.rows;
    row_measures m = measure(rows, g.cols(), multi);
    if (m.keys < 2) return;
    m.row_gap = usual_row_gap(rows, m);
    join_centred_cells(rows, m);
    // Lines taken into a centred cell are gone before runs of loose lines are looked at.
    std::erase_if(rows, [](const built_row& r) { return r.continuation; });
    join_loose_runs(rows, m);
    std::erase_if(rows, [](const built_row& r) { return r.continuation; });
    // A table ends with a row that has some of its key columns, not with a note under it.
    while (rows.size() > 1 && m.keys_in(rows.back()) == 0) rows.pop_back();
    // A column only such a note gave (a totals block at the right under the table) goes with it.
    for (size_t c = 0; c < g.cols() && g.cols() > 2;) {
        const bool empty = std::none_of(rows.begin(), rows.end(), [&](const built_row& r) {
            return r.cells[c] && !r.cells[c]->empty();
        });
        if (empty)
            fold(g, c, c > 0);
        else
            ++c;
    }
}

}  // namespace reader::tables::aligned
