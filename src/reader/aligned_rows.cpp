// Rows: a block's lines cut at its columns, then columns that are no columns folded into their
// neighbours (a long name glued on past the shorter ones, the words of a line over the table)
// and a header set on a few lines joined into one row.

#include <algorithm>
#include <iterator>
#include <limits>

#include "aligned_stages.hpp"
#include "aligned_thresholds.hpp"

namespace reader::tables::aligned {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The row of line `v`; `whole`: its phrases that run over a cut stay whole in the column they
// start in.
built_row line_to_row(const line_view& v, bool whole_line, const std::vector<double>& cuts,
                      const column_edges& edges) {
    const size_t cols = cuts.size() + 1;
    const text_line& l = *v.line;
    built_row row;
    row.cells.assign(cols, std::nullopt);
    row.extent.assign(cols, {infinity, -infinity});
    row.first_word.assign(cols, 0);
    row.space.assign(cols, 0);
    row.glued.assign(cols, 0);
    row.spanned.assign(cols, 0);
    row.y0 = l.box.y0;
    row.y1 = l.box.y1;
    row.phrases = v.chunks.size();
    for (const chunk& c : v.chunks) {
        const size_t c0 = column_of(cuts, c.x0), c1 = column_of(cuts, c.x1);
        const bool whole = whole_line && c1 > c0;
        std::vector<size_t> pieces;
        if (!whole && c1 > c0 && c.last - c.first >= 2 &&
            std::none_of(l.words.begin() + static_cast<std::ptrdiff_t>(c.first),
                         l.words.begin() + static_cast<std::ptrdiff_t>(c.last),
                         [](const word& wd) { return numeric(wd.text); }))
            pieces = header_pieces(l, c, cuts, edges);
        size_t previous = cols;
        for (size_t w = c.first; w < c.last; ++w) {
            const word& wd = l.words[w];
            size_t col = whole             ? c0
                         : !pieces.empty() ? pieces[w - c.first]
                                           : column_of(cuts, centre(wd));
            auto& cell = row.cells[col];
            if (!cell) {
                row.glued[col] = previous < col;
                cell = wd.text;
                row.first_word[col] = wd.box.x1 - wd.box.x0;
                row.space[col] = wd.space;
            } else {
                *cell += " " + wd.text;
            }
            previous = col;
            row.extent[col] = {std::min(row.extent[col].first, wd.box.x0),
                               std::max(row.extent[col].second, wd.box.x1)};
        }
        if (whole)
            for (size_t k = c0 + 1; k <= c1 && k < cols; ++k) row.spanned[k] = 1;
    }
    // A column that a phrase runs over but that holds a phrase of its own is no span.
    for (size_t k = 0; k < cols; ++k)
        if (row.cells[k]) row.spanned[k] = 0;
    for (const auto& [x0, x1] : row.extent) row.first_width.push_back(x1 - x0);
    row.last_width = row.first_width;
    return row;
}

size_t spans_in(const built_row& r) {
    return static_cast<size_t>(std::count(r.spanned.begin(), r.spanned.end(), 1));
}

}  // namespace

std::vector<built_row> lines_to_rows(const std::vector<line_view>& views,
                                     const std::vector<char>& spanning,
                                     const std::vector<char>& whole_line,
                                     const std::vector<double>& cuts) {
    const column_edges edges = body_edges(views, whole_line, cuts);
    std::vector<built_row> rows;
    for (size_t i = 0; i < views.size(); ++i) {
        rows.push_back(line_to_row(views[i], whole_line[i], cuts, edges));
        rows.back().spanning = spanning[i];
    }
    return rows;
}

void append_text(std::optional<std::string>& cell, const std::string& text, bool before) {
    if (!cell || cell->empty()) {
        cell = text;
    } else {
        cell = before ? text + "\n" + *cell : *cell + "\n" + text;
    }
}

void fold(row_grid& g, size_t c, bool to_left) {
    const size_t into = to_left ? c - 1 : c + 1;
    for (built_row& r : g.rows) {
        if (r.cells[c]) {
            auto& target = r.cells[into];
            target = !target   ? *r.cells[c]
                     : to_left ? *target + " " + *r.cells[c]
                               : *r.cells[c] + " " + *target;
            if (r.extent[into].first > r.extent[into].second) r.glued[into] = r.glued[c];
            r.extent[into] = {std::min(r.extent[into].first, r.extent[c].first),
                              std::max(r.extent[into].second, r.extent[c].second)};
            r.first_width[into] = r.last_width[into] = r.extent[into].second - r.extent[into].first;
        }
        const auto at = static_cast<std::ptrdiff_t>(c);
        r.cells.erase(r.cells.begin() + at);
        r.extent.erase(r.extent.begin() + at);
        r.spanned.erase(r.spanned.begin() + at);
        r.glued.erase(r.glued.begin() + at);
        for (auto* v : {&r.first_word, &r.space, &r.first_width, &r.last_width})
            v->erase(v->begin() + at);
    }
    g.cuts.erase(g.cuts.begin() + static_cast<std::ptrdiff_t>(to_left ? c - 1 : c));
}

