// Tables without ruling lines, found from how words line up: lines whose phrases leave the same
// vertical gutters free, grown top to bottom into regions, then cut into columns at the gutters
// and into rows at the lines, with wrapped cells joined. Precision first: a block must look like
// data (numbers, dates, codes, or short cells in three columns or more), not prose, a form or an
// address. The stages are in aligned_*.cpp (aligned_stages.hpp); this file chains them.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "aligned_stages.hpp"
#include "aligned_thresholds.hpp"
#include "cells/limits.hpp"
#include "table_stages.hpp"

namespace reader::tables {

namespace limits = cells::limits;

namespace {

using namespace aligned;

// The lines the finder looks at, and the white space above each.
struct free_text {
    std::vector<text_line> lines;
    std::vector<double> gap_above;
};

// Words inside ruled tables are theirs; rules drawn with characters only space the lines; lines
// are looked at up to the cap.
free_text free_lines(const std::vector<text_line>& lines, const std::vector<rect>& taken) {
    free_text out;
    double bottom = -std::numeric_limits<double>::infinity(), widest = 0;
    for (const text_line& l : lines) {
        if (out.lines.size() >= limits::MAX_ALIGNED_LINES) break;
        if (std::isfinite(bottom)) widest = std::max(widest, l.box.y0 - bottom);
        bottom = l.box.y1;
        if (drawn_rule(l)) continue;
        text_line kept;
        for (const word& w : l.words) {
            // Turned text (a margin note up the page) has no columns to keep.
            if (!w.upright) continue;
            const double cx = (w.box.x0 + w.box.x1) / 2, cy = (w.box.y0 + w.box.y1) / 2;
            bool inside = std::any_of(taken.begin(), taken.end(), [&](const rect& t) {
                return cx >= t.x0 && cx <= t.x1 && cy >= t.y0 && cy <= t.y1;
            });
            if (inside) continue;
            kept.box = kept.words.empty() ? w.box : unite(kept.box, w.box);
            kept.words.push_back(w);
        }
        if (kept.words.empty()) continue;
        out.lines.push_back(std::move(kept));
        out.gap_above.push_back(widest);
        widest = 0;
    }
    return out;
}

// The table of a block's rows: cells as rows give them, each box from its column's cuts (the
// block's edges outside), a cell spanned into by a phrase from the left left out.
table table_of(const row_grid& g, const std::vector<text_line>& lines, size_t first, size_t last) {
    const size_t cols = g.cols();
    const auto& cuts = g.cuts;
    table out;
    out.kind = "aligned";
    out.box = lines[first].box;
    for (size_t i = first; i < last; ++i) out.box = unite(out.box, lines[i].box);
    for (const built_row& r : g.rows) {
        std::vector<std::optional<std::string>> cells(cols);
        std::vector<std::optional<rect>> boxes(cols);
        for (size_t c = 0; c < cols; ++c) {
            if (r.spanned[c]) continue;
            size_t end = c + 1;
            while (end < cols && r.spanned[end]) ++end;
            cells[c] = r.cells[c].value_or("");
            boxes[c] = rect{c == 0 ? out.box.x0 : cuts[c - 1], r.y0,
                            end == cols ? out.box.x1 : cuts[end - 1], r.y1};
        }
        out.cells.push_back(std::move(cells));
        out.cell_boxes.push_back(std::move(boxes));
    }
    return out;
}

// The cuts of a block: its gutters', then those where a column's words start at one x. A line
// of one phrase over a cut found so (a group's heading) keeps its phrase whole (`whole_line`).
void cut_columns(row_grid& g, const std::vector<line_view>& views,
                 const std::vector<char>& spanning, std::vector<char>& whole_line) {
    const std::vector<double> gutter_at = g.cuts;
    g.cuts = add_start_cuts(views, spanning, std::move(g.cuts));
    std::set_difference(g.cuts.begin(), g.cuts.end(), gutter_at.begin(), gutter_at.end(),
                        std::back_inserter(g.start_cuts));
    if (g.cuts.size() > gutter_at.size())
        for (size_t i = 0; i < views.size(); ++i)
            if (!whole_line[i] && views[i].chunks.size() == 1) whole_line[i] = 1;
}

}  // namespace

std::optional<table> region_to_table(const std::vector<text_line>& lines, size_t first, size_t last,
                                     const std::vector<char>& spanning, std::string* why,
                                     size_t least_rows) {
    auto refuse = [&](const std::string& reason) -> std::optional<table> {
        if (why) *why = reason;
        return std::nullopt;
    };
    const std::vector<line_view> views = views_of(lines, first, last);
    size_t multi = 0;
    for (size_t i = 0; i < views.size(); ++i) multi += !spanning[i] && views[i].chunks.size() >= 2;
    if (multi < std::min(min_phrase_lines, least_rows))
        return refuse("fewer than three lines of several phrases");
    row_grid g;
    g.cuts = gutter_cuts(views, spanning);
    if (g.cuts.empty()) return refuse("no gutter that two lines stand apart across");
    std::vector<char> whole_line = spanning;  // lines whose phrases stay whole
    cut_columns(g, views, spanning, whole_line);
    if (views.size() > limits::MAX_TABLE_CELLS / g.cols())
        return refuse("more cells than a table may have");
    g.rows = lines_to_rows(views, spanning, whole_line, g.cuts);
    fold_glued_columns(g);
    fold_lone_columns(g);
    join_header_rows(g);
    join_wrapped_cells(g, multi);
    cell_grid cells;
    for (const built_row& r : g.rows) cells.push_back(r.cells);
    if (std::optional<std::string> reason = not_data(cells, least_rows)) return refuse(*reason);
    return table_of(g, lines, first, last);
}

std::vector<table> aligned_tables(const std::vector<text_line>& lines,
                                  const std::vector<rect>& taken,
                                  std::vector<table_candidate>* refused) {
    const free_text text = free_lines(lines, taken);
    std::vector<line_view> views;
    views.reserve(text.lines.size());
    for (size_t i = 0; i < text.lines.size(); ++i)
        views.push_back({&text.lines[i], line_chunks(text.lines[i]), text.gap_above[i]});
    std::vector<table> out;
    std::string why;
    for (const region& r : lines_to_regions(views)) {
        if (auto t = region_to_table(text.lines, r.first, r.last, r.spanning, &why)) {
            for (table& part : split_side_by_side(std::move(*t))) out.push_back(std::move(part));
            continue;
        }
        // Blocks of one line, or of lines of one phrase each, are no candidates worth naming.
        size_t multi = 0;
        for (size_t i = r.first; i < r.last; ++i) multi += views[i].chunks.size() >= 2;
        if (!refused || multi < 2) continue;
        rect box = text.lines[r.first].box;
        for (size_t i = r.first; i < r.last; ++i) box = unite(box, text.lines[i].box);
        refused->push_back({"aligned", box, why});
    }
    return out;
}

}  // namespace reader::tables
