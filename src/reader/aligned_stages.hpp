// The stages of the finder of tables without rules, each a pure function on lines and words, so
// that tests can feed them short hand-made descriptions. table_aligned.cpp chains them:
// lines -> regions (aligned_regions) -> column cuts (aligned_columns) -> rows (aligned_rows,
// aligned_wrapped) -> is this data? (aligned_refusal) -> two tables side by side (aligned_sides).
// Coordinates are page points, y down.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "aligned_thresholds.hpp"
#include "reader/pdf.hpp"

namespace reader::tables::aligned {

// ---- Words (aligned_words.cpp) ----

size_t word_count(const std::string& s);
// A number, an amount, a date, a percentage, a code: digits are at least half of its letters and
// digits, and it is at most three words.
bool numeric(const std::string& s);
// The first group of an IBAN: it opens with its country's two capital letters ("TR12", "TR").
bool opens_iban(const std::string& group);
// A number printed in groups of a few digits a space apart, more groups than a number's words:
// an IBAN ("TR12 0004 6001 ..."), a card or account number. It is one datum.
bool grouped_number(const std::string& s);
// An amount of money as Turkish prints it, with its kuruş: "1.234,56", "-12,50", "500,00 TL".
bool turkish_amount(const std::string& s);
// A date or a month ("03.12.2026", "2026-12", "3/19/2014", "2019年05月"): digit groups with
// a year among them. An entry's date, not an amount.
bool dated(const std::string& s);
// "4." or "12)": the number of an item in a list (an agenda), not data.
bool list_marker(const std::string& s);
// A sentence: four words or more ending in a full stop, an exclamation or a question mark.
bool ends_sentence(const std::string& s);
// A line drawn with characters: dashes, equals signs, box-drawing strokes. It separates rows of
// a printout, it is not one.
bool drawn_rule(const text_line& l);

// ---- Measures shared by the stages (aligned_measures.cpp) ----

// The median of `v` (the upper one of an even count), or `if_empty`.
double median(std::vector<double> v, double if_empty);
double overlap(double a0, double a1, double b0, double b1);
rect unite(const rect& a, const rect& b);
double height(const text_line& l);
// The x of a word's centre: the column it belongs to.
double centre(const word& w);
// The largest font size on the line.
double font_size(const text_line& l);

// ---- Gutters (aligned_gutters.cpp) ----

// The phrases of a line: runs of words that do not stand apart; words [first, last).
struct chunk {
    size_t first = 0, last = 0;
    double x0 = 0, x1 = 0;
};
std::vector<chunk> line_chunks(const text_line& line);

// An x-interval that no word of a region's lines covers: open at the ends of the page's text
// (lo = -inf, hi = +inf) or between words. `support` counts the lines whose phrases stand apart
// across it.
struct gutter {
    double lo = 0, hi = 0;
    int support = 0;
    bool within_phrase = false;  // kept by a space inside a phrase: no line breaks it
    bool from_space = false;     // born as the space between two words of one phrase
    bool inner() const;
};

struct line_view {
    const text_line* line = nullptr;
    std::vector<chunk> chunks;
    double gap_above = 0;  // white space between it and the line above (rules of dashes between)
};

// The views of lines [first, last): their phrases, gap_above left at 0.
std::vector<line_view> views_of(const std::vector<text_line>& lines, size_t first, size_t last);

// The left of the leftmost and the right of the rightmost of lines [first, last).
struct extent {
    double left = 0, right = 0;
};
extent extent_of(const std::vector<line_view>& views, size_t first, size_t last);

// How a line sits against a region's gutters.
struct fit_result {
    int broken = 0;     // gutters that a line stood apart across and that it runs over
    int unmatched = 0;  // gaps between its phrases that meet no gutter
    int gaps = 0;
    int numbers_over = 0;  // gutters broken by a number only because the line is set apart
};
// `set_apart`: the line stands farther from the block than its lines from each other.
fit_result fit(const std::vector<gutter>& gutters, const line_view& l, bool set_apart = false);

// The first of `gutters` (sorted, apart) that ends after x.
size_t first_after(const std::vector<gutter>& gutters, double x);
// The gutter that the gap (a, b) between two phrases meets, or gutters.size().
size_t gutter_met(const std::vector<gutter>& gutters, double a, double b);

// A block of lines that keep the same gutters: a table candidate. `spanning` marks lines that
// cross a gutter (a title over several columns, a cell that runs over).
struct region {
    size_t first = 0, last = 0;  // lines [first, last)
    std::vector<gutter> gutters;
    std::vector<char> spanning;
    std::vector<double> gaps;  // vertical gaps between its lines, the first few
};

// A region of line i alone: its gutters are the spaces between its words, those between
// phrases with the support of this line, those inside a phrase with none yet.
region start_region(const std::vector<line_view>& views, size_t i);
// Adds `l` below the region. `spanning`: 0 a line that fits, 1 one that runs over a single
// gutter (a cell spilling into an empty neighbour), 2 one that runs over more (a title).
void add_line(region& r, const line_view& l, char spanning);

// ---- Regions (aligned_regions.cpp) ----

// Whether the vertical gap above `view` ends the region.
bool too_far(const region& r, const text_line& above, const line_view& view);
// Adds line i to `r` when it belongs there; false when it starts a block of its own. `pause`:
// a blank line or so stands above it (its gap is not the block's usual one).
bool admit(region& r, const std::vector<line_view>& views, size_t i, bool pause);
// Whether a blank line or so above views[i] is only a pause inside the region.
bool pause_in_table(const region& r, const std::vector<line_view>& views, size_t i);
// Lines cut into regions, top to bottom (aligned_regions.cpp grows them, aligned_headers.cpp
// sets titles apart and joins headers and headings).
std::vector<region> lines_to_regions(const std::vector<line_view>& views);
// Blocks grown line by line, before titles, headers and headings are looked at.
std::vector<region> grow_regions(const std::vector<line_view>& views);
// Titles over a block set apart (flagged in `title`, one flag per line).
std::vector<region> set_titles_apart(std::vector<region> regions,
                                     const std::vector<line_view>& views, std::vector<char>& title);
// Header blocks of a few tight lines joined to the block below across a blank line or so.
void join_header_blocks(std::vector<region>& regions, const std::vector<line_view>& views);
// Headings over some of a block's columns joined to it; empty regions dropped.
void join_headings(std::vector<region>& regions, const std::vector<line_view>& views,
                   const std::vector<char>& title);

// ---- Columns (aligned_columns.cpp) ----

// The x where one column ends and the next begins: the middle of each inner gutter that two
// lines of the block stand apart across, its gutters grown from its first line that spans
// nothing.
std::vector<double> gutter_cuts(const std::vector<line_view>& views,
                                const std::vector<char>& spanning);
// Cuts added where a column follows a column of numbers, dates or codes by a single space.
std::vector<double> add_start_cuts(const std::vector<line_view>& views,
                                   const std::vector<char>& spanning, std::vector<double> cuts);
// The column of x among `cuts` (sorted).
size_t column_of(const std::vector<double>& cuts, double x);
// Where the columns' entries begin and end on lines holding a number, each sorted: a header's
// phrase over a cut breaks at these edges.
struct column_edges {
    std::vector<double> left, right;
};
column_edges body_edges(const std::vector<line_view>& views, const std::vector<char>& whole_line,
                        const std::vector<double>& cuts);
// The column of each word of phrase `c` of `l`, a phrase of text over a cut.
std::vector<size_t> header_pieces(const text_line& l, const chunk& c,
                                  const std::vector<double>& cuts, const column_edges& edges);

// ---- Rows (aligned_rows.cpp, aligned_wrapped.cpp) ----

using cell_grid = std::vector<std::vector<std::optional<std::string>>>;

struct built_row {
    std::vector<std::optional<std::string>> cells;
    std::vector<std::pair<double, double>> extent;  // x0, x1 of each cell's words
    // Per cell: the width of its first word and a space of its font, and the widths of its
    // first and last lines, to tell a wrapped cell from a row of its own.
    std::vector<double> first_word, space, first_width, last_width;
    // Per cell: 1 when its first word carries on a phrase begun in the column to its left.
    std::vector<char> glued;
    std::vector<char> spanned;  // 1 where a phrase from a column to the left runs over
    double y0 = 0, y1 = 0;
    char spanning = 0;   // the line's flag in its region
    size_t phrases = 0;  // phrases on the line
    bool continuation = false;
};

// A block's rows and its column cuts (one fewer than its columns); `start_cuts` are the cuts
// found where a column's words start at one x.
struct row_grid {
    std::vector<built_row> rows;
    std::vector<double> cuts, start_cuts;
    size_t cols() const { return cuts.size() + 1; }
};

// One row per line: words go to the column of their centre; a phrase of a `whole_line` that
// runs over a cut stays whole in the column it starts in.
std::vector<built_row> lines_to_rows(const std::vector<line_view>& views,
                                     const std::vector<char>& spanning,
                                     const std::vector<char>& whole_line,
                                     const std::vector<double>& cuts);
// Drops column c, its text joined to the column on its left (or right) in every row.
void fold(row_grid& g, size_t c, bool to_left);
// Columns that only carry on phrases of the column on their left folded into it.
void fold_glued_columns(row_grid& g);
// Columns with text in one row only folded into a neighbour.
void fold_lone_columns(row_grid& g);
// A header set on two or three lines joined into one row.
void join_header_rows(row_grid& g);
// Lines that carry on a wrapped cell joined to their row; notes under the table dropped.
// `multi` counts the block's lines of several phrases.
void join_wrapped_cells(row_grid& g, size_t multi);
void append_text(std::optional<std::string>& cell, const std::string& text, bool before);

// ---- Is this data? (aligned_refusal.cpp) ----

// Why rows of cells (the first one may be a header) are no data, in the words varneko-inspect
// prints; nothing when they are data. A frame round the rows vouches for fewer (`least_rows`).
// A small box of labels with amounts: three to five rows, each a label (text, no colon) and a
// Turkish amount with its kuruş.
bool label_amount_box(const cell_grid& rows);
// `amounts_flush_right`: the cells of a grid of two columns end at one x in the second column.
std::optional<std::string> not_data(const cell_grid& rows, size_t least_rows = min_rows,
                                    bool amounts_flush_right = false);

// ---- Blocks side by side (aligned_blocks.cpp) ----

// The lines cut into the copies of a document printed side by side (the same lines repeated at
// one offset); the lines whole when they are no copies.
std::vector<std::vector<text_line>> copies_apart(const std::vector<text_line>& lines);
// The lines cut where one of them repeats its words: two tables with the same header set side
// by side (a catalogue's two lists). Pieces: the lines above them, the left, the right, the
// lines below; the lines whole when no line repeats its header so.
std::vector<std::vector<text_line>> tables_side_by_side(const std::vector<text_line>& lines);
// Each copy, then each table side by side, cut into the text blocks that stand side by side
// (text_blocks_apart) where the
// right block is a list of labels with values; pages of more than blocks_max_lines lines whole.
std::vector<std::vector<text_line>> blocks_apart(const std::vector<text_line>& lines);

// ---- Two tables side by side (aligned_sides.cpp) ----

// The table cut before a column of labels after a column of numbers, when both parts look like
// tables of their own; the table whole otherwise.
std::vector<table> split_side_by_side(table t);

}  // namespace reader::tables::aligned
