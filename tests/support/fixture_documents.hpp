// Turkish documents written in the tests, each with the table a reader should find on it: bank
// and credit-card statements, borderless price lists, invoices, catalogues, printouts of
// accounting programs; and pages that hold no table (prose, letters, two-column text). Built on
// fixture_pdf; the content varies with a seed so that no rule is tuned to one layout.
#pragma once

#include <string>
#include <vector>

#include "fixture_pdf.hpp"

namespace fixture {

using grid = std::vector<std::vector<std::string>>;

enum class align { left, right, centre };

struct column {
    std::string header;  // "\n" splits a header over two lines
    double width = 60;
    align a = align::left;
};

// How a borderless table is set.
struct table_style {
    double size = 9;        // body font size, points
    std::string font;       // a face of fixture::text
    double leading = 1.25;  // line pitch within a cell, in sizes
    double padding = 3;     // extra space between rows, points
    double gap = 8;         // space between columns, points
    bool header_bold = true;
    bool header_band = false;        // a shaded band behind the header
    bool rule_under_header = false;  // a rule below the header, none elsewhere
    bool rules_around = false;       // a rule above the header and below the last row
    bool zebra = false;              // every other row shaded, no lines
    bool frame = false;              // one box around the whole table
    bool row_rules = false;          // a rule under every row, none between columns
    bool bottom_aligned = false;     // in a row with a wrapped cell, the others on its last line
    bool words_apart = false;        // every word set alone, no space characters
    std::string group_header;        // a header over columns group_from .. group_to, above the rest
    size_t group_from = 0, group_to = 0;
};

// Lays out `rows` under the columns' headers from (x, y), the table's top-left corner; cells
// wrap at their column's width. Returns the y below the table. The grid a reader should give
// back is the header row then the rows, wrapped text joined by one space.
double add_borderless_table(page& p, double x, double y, const std::vector<column>& columns,
                            const grid& rows, const table_style& style);
grid expected_grid(const std::vector<column>& columns, const grid& rows, const table_style& style);

// A paragraph of running text from (x, y), wrapped at `width`; returns the y below it.
double add_paragraph(page& p, double x, double y, double width, const std::string& text,
                     double size = 9, const std::string& font = "");

struct document {
    std::string name;
    std::vector<page> pages;
    std::vector<std::vector<grid>> tables;  // per page, the tables on it in page order
};

// How much of an expected table a reader found: the cells of `expected` that the best of
// `found` (the tables of its page, cells trimmed, line feeds as spaces) holds exactly, at the
// best shift of up to three rows (a title row more or less).
struct score {
    size_t cells = 0, exact = 0;
};
score compare(const grid& expected, const std::vector<grid>& found);

// A bank statement of `transactions` rows over `pages` pages, each page with its letterhead,
// address block and footnote, and a shaded band behind its table's header when `band`.
document bank_statement(unsigned seed, int pages, int transactions, bool band);

// The documents with tables: statements, price lists, invoices, catalogues, printouts.
std::vector<document> table_documents(unsigned seed);
// Pages that hold no table: prose, a letter, two-column text, forms, key-value blocks.
std::vector<document> text_documents(unsigned seed);

}  // namespace fixture
