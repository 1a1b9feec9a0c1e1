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

// A grid of two columns whose second column's cells all end at one x (amounts set flush right).
bool second_flush_right(const row_grid& g) {
    if (g.cols() != 2) return false;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const built_row& r : g.rows) {
        if (!r.cells[1] || r.cells[1]->empty()) continue;
        lo = std::min(lo, r.extent[1].second);
        hi = std::max(hi, r.extent[1].second);
    }
    return hi >= lo && hi - lo <= pen_tolerance;
}

}  // namespace

std::optional<table> region_to_table(const std::vector<text_line>& lines, size_t first, size_t last,
                                     const std::vector<char>& spanning, std::string* why,
                                     size_t least_rows, bool boxed) {
    auto refuse = [&](const std::string& reason) -> std::optional<table> {
        if (why) *why = reason;
        return std::nullopt;
    };
    const std::vector<line_view> views = views_of(lines, first, last);
    size_t multi = 0, pairs = 0;
    for (size_t i = 0; i < views.size(); ++i) {
        multi += !spanning[i] && views[i].chunks.size() >= 2;
        pairs += views[i].chunks.size() == 2;
    }
    // A box of labels with amounts may have too few lines that span nothing: a short label
    // stands apart across the space inside a longer one, which then seems to run over a column.
    // It is read on, and refused as before unless it turns out such a box.
    const std::string few_lines = "fewer than three lines of several phrases";
    const bool few = multi < std::min(min_phrase_lines, least_rows);
    if (few &&
        !(boxed && pairs == views.size() && pairs >= box_min_rows && pairs < totals_max_rows))
        return refuse(few_lines);
    auto refuse_read = [&](const std::string& reason) { return refuse(few ? few_lines : reason); };
    row_grid g;
    g.cuts = gutter_cuts(views, spanning);
    if (g.cuts.empty()) return refuse_read("no gutter that two lines stand apart across");
    std::vector<char> whole_line = spanning;  // lines whose phrases stay whole
    cut_columns(g, views, spanning, whole_line);
    if (views.size() > limits::MAX_TABLE_CELLS / g.cols())
        return refuse_read("more cells than a table may have");
    g.rows = lines_to_rows(views, spanning, whole_line, g.cuts);
    fold_glued_columns(g);
    fold_lone_columns(g);
    join_header_rows(g);
    join_wrapped_cells(g, multi);
    cell_grid cells;
    for (const built_row& r : g.rows) cells.push_back(r.cells);
    const bool flush = boxed && second_flush_right(g);
    if (few && !(flush && label_amount_box(cells))) return refuse(few_lines);
    if (std::optional<std::string> reason = not_data(cells, least_rows, flush))
        return refuse(*reason);
    return table_of(g, lines, first, last);
}

namespace {

// Whether lines [first, last) fill one of `frames`: they lie inside it and take half its height.
bool fills_a_frame(const std::vector<text_line>& lines, size_t first, size_t last,
                   const std::vector<rect>& frames) {
    rect box = lines[first].box;
    for (size_t i = first; i < last; ++i) box = unite(box, lines[i].box);
    return std::any_of(frames.begin(), frames.end(), [&](const rect& f) {
        return box.x0 >= f.x0 && box.x1 <= f.x1 && box.y0 >= f.y0 && box.y1 <= f.y1 &&
               2 * (box.y1 - box.y0) >= f.y1 - f.y0;
    });
}

// The tables of one block of free lines, refused candidates named in `refused`.
void block_tables(const free_text& text, std::vector<table>& out,
                  std::vector<table_candidate>* refused, const std::vector<rect>& frames) {
    std::vector<line_view> views;
    views.reserve(text.lines.size());
    for (size_t i = 0; i < text.lines.size(); ++i)
        views.push_back({&text.lines[i], line_chunks(text.lines[i]), text.gap_above[i]});
    std::string why;
    for (const region& r : lines_to_regions(views)) {
        const bool boxed = fills_a_frame(text.lines, r.first, r.last, frames);
        if (auto t = region_to_table(text.lines, r.first, r.last, r.spanning, &why,
                                     aligned::min_rows, boxed)) {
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
}

// A block cut out of the page's lines, with the white space above each of its lines.
free_text block_text(std::vector<text_line> lines) {
    free_text out;
    for (size_t i = 0; i < lines.size(); ++i)
        out.gap_above.push_back(i == 0 ? 0 : std::max(0.0, lines[i].box.y0 - lines[i - 1].box.y1));
    out.lines = std::move(lines);
    return out;
}

}  // namespace

std::vector<table> aligned_tables(const std::vector<text_line>& lines,
                                  const std::vector<rect>& taken,
                                  std::vector<table_candidate>* refused,
                                  const std::vector<rect>& frames) {
    const free_text text = free_lines(lines, taken);
    std::vector<table> out;
    std::vector<std::vector<text_line>> blocks = blocks_apart(text.lines);
    // Blocks side by side are read one by one: their lines joined across would make rows of
    // unrelated text.
    if (blocks.size() == 1)
        block_tables(text, out, refused, frames);
    else
        for (auto& block : blocks) block_tables(block_text(std::move(block)), out, refused, frames);
    return out;
}

}  // namespace reader::tables
