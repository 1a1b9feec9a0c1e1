// Tables without ruling lines: on Turkish documents written in the tests, each with the table it
// should give, and on pages that hold none.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fixture_documents.hpp"
#include "flat_table.hpp"
#include "reader/pdf.hpp"
#include "temp_dir.hpp"

namespace {

using fixture::grid;

using readertest::flat;

// The expected rows that no found table holds, and the found rows that hold no expected one.
void show_misses(const grid& expected, const std::vector<grid>& found) {
    // Joins a row into one string, so rows are compared whole: {"a", "b"} becomes "a | b | ", and
    // one differing cell lists the row under both - and +.
    auto text = [](const std::vector<std::string>& row) {
        std::string s;
        for (const auto& c : row) s += c + " | ";
        return s;
    };
    std::vector<std::string> exp_rows, found_rows;
    for (const auto& r : expected) exp_rows.push_back(text(r));
    for (const auto& f : found)
        for (const auto& r : f) found_rows.push_back(text(r));
    // Looks rows up by presence, not by count or position: a row expected twice and found once is
    // not listed.
    for (const auto& r : exp_rows)
        if (std::find(found_rows.begin(), found_rows.end(), r) == found_rows.end())
            std::printf("        - %s\n", r.c_str());
    for (const auto& r : found_rows)
        if (std::find(exp_rows.begin(), exp_rows.end(), r) == exp_rows.end())
            std::printf("        + %s\n", r.c_str());
}

// Writes a document (into $VARNEKO_KEEP_FIXTURES too, when set, to look at) and reads the
// tables of every page.
std::vector<std::vector<reader::table>> read_document(const fixture::document& d,
                                                      const std::string& dir, unsigned seed) {
    // The path carries no seed, so each seed's version of a document goes to the same file and has
    // to be read back before the next is written. The kept copy adds the seed to its name to stay
    // apart.
    const std::string path = dir + "/" + d.name + ".pdf";
    fixture::write_pdf(path, d.pages);
    if (const char* keep = std::getenv("VARNEKO_KEEP_FIXTURES"))
        std::filesystem::copy_file(
            path, std::string(keep) + "/" + d.name + "-" + std::to_string(seed) + ".pdf",
            std::filesystem::copy_options::overwrite_existing);
    reader::pdf_document doc = reader::pdf_open(path);
    std::vector<std::vector<reader::table>> out;
    // A page without tables still adds an empty entry, so the outer index stays the page index
    // that callers use.
    for (int i = 0; i < reader::pdf_page_count(doc); ++i)
        out.push_back(reader::page_tables(reader::pdf_read_page(doc, i)));
    return out;
}

TEST(PdfAligned, TurkishDocumentsGiveTheirTablesCellForCell) {
    testsupport::temp_dir dir;
    size_t cells = 0, exact = 0, expected_tables = 0, found_tables = 0;
    // Three seeds by default; VARNEKO_SEEDS=N tries the first N, to look further.
    std::vector<unsigned> seeds = {1, 2, 3};
    // N = 5 gives seeds 1 to 5. Text that is not a number counts as 0 and leaves no seeds at all.
    if (const char* n = std::getenv("VARNEKO_SEEDS")) {
        seeds.clear();
        for (unsigned i = 1; i <= static_cast<unsigned>(std::atoi(n)); ++i) seeds.push_back(i);
    }
    for (unsigned seed : seeds) {
        for (const fixture::document& d : fixture::table_documents(seed)) {
            auto pages = read_document(d, dir.path.string(), seed);
            for (size_t pg = 0; pg < pages.size(); ++pg) {
                std::vector<grid> found;
                for (const auto& t : pages[pg]) {
                    found.push_back(flat(t));
                    EXPECT_EQ(t.kind, "aligned") << d.name;
                }
                found_tables += found.size();
                // Indexed by the page as read back, so a document needs an entry in tables for
                // every page, empty where no table is expected.
                expected_tables += d.tables[pg].size();
                for (const grid& e : d.tables[pg]) {
                    // Each expected table is scored against all the tables found on its page, as
                    // the two lists are not paired by position.
                    fixture::score s = fixture::compare(e, found);
                    cells += s.cells;
                    exact += s.exact;
                    // A miss is only printed here; the test fails on the totals after the loops.
                    if (s.exact != s.cells) {
                        std::printf("      %s (seed %u) page %zu: %zu of %zu cells\n",
                                    d.name.c_str(), seed, pg + 1, s.exact, s.cells);
                        if (std::getenv("VARNEKO_SHOW_MISSES")) show_misses(e, found);
                    }
                }
            }
        }
    }
    // Pooled over all cells, so a large table weighs more than a small one: 950 exact of 1,000
    // just passes, 949 does not. With no expected cells this is 0/0, a NaN, which fails the check
    // below.
    const double accuracy = static_cast<double>(exact) / static_cast<double>(cells);
    std::printf("      %zu of %zu cells exact (%.1f %%); %zu tables found for %zu\n", exact, cells,
                100 * accuracy, found_tables, expected_tables);
    EXPECT_GE(accuracy, 0.95);
    // Compares sums over the whole run, not page by page.
    EXPECT_EQ(found_tables, expected_tables);
}

TEST(PdfAligned, ProseLettersFormsAndTwoColumnTextAreNoTables) {
    testsupport::temp_dir dir;
    for (unsigned seed : {1u, 2u}) {
        for (const fixture::document& d : fixture::text_documents(seed)) {
            auto pages = read_document(d, dir.path.string(), seed);
            for (size_t pg = 0; pg < pages.size(); ++pg) {
                // Does not stop the test, so the loop below can print the rows of whatever table
                // was wrongly found.
                EXPECT_TRUE(pages[pg].empty()) << d.name << " page " << pg + 1;
                for (const auto& t : pages[pg]) {
                    for (const auto& row : flat(t)) {
                        std::string line;
                        for (const auto& c : row) line += c + " | ";
                        std::printf("      %s: %s\n", d.name.c_str(), line.c_str());
                    }
                }
            }
        }
    }
}

}  // namespace
