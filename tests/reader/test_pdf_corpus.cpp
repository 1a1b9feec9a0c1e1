// The reader on real-world PDFs that nobody here made: every file opens or fails with a clear
// message, every page reads, and ruled tables come out with the right shape.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include "reader/pdf.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpus_pdfs() {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(VARNEKO_CORPUS_DIR))
        if (e.is_regular_file() && e.path().extension() == ".pdf") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// A file the tests need; a missing one fails the test that asked, naming it.
fs::path corpus_file(const std::string& name) {
    for (const auto& p : corpus_pdfs())
        if (p.filename() == name) return p;
    throw std::runtime_error("test file missing from " VARNEKO_CORPUS_DIR ": " + name);
}

using shape = std::pair<size_t, size_t>;  // rows, columns

std::vector<shape> table_shapes(const std::string& name, int page) {
    fs::path path = corpus_file(name);
    reader::pdf_document doc = reader::pdf_open(path.string());
    std::vector<shape> out;
    for (const auto& t : reader::find_tables(reader::pdf_read_page(doc, page)))
        out.push_back({t.size(), t.empty() ? 0 : t.front().size()});
    return out;
}

TEST(PdfCorpus, EveryFileOpensOrFailsWithAMessageAndEveryPageReads) {
    // Files that cannot be read on purpose: empty, or locked with a password.
    const std::map<std::string, std::string> refused = {
        {"empty.pdf", "Dosya boş; bir PDF değil."},
        {"password-example.pdf", "PDF parola korumalı; parola olmadan açılamıyor."},
        {"encrypted.pdf", "PDF parola korumalı; parola olmadan açılamıyor."},
    };
    auto files = corpus_pdfs();
    ASSERT_GE(files.size(), 23u) << "test files missing from " VARNEKO_CORPUS_DIR;
    int pages = 0;
    for (const fs::path& path : files) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        reader::pdf_document doc;
        try {
            doc = reader::pdf_open(path.string());
        } catch (const reader::pdf_error& e) {
            auto it = refused.find(name);
            ASSERT_NE(it, refused.end()) << e.what();
            EXPECT_EQ(e.what(), it->second);
            continue;
        }
        EXPECT_EQ(refused.count(name), 0u);
        for (int i = 0; i < reader::pdf_page_count(doc); ++i, ++pages) {
            reader::page_content c = reader::pdf_read_page(doc, i);
            auto lines = reader::glyphs_to_lines(c.glyphs);
            reader::plain_text(lines);
            reader::layout_text(lines);
            for (const auto& table : reader::find_tables(c)) {
                ASSERT_FALSE(table.empty());
                for (const auto& row : table) EXPECT_EQ(row.size(), table.front().size());
            }
            for (int xref : reader::pdf_page_images(doc, i)) {
                try {
                    reader::pdf_image_info(doc, xref);
                } catch (const reader::pdf_error&) {
                    // A damaged image is an error of its own, not of the page.
                }
            }
        }
    }
    EXPECT_GT(pages, 40);
}

TEST(PdfCorpus, TablesComeOutWithTheirShape) {
    struct row {
        std::string file;
        int page;
        std::vector<shape> tables;
    };
    const row rows[] = {
        {"schools.pdf", 0, {{46, 10}}},
        {"twotables.pdf", 0, {{11, 6}, {11, 8}}},
        {"spanning_cells.pdf", 0, {{21, 6}, {4, 6}}},
        // The summary above the ruled list lines up in two small tables side by side.
        {"argentina_diputados_voting_record.pdf", 0, {{4, 9}, {32, 4}}},
        {"frx_2012_disclosure.pdf", 0, {{88, 5}}},
        {"Publication_of_award_of_Bids_for_Transport_Sector__August_2016.pdf", 0, {{14, 11}}},
        {"should_detect_rulings.pdf", 0, {{31, 8}}},
        {"mednine.pdf", 0, {{12, 12}}},
        {"nics-background-checks-2015-11.pdf", 0, {{17, 25}}},
        {"nics-background-checks-2015-11-rotated.pdf", 0, {{25, 17}}},
        {"WARN-Report-for-7-1-2015-to-03-25-2016.pdf", 0, {{37, 7}}},
        // Numbers in two blocks of three columns, side by side, without a rule.
        {"MultiColumn.pdf", 0, {{24, 6}}},
        // A box round the whole list: its columns are read as the list shows them.
        {"campaign_donors.pdf", 0, {{56, 7}}},
        {"scotus-transcript-p1.pdf", 0, {}},
    };
    for (const row& r : rows) EXPECT_EQ(table_shapes(r.file, r.page), r.tables) << r.file;
}

TEST(PdfCorpus, CellTextsOfARuledTable) {
    reader::pdf_document doc = reader::pdf_open(corpus_file("schools.pdf").string());
    auto tables = reader::find_tables(reader::pdf_read_page(doc, 0));
    ASSERT_EQ(tables.size(), 1u);
    using cells = std::vector<std::optional<std::string>>;
    EXPECT_EQ(tables[0][0], (cells{"Last Name", "First Name", "Address", "City", "State", "Zip",
                                   "Occupation", "Employer", "Date", "Amount"}));
    EXPECT_EQ(tables[0][3], (cells{"Seeba", "Louise & Paul", "1399 Sheldon St", "Saint Paul", "MN",
                                   "55108", "BOE", "City of Saint Paul", "10/12/2012", "60.00"}));
}

TEST(PdfCorpus, RotatedPageGivesTheSameTableTurned) {
    auto read = [](const std::string& name) {
        reader::pdf_document doc = reader::pdf_open(corpus_file(name).string());
        return reader::find_tables(reader::pdf_read_page(doc, 0)).at(0);
    };
    reader::table_cells upright = read("nics-background-checks-2015-11.pdf");
    reader::table_cells turned = read("nics-background-checks-2015-11-rotated.pdf");
    ASSERT_EQ(turned.size(), upright.front().size());
    // Cells holding a single character read the same either way.
    int compared = 0;
    for (size_t r = 0; r < upright.size(); ++r)
        for (size_t c = 0; c < upright[r].size(); ++c) {
            const auto& a = upright[r][c];
            const auto& b = turned[c][upright.size() - 1 - r];
            EXPECT_EQ(a.has_value(), b.has_value());
            if (a && b && a->size() == 1) {
                EXPECT_EQ(*a, *b);
                ++compared;
            }
        }
    EXPECT_GT(compared, 0);
}

}  // namespace
