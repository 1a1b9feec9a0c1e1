// The page loop: tables, else text rows, else the page waits for OCR; then the two passes.
#include "extraction/extract.hpp"

#include <exception>

#include "cells/cells.hpp"
#include "cells/grid.hpp"
#include "cells/stop.hpp"
#include "ocr/ocr.hpp"
#include "outside.hpp"
#include "reader/pdf.hpp"

namespace engine {

namespace {

// A grid of 2 rows by 5 columns passes with 4 filled cells of 10 and fails with 3.
constexpr double MIN_FILL = 0.4;

bool blank(const std::string& s) { return trim(s).empty(); }

std::string replace_line_feeds(std::string s) {
    for (auto& c : s) {
        if (c == '\n') c = ' ';
    }
    return s;
}

// A cell the reader left unset becomes an empty string instead of being dropped, so row and column
// numbers still match those of the reader's cell boxes.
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
            // The kept indices count rows and columns of the grid before cleaning. The box lists
            // may be shorter than that grid, so a missing entry gives no box instead of a read
            // past the end.
            const std::optional<rect> b = r < boxes.size() && c < boxes[r].size() ? boxes[r][c] : std::nullopt;
            row.push_back(b ? std::optional(std::array{b->x0, b->y0, b->x1, b->y1}) : std::nullopt);
        }
    }
    return out;
}

// The row count is tested first, so front() is not called on an empty grid.
bool accepted(const grid& g) {
    return g.size() >= 2 && g.front().size() >= 2 && _fill_ratio(g) >= MIN_FILL;
}

// Cuts a line at every run of two or more U+0020; other white space never cuts.
std::vector<std::string> split_columns(const std::string& line) {
    std::vector<std::string> pieces;
    size_t start = 0, i = 0;
    while (i < line.size()) {
        // A single space stays inside its cell: "Ara toplam  12,50" gives "Ara toplam" and
        // "12,50". A line that opens with two spaces gives an empty first cell, which keeps the
        // later cells in their columns.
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

grid text_to_grid(const std::string& text) {
    grid rows;
    size_t start = 0;
    // The last line need not end in a line feed: nl is then the text's size, and start moves one
    // past it, which ends the loop.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        const std::string line = text.substr(start, nl - start);
        // Only the right end is trimmed. Leading spaces must survive to mark an empty first
        // column, while trailing ones would add an empty last cell.
        if (!blank(line)) rows.push_back(split_columns(rtrim(line)));
        start = nl + 1;
    }
    return _clean_grid(rows);
}

std::string join_lines(const std::vector<std::string>& pieces) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) out += '\n';
        out += pieces[i];
    }
    return out;
}

}  // namespace

