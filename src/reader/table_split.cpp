// Ruled tables that touch: a grid of cells cut where its column edges stop lining up, or where a
// block of one cell across its width ends it (an amount in words, notes under an item table).

#include <algorithm>
#include <cmath>

#include "aligned_stages.hpp"
#include "table_stages.hpp"

namespace reader::tables {

namespace {

// A horizontal strip of a frame that no cell crosses: one row, or rows held by a tall cell.
struct band {
    std::vector<rect> cells;
    double x0 = 0, x1 = 0;
    std::vector<double> edges;  // every cell's left and right, sorted, each once
};

bool near(double a, double b) { return std::fabs(a - b) <= tolerance; }

bool has_edge(const band& b, double x) {
    auto it = std::lower_bound(b.edges.begin(), b.edges.end(), x - tolerance);
    return it != b.edges.end() && *it <= x + tolerance;
}

// One cell across the band: a title, an amount in words, a note.
bool single(const band& b) { return b.edges.size() == 2; }

// A title is a row or two high; a cell across the top of a frame that is taller than this many
// of the frame's rows holds notes (an amount in words, a balance), not the name of the table
// under it.
constexpr double title_most_rows = 2.5;

double height(const band& b) {
    double y0 = b.cells.front().y0, y1 = b.cells.front().y1;
    for (const rect& c : b.cells) {
        y0 = std::min(y0, c.y0);
        y1 = std::max(y1, c.y1);
    }
    return y1 - y0;
}

// The median height of the bands that have columns; 0 when none has.
double row_height(const std::vector<band>& bands) {
    std::vector<double> heights;
    for (const band& b : bands)
        if (!single(b)) heights.push_back(height(b));
    return aligned::median(std::move(heights), 0);
}

// `from` has an edge well inside `to`'s width that `to` lacks.
bool edge_missing(const band& from, const band& to) {
    for (double x : from.edges)
        if (x > to.x0 + tolerance && x < to.x1 - tolerance && !has_edge(to, x)) return true;
    return false;
}

// Rows whose columns cannot be the same table's: each has an edge the other lacks. A header
// with spans keeps a subset of its body's edges; a totals row under a table's right part keeps
// its own.
bool misaligned(const band& a, const band& b) {
    return !single(a) && !single(b) && edge_missing(a, b) && edge_missing(b, a);
}

bool same_columns(const band& a, const band& b) {
    return a.edges.size() == b.edges.size() &&
           std::equal(a.edges.begin(), a.edges.end(), b.edges.begin(), near);
}

std::vector<band> bands_of(const table_frame& frame) {
    std::vector<rect> cells = frame.cells;
    std::stable_sort(cells.begin(), cells.end(),
                     [](const rect& a, const rect& b) { return a.y0 < b.y0; });
    std::vector<band> out;
    double bottom = 0;
    for (const rect& c : cells) {
        if (out.empty() || c.y0 >= bottom - tolerance) {
            out.push_back({});
            bottom = c.y1;
        }
        bottom = std::max(bottom, c.y1);
        out.back().cells.push_back(c);
    }
    for (band& b : out) {
        b.x0 = b.cells.front().x0;
        b.x1 = b.cells.front().x1;
        for (const rect& c : b.cells) {
            b.x0 = std::min(b.x0, c.x0);
            b.x1 = std::max(b.x1, c.x1);
            b.edges.push_back(c.x0);
            b.edges.push_back(c.x1);
        }
        std::sort(b.edges.begin(), b.edges.end());
        b.edges.erase(std::unique(b.edges.begin(), b.edges.end(), near), b.edges.end());
    }
    return out;
}

table_frame frame_of(const std::vector<band>& bands, size_t first, size_t last) {
    table_frame f{bands[first].cells.front(), {}};
    for (size_t i = first; i < last; ++i)
        for (const rect& c : bands[i].cells) {
            f.box = {std::min(f.box.x0, c.x0), std::min(f.box.y0, c.y0), std::max(f.box.x1, c.x1),
                     std::max(f.box.y1, c.y1)};
            f.cells.push_back(c);
        }
    std::stable_sort(f.cells.begin(), f.cells.end(), [](const rect& a, const rect& b) {
        return a.y0 < b.y0 || (a.y0 == b.y0 && a.x0 < b.x0);
    });
    return f;
}

}  // namespace

std::vector<table_frame> split_frame(const table_frame& frame, const std::vector<rect>& others) {
    const std::vector<band> bands = bands_of(frame);
    // Another ruled table starting right under the frame's foot, within its width.
    auto table_under = [&](const band& foot) {
        double bottom = foot.cells.front().y1;
        for (const rect& c : foot.cells) bottom = std::max(bottom, c.y1);
        for (const rect& o : others)
            if (near(o.y0, bottom) && o.x0 < foot.x1 - tolerance && o.x1 > foot.x0 + tolerance)
                return true;
        return false;
    };
    if (bands.size() < 2) return {frame};
    const double row = row_height(bands);
    std::vector<table_frame> out;
    size_t first = 0;
    const band* columns = nullptr;  // the last band with columns of the part being built
    bool opened_by_cut = false;
    for (size_t i = 1; i < bands.size(); ++i) {
        const band &above = bands[i - 1], &here = bands[i];
        if (!single(above)) columns = &above;
        bool cut = misaligned(above, here);
        // One cell across the width ends the table over it when other columns follow it (an
        // amount in words between an item table and a bank table); with the same columns under
        // it, it is a section heading, and with none, notes closing the table (unless another
        // table is drawn against its foot).
        if (single(here) && columns) {
            size_t next = i + 1;
            while (next < bands.size() && single(bands[next])) ++next;
            cut = cut || (next < bands.size() ? !same_columns(*columns, bands[next])
                                              : table_under(bands.back()));
        }
        // One cell at the top of a frame is the title of the table under it, unless it is too
        // tall for a title; one cut off the end of another table (notes, an amount in words)
        // belongs to neither.
        if (single(above) && !single(here) && !columns &&
            (opened_by_cut || height(above) > title_most_rows * row))
            cut = true;
        if (!cut) continue;
        out.push_back(frame_of(bands, first, i));
        first = i;
        columns = nullptr;
        opened_by_cut = true;
    }
    out.push_back(frame_of(bands, first, bands.size()));
    return out;
}

void cut_side_box(table& t) {
    constexpr size_t least_rows = 2, least_columns = 2;  // what stays must be a table
    // A box beside a table is half as wide as it at least; a narrow column down a table's rows
    // is one of its own (a turned table's notes, a group's name).
    constexpr double side_share = 0.5;
    if (t.cells.size() < least_rows || t.cells[0].size() < least_columns + 1) return;
    const size_t last = t.cells[0].size() - 1;
    auto spans_all = [&](size_t c) {
        if (!t.cells[0][c] || !t.cell_boxes[0][c]) return false;
        const rect& cell = *t.cell_boxes[0][c];
        // The cell itself reaches down the table: positions under it empty for a span from a
        // neighbour are no side box.
        if (cell.y1 < t.box.y1 - tolerance) return false;
        const double width = cell.x1 - cell.x0;
        if (width < side_share * (t.box.x1 - t.box.x0 - width)) return false;
        for (size_t r = 1; r < t.cells.size(); ++r)
            if (t.cells[r][c]) return false;
        return true;
    };
    for (const size_t c : {size_t{0}, last}) {
        if (!spans_all(c)) continue;
        const auto at = static_cast<std::ptrdiff_t>(c);
        for (auto& row : t.cells) row.erase(row.begin() + at);
        for (auto& row : t.cell_boxes) row.erase(row.begin() + at);
        std::optional<rect> box;
        for (const auto& row : t.cell_boxes)
            for (const auto& b : row)
                if (b) box = box ? aligned::unite(*box, *b) : *b;
        if (box) t.box = *box;
        return;
    }
}

}  // namespace reader::tables
