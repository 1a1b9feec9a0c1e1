// The numbers behind the finder of tables without rules, each with its reason. The decision each
// belongs to is named after it: [data] "precision first", [column] "what a column is", [end]
// "what ends a table", [none] "what is no table", [blocks] "blocks side by side"
// (docs/decisions.md, "Tables without rules"). Lengths are points; "heights" are a line's height,
// "sizes" a font size.
#pragma once

#include <cstddef>

namespace reader::tables::aligned {

// A part of a whole: n counts as `num`/`den` of `of` when den * n >= num * of, in integers so
// that no rounding decides a tie.
struct share {
    size_t num = 0, den = 1;
    constexpr double value() const { return static_cast<double>(num) / static_cast<double>(den); }
};
constexpr bool at_least(size_t n, size_t of, share s) { return s.den * n >= s.num * of; }

// ---- Words ----
// [data] An amount, a date or a code is a few words at the most ("1.268,02 TL", "3 Adet").
constexpr size_t numeric_max_words = 3;
// [data] A number printed in groups: each group a few digits, a dozen digits in all (a Turkish
// IBAN has 24, a card number 16).
constexpr size_t number_group_max_digits = 4, grouped_number_min_digits = 12;
// [data] A sentence is a run of words ending in a full stop, not "Ltd. Şti.".
constexpr size_t sentence_min_words = 4;
// [none] "4." or "12)": a list's item numbers are short.
constexpr size_t list_marker_min_chars = 2, list_marker_max_chars = 4;
// [end] A rule typed with dashes or box strokes is a run of at least this many of them.
constexpr size_t drawn_rule_min_chars = 5;

// ---- Gutters ----
// [column] A gutter narrower than this no longer separates anything.
constexpr double min_gutter = 0.5;
// [column] Pen positions are exact in a PDF: a column's text starts (and its amounts end) at one
// x to this much.
constexpr double pen_tolerance = 0.15;
// [column] A gap within this many spaces of a gutter born inside a phrase speaks for it.
constexpr double near_in_spaces = 3;
// [column] Lines that stand apart across a gutter before a number running over it is a totals
// block's, set apart under the table.
constexpr int totals_support = 3;
// [column] Lines that stand apart across a gutter to make it a column border.
constexpr int border_support = 2;

// ---- Regions ----
// [end] A gap wider than this many line heights (and than twice the usual gap) ends a block.
constexpr double end_gap_heights = 1.2;
constexpr double end_gap_usual = 2;
// [end] A pause in a table is a blank line or so: at most this many line heights.
constexpr double pause_heights = 2.5;
// [end] Rows set loosely (double-spaced or more, as a price list is printed for reading) stand
// at one pitch: a gap of at most this many line heights, met again by the next gaps to this
// share of it (a point at least: a scan's lines are measured from their ink, accents and all),
// over lines of several phrases each.
constexpr double loose_pitch_heights = 2.5;
constexpr double even_pitch_share = 0.15, even_pitch_points = 1;
constexpr size_t even_pitch_gaps = 3;
// [end] A line is set apart from a block when its gap is over this many usual gaps plus a point.
constexpr double apart_usual = 1.5, apart_points = 1;
// [end] A line set larger than the lines under it (by this factor) heads no table of theirs.
constexpr double larger_font = 0.9;
constexpr size_t larger_lines_under = 4;
// [column] One gap inside a cell (two spaces in a printout) may meet no gutter in a line of
// this many gaps or more.
constexpr int long_line_gaps = 3;
// [end] The row after a pause stands apart across two columns or more: three phrases.
constexpr size_t pause_min_phrases = 3;
// [end] The gaps a block keeps to know its usual gap.
constexpr size_t kept_gaps = 8;
// [end] Lines looked at from a block's top for its width and header (bounded work).
constexpr size_t head_lines = 16;
// [end] A line of data over a table is tried apart from blocks of this many lines.
constexpr size_t data_line_min_block = 2, data_line_max_block = 8;
// [end] A title set apart is a line or two over a block of six lines, three gaps known.
constexpr size_t title_max_lines = 2, title_min_block = 6, title_min_gaps = 3;
// [end] A title's phrases are short: at most this part of the block's width.
constexpr double title_phrase_width = 0.3;
// [end] A title stands off by more than half a line height.
constexpr double title_gap_heights = 0.5;
// [end] A heading over some columns is a few phrases; it stands at most a point into the block.
constexpr size_t heading_max_phrases = 3;
constexpr double heading_overlap = 1;
// [end] A heading over columns stands as tight as a cell's lines, at most this many heights off.
constexpr double tight_heights = 0.35;
// [end] A heading's phrase lines up with a header entry below it to this much.
constexpr double entry_alignment = 0.5;
// [end] A heading is set no larger than its block's text, by this factor.
constexpr double heading_font = 1.2;
// [end] Header lines parted from their rows: two or three, over a block of three rows at least.
constexpr size_t header_min_lines = 2, header_max_lines = 3, header_min_rows = 3;
// [end] A parted header's first line names three columns or more.
constexpr size_t header_min_phrases = 3;
// [end] A parted header's gap: at most this many line heights; its lines may reach this many
// points left of the rows and this many heights right of them (a word over amounts).
constexpr double header_gap_heights = 1.5, header_left_slack = 3, header_right_heights = 2;
// [end] Headings joined over a block: a few lines, two of each block above at the most.
constexpr size_t max_joined_headings = 4, max_taken_per_block = 2;

// ---- Columns ----
// [column] A column starting after a single space: lines starting a word at one x, different
// words before and there, and how many of those words before are numbers.
constexpr size_t start_cut_lines = 3, start_cut_texts = 3;
constexpr share start_cut_numbers{3, 4};
// [column] The groups of one number printed a space apart (a phone number "0212 555 1234", an
// IBAN "TR12 0004 6001 ...") are digits of one length from this many on: a column of quantities
// after codes has numbers of any length.
constexpr size_t number_group_min_digits = 3;
// [column] Rounds of start cuts, and word visits per word of the block (linear cost).
constexpr size_t start_cut_rounds = 8, start_cut_visits = 16, start_cut_base_visits = 1000;
// [column] A header's word ends at a column's right edge or starts at its left one to this much.
constexpr double header_edge = 0.6;

// ---- Rows ----
// [column] A column of numbers: this share of its body cells.
constexpr share number_column{6, 10};
// [end] A column with text in one row only is no column in a block of this many rows.
constexpr size_t lone_column_min_rows = 4;
// [end] Key columns are filled on three quarters of the lines of several phrases.
constexpr share key_column{3, 4};
// [end] A wrapped cell's line could not have taken one more word: it leaves less than a point.
constexpr double wrap_slack = 1;
// [end] Rows are closer by a twentieth of a line, a third of a point at least (rounded
// positions make less).
constexpr double tight_margin_lines = 0.05, tight_margin_points = 0.3;
// [end] Gaps within half a point of each other are as wide (a run's border goes to the last).
constexpr double even_gap = 0.5;
// [end] A cell centred on its row over at most this many lines each side of the row's line; its
// lines' middle within this share of the row's height of the row's middle (ascents and
// descents of accented capitals shift a line's box), each line this share of it or less from
// the next.
constexpr size_t centred_lines_max = 3;
constexpr double centred_offset = 0.35, centred_gap = 0.5;

// ---- Is this data? ----
// [column] A block with columns has three lines of several phrases, spanning nothing.
constexpr size_t min_phrase_lines = 3;
// [data] A table has three rows; a few rows (under six) must fill their grid.
constexpr size_t min_rows = 3, few_rows = 6;
// [data] A column of long lines averages five words; a short one three at the most.
constexpr double long_words = 5.0, short_words = 3.0;
// [data] Sentences in more than this share of the cells: prose.
constexpr share prose_sentences{3, 10};
// [data] Two columns need four rows; a headerless pair of labels and amounts under this many
// rows is a totals block.
constexpr size_t pair_min_rows = 4, totals_max_rows = 6;
// [data] A box of labels with amounts flush right is a table from three rows on (fewer than
// `totals_max_rows`; longer pairs are judged as any).
constexpr size_t box_min_rows = 3;
// [data] Such a box may hold one date among its amounts (a card statement's last payment day).
constexpr size_t box_dates_at_most = 1;
// [data] Without numbers, short entries in five rows at least.
constexpr size_t list_min_rows = 5;

// ---- Two tables side by side ----
// [end] A column of labels: three different entries at least, mostly text, nearly all different.
constexpr size_t label_min_distinct = 3;
constexpr share label_text{8, 10}, label_distinct{9, 10};
// [end] Each part keeps three rows, and the whole has four columns to cut.
constexpr size_t side_min_rows = 3, side_min_columns = 4;

// ---- Blocks side by side ----
// [blocks] Copies of a document side by side are each a receipt or a page wide at least.
constexpr double copy_min_width = 144;
// [blocks] A renderer places each copy at one offset: twins stand this close to it.
constexpr double copy_tolerance = 0.5;
// [blocks] Copies are told from the text of a page of this many words at least, nearly all of
// which (but a copy's number, "2. Nüsha") have a twin; lines longer than this are no copies'
// (and bound the pairs looked at).
constexpr size_t copies_min_words = 20, copies_max_line_words = 60;
constexpr share copy_twins{7, 10};
// [blocks] Two tables side by side repeat a header of two words at least, an inch apart at
// least (each lays its columns out by its own entries, so only the words are the same).
constexpr size_t side_header_min_words = 2;
constexpr double side_header_min_offset = 72;
// [blocks] Page columns stand this many font sizes apart at least (a bill's halves stand seven
// or more apart; a table's columns closer) ...
constexpr double halves_gutter_sizes = 4;
// [blocks] ... and this share of the right block's lines starts with a label, none holding
// more than a label and its value.
constexpr share halves_labels{3, 4};
constexpr size_t halves_max_phrases = 2;
// [blocks] Pages of more lines than this are read whole: the search for page columns costs the
// lines times their gaps, and a bill or a receipt is far shorter.
constexpr size_t blocks_max_lines = 300;

}  // namespace reader::tables::aligned
