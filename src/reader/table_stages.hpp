// The stages of the ruling-line table finder, each a pure function that tests can feed with
// hand-made geometry. find_tables (pdf.hpp) chains them. Coordinates are page points, y down.
#pragma once

#include <vector>

#include "reader/pdf.hpp"

namespace engine::tables {

// Positions closer than this are one; gaps up to this are closed; edges shorter are dropped.
constexpr double tolerance = 3.0;

enum class orientation { horizontal, vertical };

// An axis-parallel rule: at `pos` (y of a horizontal edge, x of a vertical one), from `start` to
// `end` along its direction (start <= end).
struct edge {
    orientation dir = orientation::horizontal;
    double pos = 0, start = 0, end = 0;
    bool operator==(const edge&) const = default;
};

// A crossing of a horizontal and a vertical edge; `h` and `v` index the edges (as given to
// edges_to_intersections) that pass through it, ascending.
struct intersection {
    double x = 0, y = 0;
    std::vector<int> h, v;
    bool operator==(const intersection&) const = default;
};

// A table before its text: its cells, sorted top to bottom, then left to right.
struct table_frame {
    rect box;
    std::vector<rect> cells;
    bool operator==(const table_frame&) const = default;
};

// The horizontal and vertical segments (ends within 1 pt of level or plumb) as edges, clipped
// to `page` grown by the tolerance; anything else, and anything not finite, is dropped.
std::vector<edge> segments_to_edges(const std::vector<segment>& segments, const rect& page);

// Snaps positions within the tolerance of each other to their mean, joins collinear pieces
// whose gap is at most the tolerance, and drops edges shorter than the tolerance. Result sorted
// by direction (horizontal first), position, start.
std::vector<edge> merge_edges(std::vector<edge> edges);

// Every point where a horizontal and a vertical edge meet, each within the tolerance of the
// other's extent; sorted by y, then x. Positions are the edges' own (already snapped).
std::vector<intersection> edges_to_intersections(const std::vector<edge>& edges);

// The smallest rectangles whose four corners are intersections joined pairwise by edges.
std::vector<rect> intersections_to_cells(const std::vector<intersection>& points);

// Cells grouped into tables by shared corners; tables top to bottom, then left to right.
std::vector<table_frame> cells_to_tables(const std::vector<rect>& cells);

// The table's grid: rows at its cells' distinct tops, columns at their distinct lefts; each
// cell holds the plain text of the glyphs whose centres lie inside it, null where no cell
// starts. `glyph_order` lists indexes of `glyphs` sorted by the x of their centres.
table_cells table_text(const table_frame& table, const std::vector<glyph>& glyphs,
                       const std::vector<size_t>& glyph_order);

}  // namespace engine::tables
