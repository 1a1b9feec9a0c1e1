// Tables without ruling lines on the second family of Turkish pages (fixture_layouts), written
// apart from the reader: how many cells and neighbour pairs come back, over several seeds.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fixture_layouts.hpp"
#include "flat_table.hpp"
#include "reader/pdf.hpp"
#include "temp_dir.hpp"

namespace {

using fixture::grid;

using readertest::flat;

// Writes seeded documents out as PDFs, reads their tables back and scores them against the grids
// the documents carry for each page. For each seed and document the path is the same: write, open,
// read page by page, flatten the tables found, locate the expected grids among them. Cells and
// neighbour pairs are summed over the whole run before the two ratios are taken, so a large table
// weighs more than a small one. Misses are printed as they occur, and the thresholds are checked
// once at the end.
void print(const char* sign, const grid& g) {
    for (const auto& row : g) {
        std::string s;
        for (const auto& c : row) s += c + " | ";
        std::printf("        %s %s\n", sign, s.c_str());
    }
}

// VARNEKO_SEEDS is a count, not a list: "3" gives seeds 1, 2 and 3 in place of the default five.
// Text that is no number counts as 0 and leaves no seed.
std::vector<unsigned> seeds() {
    std::vector<unsigned> out = {1, 2, 3, 4, 5};
    if (const char* n = std::getenv("VARNEKO_SEEDS")) {
        out.clear();
        for (unsigned i = 1; i <= static_cast<unsigned>(std::atoi(n)); ++i) out.push_back(i);
    }
    return out;
}

TEST(PdfLayouts, TurkishBusinessPagesGiveTheirTablesCellForCell) {
    testsupport::temp_dir dir;
    size_t cells = 0, exact = 0, pairs = 0, kept = 0, expected_tables = 0, found_tables = 0,
           whole_tables = 0;
    for (unsigned seed : seeds())
        for (const fixture::document& d : fixture::layout_documents(seed)) {
            const std::string path = dir / (d.name + ".pdf");
            fixture::write_pdf(path, d.pages);
            // copy_file does not create directories, so the one named in the variable must exist.
            // Overwriting lets a later run keep its files in the same place.
            if (const char* keep = std::getenv("VARNEKO_KEEP_FIXTURES"))
                std::filesystem::copy_file(path, std::string(keep) + "/" + d.name + ".pdf",
                                           std::filesystem::copy_options::overwrite_existing);
            reader::pdf_document doc = reader::pdf_open(path);
            for (int pg = 0; pg < reader::pdf_page_count(doc); ++pg) {
                std::vector<grid> found;
                for (const auto& t : reader::page_tables(reader::pdf_read_page(doc, pg)))
                    found.push_back(flat(t));
                found_tables += found.size();
                // A differing count on a page is printed as a hint for the reader of the log; the
                // check itself compares the totals after the loops.
                if (found.size() != d.tables[static_cast<size_t>(pg)].size())
                    std::printf("      %s page %d: %zu tables for %zu\n", d.name.c_str(), pg + 1,
                                found.size(), d.tables[static_cast<size_t>(pg)].size());
                // An expected grid is scored against all the tables found on its page, not against
                // the one at the same index.
                for (const grid& e : d.tables[static_cast<size_t>(pg)]) {
                    ++expected_tables;
                    const fixture::adjacency_score s = fixture::locate(e, found);
                    cells += s.cells;
                    exact += s.exact;
                    pairs += s.pairs;
                    kept += s.kept;
                    // The comparison adds 1 when no cell of the table was missed, 0 otherwise.
                    whole_tables += s.exact == s.cells;
                    if (s.exact == s.cells) continue;
                    std::printf("      %s page %d: %zu of %zu cells\n", d.name.c_str(), pg + 1,
                                s.exact, s.cells);
                    if (std::getenv("VARNEKO_SHOW_MISSES")) {
                        // As in a diff, "-" marks the expected rows and "+" those of the tables
                        // found on the page.
                        print("-", e);
                        for (const grid& f : found) print("+", f);
                    }
                }
            }
        }
    const double accuracy = static_cast<double>(exact) / static_cast<double>(cells);
    const double adjacency = static_cast<double>(kept) / static_cast<double>(pairs);
    std::printf(
        "      %zu of %zu cells exact (%.1f %%), %.1f %% of neighbour pairs; %zu tables "
        "found for %zu, %zu whole\n",
        exact, cells, 100 * accuracy, 100 * adjacency, found_tables, expected_tables, whole_tables);
    EXPECT_GE(accuracy, 0.95);
    EXPECT_GE(adjacency, 0.95);
    EXPECT_EQ(found_tables, expected_tables);
}

}  // namespace
