// The stages of the table finders, each a pure function that tests can feed with hand-made
// geometry. page_tables (pdf.hpp) chains them. Coordinates are page points, y down.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "aligned_thresholds.hpp"
#include "reader/pdf.hpp"

namespace reader::tables {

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
// edges_to_intersections) that pass through it, ascending, -1 where there is no second one.
// Merged edges at one position leave more than 3 pt between them, so no point is within the
// tolerance of more than two.
struct intersection {
    double x = 0, y = 0;
    std::array<int, 2> h{-1, -1}, v{-1, -1};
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

// A table drawn with open sides: three rules or more sharing both ends, crossed between them by
// a rule over their whole span, and by none at or beyond an end, closed by a rule at that end, so
// that its first and last columns (or rows) are cells too. Merged again when anything was added.
std::vector<edge> close_open_sides(std::vector<edge> edges);

// Every point where a horizontal and a vertical edge meet, each within the tolerance of the
// other's extent; sorted by y, then x. Positions are the edges' own (already snapped). Empty when
// the edges would cross more than limits::MAX_RULE_CROSSINGS times.
std::vector<intersection> edges_to_intersections(const std::vector<edge>& edges);

// The smallest rectangles whose four corners are intersections joined pairwise by edges. At
// most limits::MAX_CORNER_TESTS_PER_CROSSING corner tests per point, MAX_CORNER_TESTS in all.
std::vector<rect> intersections_to_cells(const std::vector<intersection>& points);

// Cells grouped into tables: a cell belongs with the cells that start at its top-right and at
// its bottom-left corner, with which it shares a stretch of side; boxes that only touch at a
// corner do not belong together. Tables top to bottom, then left to right; each table's cells
// sorted top to bottom, then left to right.
std::vector<table_frame> cells_to_tables(const std::vector<rect>& cells);

// A frame cut into the tables it holds: between rows whose column edges do not line up (each
// has an edge inside the other's width that the other lacks), and round rows of one cell
// across the width between a table and other columns under it (an amount in words between an
// item table and a bank table). Such rows stay when the same columns go on under them (section
// headings) or nothing follows them (notes closing the table, unless one of `others`, the
// boxes of the page's other frames, starts against their foot), and at the top of a frame (a
// title).
std::vector<table_frame> split_frame(const table_frame& frame, const std::vector<rect>& others);

// The table of a frame: rows at its cells' distinct tops, columns at their distinct lefts; each
// cell holds the plain text of the glyphs whose centres lie inside it. `by_centre_y` lists
// indexes of `glyphs` sorted by the y of their centres. Nothing for a frame of one row or one
// column (a box, a band), one with text in fewer than two cells or a tenth of its positions, one
// whose cells cover less than half its grid, or one over limits::MAX_TABLE_CELLS.
// When it gives nothing and `why` is given, *why names the reason.
std::optional<table> frame_to_table(const table_frame& frame, const std::vector<glyph>& glyphs,
                                    const std::vector<size_t>& by_centre_y,
                                    std::string* why = nullptr);

// The ruled tables of a page, in page order; the frames refused are added to `refused` if given,
// and the boxes of those with text but one row or one column (a box, a band) to `bare`, those of
// one row of several cells also to `bands` whole.
std::vector<table> ruled_tables(const page_content& page,
                                std::vector<table_candidate>* refused = nullptr,
                                std::vector<rect>* bare = nullptr,
                                std::vector<table_frame>* bands = nullptr);

// A first or last column of `t` (a ruled table) that is one cell down all its rows is a box
// beside the table (notes or the blank beside a totals box) when it is half as wide as the rest
// at least: cut off, the box then the rest's. Only where two rows and two columns stay.
void cut_side_box(table& t);

// The words of `lines` (top to bottom) whose centres lie in `box`, line by line.
std::vector<text_line> lines_within(const std::vector<text_line>& lines, const rect& box);

// Rows of `t` (a ruled table) whose cells hold several rows of text, as a table ruled between
// its columns and not between its rows draws them, cut into one row per line of text running
// across two cells or more (at least two such lines, two cells holding numbers one under the
// other); a line in one cell alone goes on the cell above it. Only a table with one such row is
// cut (several are groups the rules make), and rows with spans are left whole. `lines` are the
// page's, top to bottom.
void split_unruled_rows(table& t, const std::vector<text_line>& lines);

// The table under a header band (`band`, a frame of one row of ruled cells) whose rows are set
// without rules in `lines` (a page's lines, top to bottom): the band's cells are its columns and
// its text the header; rows follow while each word stays inside a column, no phrase of text runs
// from one column into the next and no text comes under a column of numbers. Nothing for a band
// of fewer than three named columns, or without a row holding a number under it.
std::optional<table> banded_table(const table_frame& band, const std::vector<text_line>& lines);

// Frames of one cell each (field boxes) whose sides line up in two rows and two columns or more,
// each box within about its height of the next, joined into one frame (its boxes' tops and lefts
// snapped together); every other frame as it was. Top to bottom, then left to right.
std::vector<table_frame> join_field_boxes(std::vector<table_frame> frames);

// A frame vouches for a table of a header and one row.
constexpr size_t framed_min_rows = 2;
// framed_table's reason for a frame round a title or a few words (not worth naming).
constexpr const char* frame_too_few_rows = "in a frame: too few rows";

// The table of the lines inside a frame (upright words only), read by the rules of tables
// without rules as one block of `least_rows` rows at least: the frame bounds it. Lines of one
// phrase at its top and foot are left out (a title, notes). Text turned among `glyphs` (the
// frame's; upright ones are ignored) goes into the cell of the column it stands in. When it gives
// nothing and `why` is given, *why names the reason.
std::optional<table> framed_table(const std::vector<text_line>& inside,
                                  const std::vector<glyph>& glyphs, std::string* why = nullptr,
                                  size_t least_rows = framed_min_rows);

// Turned text (a narrow column's header, turned_lines) put into the cell of `t`, a table read
// from its words, of the column it stands in: in the row beside it, else the header row. Only
// text ending within the table's height is taken.
void place_turned(table& t, const std::vector<text_line>& turned);

// Turned characters among `glyphs` (text running up or down) as lines read upright; the boxes
// are on the page, the words marked not upright.
std::vector<text_line> turned_lines(const std::vector<glyph>& glyphs);
// The text of a cell: its upright lines, then its turned ones read upright.
std::string cell_text(const std::vector<glyph>& glyphs);

// The table of lines [first, last) of `lines`, a block whose phrases keep the same gutters, or
// nothing when it does not look like data. `spanning` (one flag per line of the block) marks
// lines that run across a gutter: their phrases stay whole in the column they start in. When it
// gives nothing and `why` is given, *why names the reason. A block that a frame bounds may be a
// table of fewer rows (`least_rows`, lines of several phrases as many). `boxed`: the block stands
// in a box of its own (a drawn frame or fill), where a few labels with amounts are a table.
std::optional<table> region_to_table(const std::vector<text_line>& lines, size_t first, size_t last,
                                     const std::vector<char>& spanning, std::string* why = nullptr,
                                     size_t least_rows = aligned::min_rows, bool boxed = false);

// Tables without ruling lines among `lines` (a page's glyphs_to_lines), leaving out the words
// inside `taken` (the boxes of its ruled tables); top to bottom. Blocks of several lines with
// columns that were not taken go to `refused` if given. `frames`: drawn boxes that hold no ruled
// table (a block that fills one stands in a box of its own).
std::vector<table> aligned_tables(const std::vector<text_line>& lines,
                                  const std::vector<rect>& taken,
                                  std::vector<table_candidate>* refused = nullptr,
                                  const std::vector<rect>& frames = {});

}  // namespace reader::tables