// A column whose text, wherever it has some, carries on a phrase from the column on its left
// is part of that column: a long name in a printout ran past where shorter ones end.
void fold_glued_columns(row_grid& g) {
    for (size_t c = 1; c < g.cols() && g.cols() > 2;) {
        bool any = false, apart = false;
        for (const built_row& r : g.rows)
            if (r.cells[c] && !r.spanned[c]) {
                any = true;
                apart = apart || !r.glued[c];
            }
        const bool starts_here =
            std::binary_search(g.start_cuts.begin(), g.start_cuts.end(), g.cuts[c - 1]);
        if (any && !apart && !starts_here)
            fold(g, c, true);
        else
            ++c;
    }
}

// The leftmost start and rightmost end of the entries of column c over all rows (infinities the
// wrong way round when it has none).
std::pair<double, double> column_reach(const std::vector<built_row>& rows, size_t c) {
    std::pair<double, double> out{infinity, -infinity};
    for (const built_row& r : rows)
        if (r.cells[c] && !r.cells[c]->empty() && !r.spanned[c]) {
            out.first = std::min(out.first, r.extent[c].first);
            out.second = std::max(out.second, r.extent[c].second);
        }
    return out;
}

// A column with text in one row only, a row that leaves other columns empty, is no column: the
// words of a line that belongs over the table rather than in it (a header of another frame). A
// column under a complete header with nothing below it (no instalments this month) stays,
// unless its header runs on as one phrase into a neighbour's ("İsk. %"): that is one header over
// the neighbour's entries.
void fold_lone_columns(row_grid& g) {
    auto& rows = g.rows;
    for (size_t c = 0; c < g.cols() && g.cols() > 2 && rows.size() >= lone_column_min_rows;) {
        const size_t cols = g.cols();
        size_t holder = rows.size(), count = 0;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].cells[c] && !rows[i].spanned[c]) ++count, holder = i;
        const bool complete = holder < rows.size() &&
                              std::all_of(rows[holder].cells.begin(), rows[holder].cells.end(),
                                          [](const auto& cell) { return cell.has_value(); });
        const bool runs_on = count == 1 && c + 1 < cols && rows[holder].glued[c + 1];
        const bool runs_from = count == 1 && c > 0 && rows[holder].glued[c];
        if (count == 1 && complete && (runs_on || runs_from)) {
            fold(g, c, !runs_on);
            continue;
        }
        if (count != 1 || complete ||
            std::any_of(rows.begin(), rows.end(),
                        [&](const built_row& r) { return r.spanned[c] != 0; })) {
            ++c;
            continue;
        }
        // It goes to the nearer neighbour, measured to the entries of every row: a header set
        // to the left over numbers set to the right stands nearer their column than its own row
        // shows (the row's cell beside it is empty).
        const built_row& r = rows[holder];
        const double left_gap =
            c > 0 ? r.extent[c].first - column_reach(rows, c - 1).second : infinity;
        const double right_gap =
            c + 1 < cols ? column_reach(rows, c + 1).first - r.extent[c].second : infinity;
        fold(g, c, c + 1 == cols || (c > 0 && left_gap <= right_gap));
    }
}

// A header set on two or three lines ("Birim" over "Fiyat"): the text-only lines above the
// first row with a number, closer to each other than rows are, are one row. A header that spans
// columns stays a row of its own. (A line nearer the row below is the first line of that row's
// wrapped cell.)
void join_header_rows(row_grid& g) {
    auto& rows = g.rows;
    size_t h = 0;
    while (h < rows.size() && !std::any_of(rows[h].cells.begin(), rows[h].cells.end(),
                                           [](const auto& c) { return c && numeric(*c); }))
        ++h;
    size_t head = 0;
    while (head < h && spans_in(rows[head]) > 0) ++head;
    std::vector<double> gaps;
    for (size_t i = h + 1; i < rows.size(); ++i) gaps.push_back(rows[i].y0 - rows[i - 1].y1);
    const double usual = median(std::move(gaps), 0);
    bool close_set =
        h < rows.size() && h - head >= header_min_lines && h - head <= header_max_lines;
    for (size_t i = head + 1; close_set && i < h; ++i) {
        const double above = rows[i].y0 - rows[i - 1].y1, below = rows[i + 1].y0 - rows[i].y1;
        close_set = spans_in(rows[i]) == 0 && above <= std::max(usual, 0.0) + even_gap &&
                    above <= below + even_gap;
    }
    if (!close_set) return;
    for (size_t i = head + 1; i < h; ++i) {
        for (size_t c = 0; c < g.cols(); ++c)
            if (rows[i].cells[c]) append_text(rows[head].cells[c], *rows[i].cells[c], false);
        rows[head].y1 = rows[i].y1;
    }
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(head + 1),
               rows.begin() + static_cast<std::ptrdiff_t>(h));
}

}  // namespace reader::tables::aligned