extraction_result extract_pdf(const std::string& path, const profile_pass_fn& profile_pass,
                              const extract_watch& watch) {
    extraction_result result;
    bool any_text = false;
    std::vector<int> awaiting_ocr;
    std::vector<std::string> text_pieces;
    int pages = 0;
    {
        // The document is held only within this block, so it is released before the OCR pass,
        // which opens the path again itself.
        const pdf_document doc = pdf_open(path);
        pages = pdf_page_count(doc);
        for (int i = 0; i < pages; ++i) {
            const int pi = i + 1;
            // Asked before the page is read; a true answer drops the sheets gathered so far, since
            // the exception leaves no result.
            if (watch.on_page && watch.on_page(pi, pages, false)) throw work_stopped();
            // The page's content is read once; a failure to read it is ignored for the
            // document text but ends the extraction at the table search.
            std::optional<page_content> content;
            std::exception_ptr content_error;
            try {
                content = pdf_read_page(doc, i);
            } catch (...) {
                content_error = std::current_exception();
            }
            std::vector<text_line> lines;
            std::string plain;
            try {
                if (content) {
                    lines = glyphs_to_lines(content->glyphs);
                    plain = plain_text(lines);
                    text_pieces.push_back(plain);
                }
            } catch (...) {
            }
            // Past this line content holds a value, so the code below uses it without a check.
            if (content_error) std::rethrow_exception(content_error);

            // Lines can be empty here although there are glyphs, when the first try threw and was
            // swallowed. A second failure is not caught and ends the extraction.
            if (lines.empty() && !content->glyphs.empty()) lines = glyphs_to_lines(content->glyphs);
            std::vector<sheet> tables;
            std::vector<rect> taken;
            for (const auto& t : page_tables(*content, lines)) {
                if (t.cells.empty()) continue;
                const grid whole = table_to_grid(t.cells);
                // Taken from the whole grid, because after cleaning the row and column numbers
                // would no longer match the reader's boxes.
                const kept_cells kept = _kept_cells(whole);
                grid g = _clean_grid(whole);
                if (!accepted(g)) continue;
                // Boxes of rejected tables are not added, so their words still count as outside
                // text if another table of the page is accepted.
                taken.push_back(t.box);
                tables.push_back({"", std::move(g), "table", pi, std::array{t.box.x0, t.box.y0, t.box.x1, t.box.y1},
                                  kept_boxes(t.cell_boxes, kept)});
            }
            if (!tables.empty()) {
                // Amounts in no table are told of beside the sheets, never left out silently.
                outside_lines rest = lines_outside(lines, taken);
                // Leftover text without an amount, such as a heading or page number, is not
                // reported.
                if (rest.amounts > 0)
                    result.outside.push_back(
                        {pi, text_to_grid(layout_text(rest.lines)), rest.amounts});
                for (size_t n = 0; n < tables.size(); ++n) {
                    tables[n].name =
                        page_sheet_name(pi, tables.size() > 1 ? "T" + std::to_string(n + 1) : "");
                    result.sheets.push_back(std::move(tables[n]));
                    any_text = true;
                }
                // A page with an accepted table gets no text sheet and does not wait for OCR.
                continue;
            }

            // Blocks side by side are read one after the other: a row never mixes them.
            std::string text = layout_text_apart(lines);
            if (text.empty()) text = plain_text(lines);
            grid rows = text_to_grid(text);
            if (!rows.empty()) {
                any_text = true;
                result.sheets.push_back(
                    {page_sheet_name(pi, "metin"), std::move(rows), "text", pi});
            } else {
                // Reached only when neither the layout text nor the plain text gave a row, as on a
                // page that is just a picture.
                awaiting_ocr.push_back(pi);
            }
        }
    }

    if (!awaiting_ocr.empty() && ocr_available()) {
        ocr_watch follow;
        // During the pass the caller's on_page can run on OCR worker threads, not only on the
        // thread that called extract_pdf.
        if (watch.on_page)
            follow.before_page = [&](int p) { return watch.on_page(p, pages, true); };
        follow.stop = watch.stop;
        // A stop request must reach the caller, so it is thrown on; another failure of the pass is
        // swallowed and the sheets already read are kept.
        try {
            ocr_pass(path, awaiting_ocr, result.sheets, result.ocr_used, follow);
        } catch (const work_stopped&) {
            throw;
        } catch (...) {
        }
    }

    if (profile_pass) {
        try {
            // The pass works on a copy. If it throws, or returns without naming a profile, its
            // changes to the sheets are discarded and the result stays as it was.
            std::vector<sheet> sheets = result.sheets;
            std::optional<std::string> profile;
            profile_pass(join_lines(text_pieces), sheets, profile);
            if (profile) {
                result.sheets = std::move(sheets);
                result.profile = std::move(profile);
            }
        } catch (...) {
        }
    }

    // True when no page gave a table or text row and OCR added nothing either; one readable page
    // is enough to make it false.
    result.scanned = !any_text && !result.ocr_used;
    result.ocr_available = ocr_available();
    return result;
}

}  // namespace engine
