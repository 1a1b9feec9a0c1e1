// A second family of Turkish business pages, set the way their own programs set them (card and
// account statements, supplier price lists, invoices, monospaced printouts of accounting
// programs, market bulletins, statistics tables), each with the tables a user would want in
// Excel. Independent of fixture_documents' layouts, so that the reader is also tried on pages it
// was not written against: group headings and blank lines inside tables, subtotal and carried
// balance rows, headers on two lines and over column groups, wrapped descriptions, amounts of
// very different widths with their signs and suffixes, columns fitted to their widest entry,
// two tables side by side, totals blocks and prose around tables.
#pragma once

#include <vector>

#include "fixture_documents.hpp"

namespace fixture {

// The documents for one seed; tables on a page in page order (left before right).
std::vector<document> layout_documents(unsigned seed);

// How much of `expected` the best of `found` holds, at any row offset: `cells`/`exact` as
// compare counts them, and the pairs of neighbouring non-empty cells (right and down, across
// empty cells) that the found grid keeps as neighbours too.
struct adjacency_score {
    size_t cells = 0, exact = 0;
    size_t pairs = 0, kept = 0;
};
adjacency_score locate(const grid& expected, const std::vector<grid>& found);

}  // namespace fixture
