// A page's tables, else its layout text, as sheet records.
#include "ocr/page_sheets.hpp"

#include "cells/cells.hpp"
#include "cells/grid.hpp"

namespace ocr {

using cells::clean_grid;
using cells::fill_ratio;
using cells::grid;
using cells::kept_cells;
using cells::kept_cells_of;
using cells::page_sheet_name;
using cells::rtrim;
using cells::sheet;
using cells::trim;
using reader::layout_text;
using reader::layout_text_apart;
using reader::plain_text;
using reader::rect;
using reader::table;
using reader::table_cells;
using reader::text_line;

namespace {

// A table whose cells fill less of its grid than this is no table the user wants as one.
constexpr double MIN_FILL = 0.4;

bool blank(const std::string& s) { return trim(s).empty(); }

// Each line feed becomes one space, so the length stays the same and a cell wrapped over two lines
// reads as one: "Net\nprice" gives "Net price".
std::string replace_line_feeds(std::string s) {
    for (auto& c : s) {
        if (c == '\n') c = ' ';
    }
    return s;
}

// A cell without a value becomes an empty string instead of being skipped, so row and column
// indexes still match those of the table's cell boxes.
grid table_to_grid(const table_cells& table) {
    grid rows;
    rows.reserve(table.size());
    for (const auto& r : table) {
        std::vector<std::string> row;
        row.reserve(r.size());
        for (const auto& c : r) row.push_back(c ? trim(replace_line_feeds(*c)) : std::string());
        rows.push_back(std::move(row));
    }
    return rows;
}

// The reader's cell boxes for the rows and columns the sheet keeps.
std::vector<std::vector<std::optional<std::array<double, 4>>>> kept_boxes(
    const std::vector<std::vector<std::optional<rect>>>& boxes, const kept_cells& kept) {
    std::vector<std::vector<std::optional<std::array<double, 4>>>> out;
    out.reserve(kept.rows.size());
    for (size_t r : kept.rows) {
        auto& row = out.emplace_back();
        for (size_t c : kept.cols) {
            // The boxes may have fewer rows or columns than the text; a missing one stays empty so
            // that later boxes keep their column.
            const std::optional<rect> b =
                r < boxes.size() && c < boxes[r].size() ? boxes[r][c] : std::nullopt;
            row.push_back(b ? std::optional(std::array{b->x0, b->y0, b->x1, b->y1}) : std::nullopt);
        }
    }
    return out;
}

// The size tests come first because front() needs at least one row. With four cells in a 2 by 2
// grid, two filled give 0.5 and pass, one gives 0.25 and fails.
bool accepted(const grid& g) {
    return g.size() >= 2 && g.front().size() >= 2 && fill_ratio(g) >= MIN_FILL;
}

// Cuts a line at every run of two or more U+0020; other white space never cuts.
std::vector<std::string> split_columns(const std::string& line) {
    std::vector<std::string> pieces;
    size_t start = 0, i = 0;
    while (i < line.size()) {
        // A single space stays inside its piece: "Net  12 34" gives "Net" and "12 34". A line that
        // opens with two spaces gets an empty first piece, which holds the column's place.
        if (line[i] == ' ' && i + 1 < line.size() && line[i + 1] == ' ') {
            pieces.push_back(trim(line.substr(start, i - start)));
            while (i < line.size() && line[i] == ' ') ++i;
            start = i;
        } else {
            ++i;
        }
    }
    pieces.push_back(trim(line.substr(start)));
    return pieces;
}

}  // namespace

grid text_to_grid(const std::string& text) {
    grid rows;
    size_t start = 0;
    // After a closing line feed start equals the size, and the empty last line is then skipped as
    // blank; the next step passes the size and ends the loop.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        const std::string line = text.substr(start, nl - start);
        // Trailing spaces go first, or a run of them would cut off an empty last column.
        if (!blank(line)) rows.push_back(split_columns(rtrim(line)));
        start = nl + 1;
    }
    return clean_grid(rows);
}

std::vector<sheet> page_sheets(int page, const std::vector<table>& tables,
                               const std::vector<text_line>& lines, const std::string& table_kind,
                               const std::string& text_kind) {
    std::vector<sheet> out;
    for (const auto& t : tables) {
        if (t.cells.empty()) continue;
        const grid whole = table_to_grid(t.cells);
        // Taken from the uncleaned grid, since its indexes must point into the reader's own rows
        // and columns.
        const kept_cells kept = kept_cells_of(whole);
        grid g = clean_grid(whole);
        if (!accepted(g)) continue;
        out.push_back({"", std::move(g), table_kind, page,
                       std::array{t.box.x0, t.box.y0, t.box.x1, t.box.y1},
                       kept_boxes(t.cell_boxes, kept)});
    }
    // Names wait until the rejected tables are out: of three tables with the first rejected, the
    // others become T1 and T2, while a lone table gets no number.
    for (size_t n = 0; n < out.size(); ++n)
        out[n].name = page_sheet_name(
            page, out.size() > 1 ? std::string("T").append(std::to_string(n + 1)) : "");
    if (!out.empty()) return out;

    // Blocks side by side are read one after the other: a row never mixes them.
    std::string text = layout_text_apart(lines);
    if (text.empty()) text = plain_text(lines);
    // Blank text leaves no rows, and the page then yields no sheet.
    grid rows = text_to_grid(text);
    if (!rows.empty())
        out.push_back({page_sheet_name(page, "metin"), std::move(rows), text_kind, page});
    return out;
}

}  // namespace ocr
