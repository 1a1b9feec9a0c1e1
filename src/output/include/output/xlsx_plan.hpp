// A workbook described as plain data, and the one function that writes it as an .xlsx file.
// build_xlsx and the batch converter both describe their workbooks this way, so the table
// styling (widths, header band, frozen row, borders) is decided by the same functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cells/cells.hpp"
#include "cells/sheet.hpp"

namespace output {

using cells::cell_value;
using cells::value_row;

// Colours are 0xRRGGBB.
struct font_style {
    bool bold = false;
    bool italic = false;
    std::optional<std::uint32_t> color{};  // the theme's text colour when absent
    std::optional<double> size{};          // points; the workbook's default (11) when absent
    bool operator==(const font_style&) const = default;
};
struct fill_style {  // a fill of pattern "solid"
    std::uint32_t fg_color = 0;
    bool operator==(const fill_style&) const = default;
};
struct side_style {  // a border side of style "thin"
    std::uint32_t color = 0;
    bool operator==(const side_style&) const = default;
};
struct border_style {
    side_style left, right, top, bottom;
    bool operator==(const border_style&) const = default;
};

// The table style shared by every workbook the system writes.
inline constexpr fill_style HEADER_FILL{.fg_color = 0x16243F};
inline constexpr font_style HEADER_FONT{.bold = true, .color = 0xFFFFFF, .size = 11.0};
inline constexpr side_style THIN{.color = 0xD0D0D0};
inline constexpr border_style BORDER{THIN, THIN, THIN, THIN};
// Header cells are also centred vertically and wrapped; their horizontal alignment is unset.
inline constexpr double MIN_WIDTH = 10;
inline constexpr double MAX_WIDTH = 60;
inline constexpr std::size_t MAX_TEXT_LENGTH = 32767;  // code points in one cell

// Zero-based cell position: row 0 is worksheet row 1, col 0 is column A.
struct cell_pos {
    std::size_t row = 0, col = 0;
    bool operator==(const cell_pos&) const = default;
};

struct cell_font {
    cell_pos at{};
    font_style font{};  // replaces the cell's font (also the header font)
};

// One worksheet. Its rows are not owned: they must outlive write_workbook.
struct sheet_plan {
    std::string title{};
    std::span<const value_row> rows{};     // row i, value j goes to cell (i, j)
    bool clean_on_write = false;           // pass every value through clean() while writing it
    std::set<std::size_t> text_cols{};     // columns whose texts are written as typed, even digits
    std::set<std::size_t> percent_cols{};  // columns whose numbers show as percents (0.2: "%20")
    std::set<std::pair<std::size_t, std::size_t>> percent_cells{};  // {row, col}: as percent_cols
    std::set<std::size_t>
        date_cols{};  // columns whose dates ("31/12/24") become dates "31.12.2024"
    std::map<std::size_t, double> widths{};  // column index -> width in character units
    std::size_t header_cols = 0;       // row 1, columns [0, header_cols) take the header style
    std::optional<cell_pos> freeze{};  // top-left cell of the scrolling pane ({1, 0} is A2)
    std::size_t border_rows = 0, border_cols = 0;  // the rectangle from A1 that gets BORDER
    std::vector<cell_font> fonts{};
};

struct workbook_plan {
    std::vector<sheet_plan> sheets{};  // in tab order; none gives the single empty sheet "BOS"
};

// Writes the workbook. With a non-empty path the file is written there in one step (a
// temporary file beside it is renamed over it) and the path is returned; without one the bytes
// of the file are returned and nothing is left on disk. Throws std::runtime_error with a
// Turkish message on an invalid or repeated title (compared without regard to letter case), a
// text that the format cannot carry (control characters, ill-formed UTF-8, more than
// MAX_TEXT_LENGTH characters), a number that is not finite, or a failed write; no file is
// left at the path then.
std::string write_workbook(const workbook_plan& plan,
                           const std::optional<std::string>& path = std::nullopt);

// --- The decisions, as pure functions ---

// Picks a sheet title by the title rule: `name` (or "Sayfa" when absent or empty) cut to
// MAX_TITLE_LENGTH characters; when its case-folded form is in `used`, the first
// MAX_TITLE_LENGTH - 3 characters + "_" + k for the first free k >= 2 (fewer characters from
// k = 100 on, so that the title stays within MAX_TITLE_LENGTH).
// Adds the folded title to `used`. Never fails; invalid characters are refused when writing.
std::string sheet_title(const std::optional<std::string>& name, std::set<std::string>& used);

// Code points of the text form of a normalised value; 0 for null and the empty text.
std::size_t text_length(const cell_value& normalised);

// Length of the longest row.
std::size_t column_count(std::span<const value_row> rows);

// Rows up to the last one that holds at least one value (an empty text counts).
std::size_t used_row_count(std::span<const value_row> rows);

// min(MAX_WIDTH, max(MIN_WIDTH, longest text form in the column + 2)) for columns [0, ncols);
// `clean_first` normalises every value before measuring it.
std::vector<double> column_widths(std::span<const value_row> rows, std::size_t ncols,
                                  bool clean_first);

// True when at least one normalised value of the row is a non-empty text.
bool header_row(const value_row& normalised);

// The table styling of a sheet whose rows are set: widths of columns [0, ncols), the header
// style on row 1 over the rectangle and panes frozen at A2 when `header_written`, BORDER over
// the used rectangle (used_row_count rows by ncols columns). With ncols 0 nothing is set.
void style_sheet(sheet_plan& ws, std::size_t ncols, bool header_written);

// build_xlsx's styling: the column count is the longest row's length and row 1 is a header
// when header_row holds for its normalised values.
void style_plan(sheet_plan& ws);

// "A1" notation for a cell, for messages.
std::string cell_name(cell_pos at);

}  // namespace output
