// Ruled tables, second half: intersections to cells to tables and the tables' text. Every stage
// is linear or n log n in its input, with the caps of cells/limits.hpp where input could make
// it more.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <tuple>
#include <utility>

#include "cells/limits.hpp"
#include "table_stages.hpp"

namespace reader::tables {

namespace limits = cells::limits;

namespace {

bool share(const std::array<int, 2>& a, const std::array<int, 2>& b) {
    for (int x : a)
        if (x >= 0 && (x == b[0] || x == b[1])) return true;
    return false;
}

struct disjoint_sets {
    std::vector<size_t> parent;
    explicit disjoint_sets(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    size_t find(size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    void unite(size_t a, size_t b) { parent[find(a)] = find(b); }
};

bool inside(double v, double lo, double hi) { return v >= lo && v < hi; }

const char* const one_row_or_column = "one row or one column: a box, a band";

// Index of the last value in `sorted` at or below v (v must not be below the first).
size_t at_or_below(const std::vector<double>& sorted, double v) {
    return static_cast<size_t>(std::upper_bound(sorted.begin(), sorted.end(), v) - sorted.begin()) -
           1;
}

}  // namespace

std::vector<rect> intersections_to_cells(const std::vector<intersection>& points) {
    // `points` is sorted by y, then x: a row's points are one run of it, and the next points of a
    // row follow each point directly. The end of each point's row, for finding corners in it.
    std::vector<size_t> row_end(points.size());
    for (size_t i = points.size(); i-- > 0;)
        row_end[i] =
            i + 1 < points.size() && points[i + 1].y == points[i].y ? row_end[i + 1] : i + 1;
    // Indexes of the points by column (ascending y).
    std::vector<size_t> by_column(points.size());
    std::iota(by_column.begin(), by_column.end(), 0);
    std::sort(by_column.begin(), by_column.end(), [&](size_t a, size_t b) {
        return std::tie(points[a].x, points[a].y) < std::tie(points[b].x, points[b].y);
    });
    std::vector<size_t> column_rank(points.size());
    for (size_t r = 0; r < by_column.size(); ++r) column_rank[by_column[r]] = r;
    // The point at x in the row of point `b`, right of it; points.size() when there is none.
    auto in_row = [&](size_t b, double x) {
        size_t next = b + 1;
        if (next < row_end[b] && points[next].x == x) return next;  // a regular grid
        auto it = std::lower_bound(points.begin() + static_cast<std::ptrdiff_t>(next),
                                   points.begin() + static_cast<std::ptrdiff_t>(row_end[b]), x,
                                   [](const intersection& q, double v) { return q.x < v; });
        size_t k = static_cast<size_t>(it - points.begin());
        return k < row_end[b] && points[k].x == x ? k : points.size();
    };

    std::vector<rect> cells;
    long long tests = 0;
    for (size_t i = 0; i < points.size() && tests < limits::MAX_CORNER_TESTS; ++i) {
        const intersection& p = points[i];
        long long here = 0;
        bool done = false;
        // Points below on a shared vertical edge, nearest first; for each, points to the right on
        // a shared horizontal edge, nearest first: the first closed corner is the smallest cell.
        for (size_t rb = column_rank[i] + 1; rb < by_column.size() && !done; ++rb) {
            const size_t ib = by_column[rb];
            const intersection& b = points[ib];
            if (b.x != p.x || !share(p.v, b.v)) break;
            for (size_t j = i + 1; j < row_end[i]; ++j) {
                const intersection& r = points[j];
                if (!share(p.h, r.h)) break;
                if (++here > limits::MAX_CORNER_TESTS_PER_CROSSING) break;
                size_t k = in_row(ib, r.x);
                if (k == points.size()) continue;
                const intersection& c = points[k];
                if (share(c.v, r.v) && share(c.h, b.h)) {
                    cells.push_back({p.x, p.y, r.x, b.y});
                    done = true;
                    break;
                }
            }
            if (here > limits::MAX_CORNER_TESTS_PER_CROSSING) break;
        }
        tests += here;
    }
    return cells;
}

std::vector<table_frame> cells_to_tables(const std::vector<rect>& cells) {
    // Cells by top-left corner (intersections_to_cells gives them in that order already), in
    // runs of one top.
    std::vector<size_t> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    auto top_left = [](const rect& a, const rect& b) {
        return std::tie(a.y0, a.x0) < std::tie(b.y0, b.x0);
    };
    auto by_top_left = [&](size_t a, size_t b) { return top_left(cells[a], cells[b]); };
    if (!std::is_sorted(order.begin(), order.end(), by_top_left))
        std::stable_sort(order.begin(), order.end(), by_top_left);
    std::vector<size_t> run_start;  // positions in `order` where a new top begins
    for (size_t k = 0; k < order.size(); ++k)
        if (k == 0 || cells[order[k]].y0 != cells[order[k - 1]].y0) run_start.push_back(k);
    run_start.push_back(order.size());
    // The cell whose top-left corner is (x, y), or cells.size(); `hint` is tried first.
    auto starting_at = [&](double x, double y, size_t hint) {
        if (hint < order.size() && cells[order[hint]].x0 == x && cells[order[hint]].y0 == y)
            return order[hint];
        auto run = std::lower_bound(run_start.begin(), run_start.end() - 1, y,
                                    [&](size_t k, double v) { return cells[order[k]].y0 < v; });
        if (run == run_start.end() - 1 || cells[order[*run]].y0 != y) return cells.size();
        auto it = std::lower_bound(order.begin() + static_cast<std::ptrdiff_t>(*run),
                                   order.begin() + static_cast<std::ptrdiff_t>(*(run + 1)), x,
                                   [&](size_t c, double v) { return cells[c].x0 < v; });
        return it != order.begin() + static_cast<std::ptrdiff_t>(*(run + 1)) && cells[*it].x0 == x
                   ? *it
                   : cells.size();
    };
    // A cell shares a stretch of side with the cell that starts at its top-right corner and with
    // the one that starts at its bottom-left corner; through these every cell of a grid, spans
    // included, reaches every other. Boxes that touch only at a corner share neither.
    disjoint_sets sets(cells.size());
    for (size_t k = 0; k < order.size(); ++k) {
        const rect& c = cells[order[k]];
        size_t right = starting_at(c.x1, c.y0, k + 1),
               below = starting_at(c.x0, c.y1, order.size());
        if (right < cells.size()) sets.unite(order[k], right);
        if (below < cells.size()) sets.unite(order[k], below);
    }

    constexpr size_t none = static_cast<size_t>(-1);
    std::vector<size_t> table_of_root(cells.size(), none);
    std::vector<table_frame> tables;
    for (size_t i : order) {
        size_t& t_index = table_of_root[sets.find(i)];
        if (t_index == none) {
            t_index = tables.size();
            tables.push_back({cells[i], {}});
        }
        table_frame& t = tables[t_index];
        const rect& c = cells[i];
        t.box = {std::min(t.box.x0, c.x0), std::min(t.box.y0, c.y0), std::max(t.box.x1, c.x1),
                 std::max(t.box.y1, c.y1)};
        t.cells.push_back(c);  // in top-left order, as `order` runs
    }
    std::sort(tables.begin(), tables.end(),
              [&](const table_frame& a, const table_frame& b) { return top_left(a.box, b.box); });
    return tables;
}

std::optional<table> frame_to_table(const table_frame& frame, const std::vector<glyph>& glyphs,
                                    const std::vector<size_t>& by_centre_y, std::string* why) {
    auto refuse = [&](const char* reason) -> std::optional<table> {
        if (why) *why = reason;
        return std::nullopt;
    };
    // The glyphs whose centres lie in the frame's box; a frame with fewer than two holds fewer
    // than two cells of text, whatever its grid.
    const rect& box = frame.box;
    auto centre_y = [&](size_t i) { return (glyphs[i].box.y0 + glyphs[i].box.y1) / 2; };
    auto centre_x = [&](size_t i) { return (glyphs[i].box.x0 + glyphs[i].box.x1) / 2; };
    std::vector<size_t> within;
    auto first = std::lower_bound(by_centre_y.begin(), by_centre_y.end(), box.y0,
                                  [&](size_t i, double y) { return centre_y(i) < y; });
    for (auto it = first; it != by_centre_y.end() && centre_y(*it) < box.y1; ++it)
        if (inside(centre_x(*it), box.x0, box.x1)) within.push_back(*it);
    if (within.size() < 2) return refuse("no text");

    std::vector<double> tops, lefts;
    for (const rect& c : frame.cells) {
        tops.push_back(c.y0);
        lefts.push_back(c.x0);
    }
    std::sort(tops.begin(), tops.end());
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    std::sort(lefts.begin(), lefts.end());
    lefts.erase(std::unique(lefts.begin(), lefts.end()), lefts.end());
    const size_t rows = tops.size(), cols = lefts.size();
    if (rows < 2 || cols < 2) return refuse(one_row_or_column);
    if (rows > limits::MAX_TABLE_CELLS / cols) return refuse("more cells than a table may have");

    // Which cell covers each grid position. Cells of a real table tile its grid; a group that
    // leaves most of it bare is a drawing. Overlapping cells (a drawing too) stop the filling
    // once it has done a few times the grid's worth of work.
    const size_t size = rows * cols;
    std::vector<int> owner(size, -1);
    size_t covered = 0, work = 0;
    std::vector<std::array<uint32_t, 4>> spans(frame.cells.size());  // row0, row1, col0, col1
    for (size_t i = 0; i < frame.cells.size(); ++i) {
        const rect& c = frame.cells[i];
        size_t r0 = at_or_below(tops, c.y0), c0 = at_or_below(lefts, c.x0);
        size_t r1 =
            static_cast<size_t>(std::lower_bound(tops.begin(), tops.end(), c.y1) - tops.begin());
        size_t c1 =
            static_cast<size_t>(std::lower_bound(lefts.begin(), lefts.end(), c.x1) - lefts.begin());
        spans[i] = {static_cast<uint32_t>(r0), static_cast<uint32_t>(r1), static_cast<uint32_t>(c0),
                    static_cast<uint32_t>(c1)};
        for (size_t r = r0; r < r1; ++r)
            for (size_t k = c0; k < c1; ++k) {
                if (++work > 4 * size) return refuse("cells over each other");
                int& o = owner[r * cols + k];
                if (o < 0) {
                    o = static_cast<int>(i);
                    ++covered;
                }
            }
    }
    if (covered * 2 < size) return refuse("cells cover less than half the grid");

    // Each glyph to the cell its centre lies in, as (cell, glyph) pairs sorted by cell, then by
    // glyph: content order, as the page has them, which the line grouping relies on for ligatures.
    std::vector<std::pair<size_t, size_t>> members;
    for (size_t g : within) {
        double cx = centre_x(g), cy = centre_y(g);
        int o = owner[at_or_below(tops, cy) * cols + at_or_below(lefts, cx)];
        if (o < 0) continue;
        const rect& c = frame.cells[static_cast<size_t>(o)];
        if (inside(cx, c.x0, c.x1) && inside(cy, c.y0, c.y1))
            members.push_back({static_cast<size_t>(o), g});
    }
    std::sort(members.begin(), members.end());
    // A grid with text in fewer than two cells, or in under a tenth of its positions, is a
    // drawing with a few labels (graph paper, a chart's grid lines), not a table.
    size_t cells_with_glyphs = 0;
    for (size_t m = 0; m < members.size(); ++m)
        cells_with_glyphs += m == 0 || members[m].first != members[m - 1].first;
    if (cells_with_glyphs < 2 || cells_with_glyphs * 10 < size)
        return refuse("text in too few cells");
    owner = {};

    table out{"ruled", box, table_cells(rows, std::vector<std::optional<std::string>>(cols)),
              std::vector<std::vector<std::optional<rect>>>(
                  rows, std::vector<std::optional<rect>>(cols))};
    std::vector<glyph> chosen;
    size_t with_text = 0;
    for (size_t i = 0, m = 0; i < frame.cells.size(); ++i) {
        chosen.clear();
        for (; m < members.size() && members[m].first == i; ++m)
            chosen.push_back(glyphs[members[m].second]);
        std::string text = chosen.empty() ? std::string() : cell_text(chosen);
        with_text += !text.empty();
        out.cells[spans[i][0]][spans[i][2]] = std::move(text);
        out.cell_boxes[spans[i][0]][spans[i][2]] = frame.cells[i];
    }
    if (with_text < 2 || with_text * 10 < size) return refuse("text in too few cells");
    return out;
}

std::vector<table> ruled_tables(const page_content& page, std::vector<table_candidate>* refused,
                                std::vector<rect>* bare, std::vector<table_frame>* bands) {
    // Rules are clipped to the page; a page without a usable size clips nothing real.
    rect bounds{0, 0, page.width, page.height};
    if (!(page.width > 0 && page.height > 0 && std::isfinite(page.width) &&
          std::isfinite(page.height)))
        bounds = {-1e7, -1e7, 1e7, 1e7};
    // A table holds text: a page without any has none, whatever it draws.
    if (page.glyphs.size() < 2) return {};
    // Each stage's input is let go as soon as the next has what it needs.
    std::vector<table_frame> frames;
    {
        std::vector<rect> cells;
        {
            std::vector<intersection> points;
            {
                std::vector<edge> edges =
                    close_open_sides(merge_edges(segments_to_edges(page.segments, bounds)));
                points = edges_to_intersections(edges);
            }
            cells = intersections_to_cells(points);
        }
        const std::vector<table_frame> wholes = cells_to_tables(cells);
        std::vector<rect> boxes;
        for (const table_frame& w : wholes) boxes.push_back(w.box);
        for (const table_frame& whole : wholes)
            for (table_frame& part : split_frame(whole, boxes)) frames.push_back(std::move(part));
        frames = join_field_boxes(std::move(frames));
    }
    if (frames.empty()) return {};

    std::vector<size_t> order;
    order.reserve(page.glyphs.size());
    for (size_t i = 0; i < page.glyphs.size(); ++i) {
        const rect& b = page.glyphs[i].box;
        if (std::isfinite(b.x0 + b.x1) && std::isfinite(b.y0 + b.y1)) order.push_back(i);
    }
    auto centre_y = [&](size_t i) { return (page.glyphs[i].box.y0 + page.glyphs[i].box.y1) / 2; };
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return centre_y(a) < centre_y(b); });

    std::vector<table> out;
    std::string why;
    for (const table_frame& f : frames) {
        if (auto t = frame_to_table(f, page.glyphs, order, &why)) {
            out.push_back(std::move(*t));
            continue;
        }
        if (refused) refused->push_back({"ruled", f.box, why});
        if (bare && why == one_row_or_column) bare->push_back(f.box);
        if (bands && why == one_row_or_column && f.cells.size() > 1 &&
            std::all_of(f.cells.begin(), f.cells.end(), [&](const rect& c) {
                return std::fabs(c.y0 - f.box.y0) <= tolerance &&
                       std::fabs(c.y1 - f.box.y1) <= tolerance;
            }))
            bands->push_back(f);
    }
    return out;
}

}  // namespace reader::tables
