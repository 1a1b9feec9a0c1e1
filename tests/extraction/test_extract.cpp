// The page loop of an extraction, on PDFs written by the tests.
#include <gtest/gtest.h>

#include <cstdio>

#include "cells/grid.hpp"
#include "cells/stop.hpp"
#include "extraction/extract.hpp"
#include "fixture_documents.hpp"
#include "fixture_layouts.hpp"
#include "fixture_pdf.hpp"
#include "temp_dir.hpp"

using cells::grid;

namespace {

// Each text carries its own position, so a failed comparison shows where a cell came from: with
// the default tag, "h12" is row 1, column 2, both counted from 0. No cell is blank, so cleaning
// has nothing to drop from a grid made here. From 11 rows or columns on, texts can repeat: "h110"
// would be row 1, column 10 as well as row 11, column 0.
std::vector<std::vector<std::string>> filled(int rows, int cols, const std::string& tag = "h") {
    std::vector<std::vector<std::string>> cells(rows, std::vector<std::string>(cols));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) cells[r][c] = tag + std::to_string(r) + std::to_string(c);
    return cells;
}

// Joins name and kind as "S1:table", so a single comparison against a list checks the number of
// sheets, their order, their names and their kinds at once.
std::vector<std::string> names(const cells::extraction_result& r) {
    std::vector<std::string> out;
    for (const auto& s : r.sheets) out.push_back(s.name + ":" + s.kind);
    return out;
}

// Runs the real path from a written PDF file to the result, without a profile pass or a watch. The
// folder object ends with this call, so callers can look at the result but not at the PDF again.
cells::extraction_result extract(const std::vector<fixture::page>& pages) {
    testsupport::temp_dir dir;
    fixture::write_pdf(dir / "a.pdf", pages);
    return extraction::extract_pdf(dir / "a.pdf");
}

}  // namespace

TEST(CleanGrid, DropsBlankRowsAndColumnsAndPads) {
    struct tcase {
        grid in, out;
    };
    // In the third case the rows have 3, 4 and 2 cells. Column 1 is blank in every row and column
    // 3 holds nothing but an empty text, so both go, as does the row of spaces; what stays is a, b
    // over blank, c. A no-break space counts as blank too, which is why the second case ends up
    // empty.
    const std::vector<tcase> cases = {
        {{}, {}},
        {{{" ", ""}, {"\u00a0"}}, {}},
        {{{"a", "", "b"}, {"", "", "c", ""}, {" ", " "}}, {{"a", "b"}, {"", "c"}}},
        {{{"", "x"}, {"", "y"}}, {{"x"}, {"y"}}},
        {{{"a"}, {"b", "c"}}, {{"a", ""}, {"b", "c"}}},
        {{{" a "}}, {{" a "}}},  // texts are left as they are
    };
    for (const auto& c : cases) EXPECT_EQ(cells::clean_grid(c.in), c.out);
}

TEST(FillRatio, CountsNonBlankCells) {
    EXPECT_DOUBLE_EQ(cells::fill_ratio({}), 0.0);
    // A grid with one row and no cells has nothing to divide by, just like the grid without rows
    // above; both must give 0 and not a NaN.
    EXPECT_DOUBLE_EQ(cells::fill_ratio({{}}), 0.0);
    // The single space counts as blank, so 2 of 4 cells are filled.
    EXPECT_DOUBLE_EQ(cells::fill_ratio({{"a", " "}, {"", "b"}}), 0.5);
    EXPECT_DOUBLE_EQ(cells::fill_ratio({{"a", "b", "c"}}), 1.0);
}

TEST(Extract, OneTableIsNamedAfterItsPage) {
    fixture::page p;
    fixture::add_ruled_table(p, 60, 100, {100, 100, 100, 100}, 20, filled(3, 4));
    const auto r = extract({p});
    ASSERT_EQ(names(r), std::vector<std::string>{"S1:table"});
    EXPECT_EQ(r.sheets[0].rows, (grid{{"h00", "h01", "h02", "h03"},
                                      {"h10", "h11", "h12", "h13"},
                                      {"h20", "h21", "h22", "h23"}}));
    EXPECT_FALSE(r.scanned);
    // No profile pass was given, so the profile must stay unset.
    EXPECT_FALSE(r.profile);
}

TEST(Extract, CellBoxesFollowTheRowsAndColumnsTheSheetKeeps) {
    auto cells = filled(4, 3);
    for (auto& row : cells) row[1] = "";  // a blank column
    cells[2] = {"", "", ""};              // and a blank row go; their boxes must go with them
    fixture::page p;
    fixture::add_ruled_table(p, 60, 100, {100, 80, 120}, 20, cells);
    const auto r = extract({p});
    ASSERT_EQ(names(r), std::vector<std::string>{"S1:table"});
    const auto& s = r.sheets[0];
    // Row 2 and column 1 were blanked before drawing, so the rows that remain are the drawn rows
    // 0, 1 and 3, with columns 0 and 2.
    EXPECT_EQ(s.rows, (grid{{"h00", "h02"}, {"h10", "h12"}, {"h30", "h32"}}));
    ASSERT_EQ(s.cell_boxes.size(), 3u);
    // Rows are 20 high from 100 on, so the drawn tops are 100, 120, 140 and 160. The blank row had
    // 140; a box list that kept it would put the last row's boxes 20 too high.
    const double top[] = {100, 120, 160};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(s.cell_boxes[i].size(), 2u);
        const auto left = s.cell_boxes[i][0], right = s.cell_boxes[i][1];
        // A box may be absent, so both are checked before they are dereferenced below; the ASSERT
        // ends the test instead of reading an empty one.
        ASSERT_TRUE(left && right);
        EXPECT_NEAR((*left)[0], 60, 1);
        EXPECT_NEAR((*left)[1], top[i], 1);
        // The last column starts after the two before it, the blank one included: 60 + 100 + 80 =
        // 240, and ends at 240 + 120 = 360. Dropping the blank column must not shift it left.
        EXPECT_NEAR((*right)[0], 240, 1);
        EXPECT_NEAR((*right)[2], 360, 1);
        EXPECT_NEAR((*right)[3], top[i] + 20, 1);
    }
}

TEST(Extract, SeveralTablesAreNumberedAndRejectedOnesCountForNothing) {
    fixture::page first;
    first.texts.push_back({60, 60, "Kapak"});
    fixture::page two_tables;
    fixture::add_ruled_table(two_tables, 60, 100, {100, 100}, 20, filled(2, 2, "a"));
    fixture::add_ruled_table(two_tables, 60, 300, {100, 100}, 20, filled(3, 2, "b"));
    fixture::page one_rejected;
    fixture::add_ruled_table(one_rejected, 60, 100, {100, 100}, 20, filled(2, 2, "c"));
    // A grid of a single row is not taken as a table. The page is then left with one table and
    // gets the plain name "S3" instead of "S3-T1", so numbering has to wait until rejected tables
    // are out.
    fixture::add_ruled_table(one_rejected, 60, 300, {100, 100, 100}, 20, filled(1, 3, "d"));
    const auto r = extract({first, two_tables, one_rejected});
    EXPECT_EQ(names(r), (std::vector<std::string>{"S1-metin:text", "S2-T1:table", "S2-T2:table",
                                                  "S3:table"}));
    EXPECT_EQ(r.sheets[1].rows[0][0], "a00");
    EXPECT_EQ(r.sheets[2].rows[0][0], "b00");
}

TEST(Extract, PageTwelveWithThreeTables) {
    std::vector<fixture::page> pages(12);
    for (int i = 0; i < 11; ++i)
        pages[i].texts.push_back({60, 60, "Sayfa " + std::to_string(i + 1)});
    // The tables start at 100, 300 and 500 and are 40 high, which leaves 160 between neighbours so
    // that they are not read as one.
    for (int t = 0; t < 3; ++t)
        fixture::add_ruled_table(pages[11], 60, 100 + 200 * t, {90, 90}, 20, filled(2, 2));
    const auto r = extract(pages);
    // Eleven text pages give one sheet each, indexes 0 to 10, and the three tables of page 12
    // follow at 11 to 13.
    ASSERT_EQ(r.sheets.size(), 14u);
    EXPECT_EQ(r.sheets[11].name, "S12-T1");
    EXPECT_EQ(r.sheets[12].name, "S12-T2");
    EXPECT_EQ(r.sheets[13].name, "S12-T3");
}

TEST(Extract, LineBreakInsideACellBecomesASpace) {
    fixture::page p;
    fixture::add_ruled_table(p, 60, 100, {120, 120}, 30,
                             {{"Ürün", "Fiyat"}, {"İki\nsatır", "1.234,50"}});
    const auto r = extract({p});
    ASSERT_EQ(r.sheets.size(), 1u);
    EXPECT_EQ(r.sheets[0].rows, (grid{{"Ürün", "Fiyat"}, {"İki satır", "1.234,50"}}));
}

TEST(Extract, FillRatioBoundIsInclusive) {
    // 5 x 5 with every row and column used: the diagonal plus 5 (ratio 0.4) or 4 (0.36) cells.
    auto sparse = [](int extra) {
        std::vector<std::vector<std::string>> cells(5, std::vector<std::string>(5));
        for (int i = 0; i < 5; ++i) cells[i][i] = "d" + std::to_string(i);
        // The modulo wraps the last extra cell from row 4 to column 0, and an extra cell never
        // lands on the diagonal. As the diagonal already touches every row and column, cleaning
        // removes none and the ratio stays a count out of 25.
        for (int i = 0; i < extra; ++i) cells[i][(i + 1) % 5] = "e" + std::to_string(i);
        return cells;
    };
    fixture::page at_bound, below;
    fixture::add_ruled_table(at_bound, 60, 100, {80, 80, 80, 80, 80}, 20, sparse(5));
    fixture::add_ruled_table(below, 60, 100, {80, 80, 80, 80, 80}, 20, sparse(4));
    const auto r = extract({at_bound, below});
    // The page below the bound is not lost: its table is refused and its content comes back as a
    // text sheet.
    EXPECT_EQ(names(r), (std::vector<std::string>{"S1:table", "S2-metin:text"}));
}

TEST(Extract, TextRowsSplitOnlyAtWideGaps) {
    fixture::page p;
    // Single spaces keep a phrase together; a wide gap starts a new cell.
    p.texts.push_back({60, 100, "Akü Modeli"});
    p.texts.push_back({300, 100, "1.234,50"});
    p.texts.push_back({60, 120, "Kutup Başı Sağ"});
    p.texts.push_back({300, 120, "99"});
    // A line that starts further right leaves its first cell empty.
    p.texts.push_back({300, 140, "7"});
    const auto r = extract({p});
    ASSERT_EQ(names(r), std::vector<std::string>{"S1-metin:text"});
    EXPECT_EQ(r.sheets[0].rows,
              (grid{{"Akü Modeli", "1.234,50"}, {"Kutup Başı Sağ", "99"}, {"7", ""}}));
}

TEST(Extract, EmptyPagesAndDocumentsAreScanned) {
    fixture::page blank;
    const auto r = extract({blank, blank});
    EXPECT_TRUE(r.sheets.empty());
    // The pages hold no image either, so this flag follows from finding no content, and it is set
    // without any OCR having run.
    EXPECT_TRUE(r.scanned);
    EXPECT_FALSE(r.ocr_used);
}

TEST(Extract, FileThatIsNoPdfFails) {
    testsupport::temp_dir dir;
    testsupport::write_file(dir / "x.pdf", "this is not a pdf");
    // The failure must reach the caller as an exception; an empty result would look the same as a
    // blank document.
    EXPECT_THROW(extraction::extract_pdf(dir / "x.pdf"), std::exception);
}

TEST(Extract, ProfilePassReplacesSheetsOnlyWhenItNamesAProfile) {
    testsupport::temp_dir dir;
    fixture::page p;
    p.texts.push_back({60, 100, "Tedarikçi  listesi"});
    fixture::write_pdf(dir / "a.pdf", {p});
    std::string seen;
    const auto replaced = extraction::extract_pdf(
        dir / "a.pdf", [&](const std::string& text, auto& sheets, auto& profile) {
            // The pass gets the text with runs of spaces collapsed: the page was drawn with two
            // spaces between the words, and one is expected here.
            seen = text;
            sheets = {{"X", {{"1"}}, "profil"}};
            profile = "X";
        });
    EXPECT_EQ(seen, "Tedarikçi listesi");
    EXPECT_EQ(replaced.profile, "X");
    ASSERT_EQ(replaced.sheets.size(), 1u);
    const auto failing =
        extraction::extract_pdf(dir / "a.pdf", [](const std::string&, auto& sheets, auto&) {
            // Emptying the sheets before throwing shows that a failed pass leaves no trace: the
            // exception does not escape extract_pdf, and the page's own text sheet is still in the
            // result.
            sheets.clear();
            throw std::runtime_error("boom");
        });
    EXPECT_FALSE(failing.profile);
    EXPECT_EQ(names(failing), std::vector<std::string>{"S1-metin:text"});
}

TEST(Extract, WatchHearsEachPageAndStopsBetweenPages) {
    std::vector<fixture::page> pages(3);
    for (auto& p : pages) fixture::add_ruled_table(p, 60, 100, {100, 100}, 20, filled(2, 2));
    testsupport::temp_dir dir;
    fixture::write_pdf(dir / "a.pdf", pages);
    std::vector<std::string> heard;
    // Pages are reported from 1 together with the page count, and a true return asks for a stop.
    // The " ocr" suffix makes the comparison fail if a page was reported as going through OCR.
    extraction::extract_watch watch{.on_page = [&](int page, int n, bool ocr) {
        heard.push_back(std::to_string(page) + "/" + std::to_string(n) + (ocr ? " ocr" : ""));
        return page == 2;
    }};
    EXPECT_THROW(extraction::extract_pdf(dir / "a.pdf", {}, watch), cells::work_stopped);
    // The stop was asked for at page 2, so page 3 must never be reported.
    EXPECT_EQ(heard, (std::vector<std::string>{"1/3", "2/3"}));

    // The second callback writes to the same list, so the pages heard before the stop have to go
    // first.
    heard.clear();
    watch.on_page = [&](int page, int n, bool) {
        heard.push_back(std::to_string(page) + "/" + std::to_string(n));
        return false;
    };
    const auto r = extraction::extract_pdf(dir / "a.pdf", {}, watch);
    EXPECT_EQ(heard, (std::vector<std::string>{"1/3", "2/3", "3/3"}));
    EXPECT_EQ(names(r), (std::vector<std::string>{"S1:table", "S2:table", "S3:table"}));
}

TEST(Extract, BorderlessStatementGivesItsTableAsASheet) {
    const fixture::document d = fixture::bank_statement(5, 1, 20, false);
    const auto r = extract(d.pages);
    ASSERT_EQ(names(r), std::vector<std::string>{"S1:table"});
    // Expected tables are indexed by page, then by table on that page. They are cleaned first
    // because the extraction drops blank rows and columns as well.
    EXPECT_EQ(r.sheets[0].rows, cells::clean_grid(d.tables[0][0]));
}

TEST(Extract, ShadedHeaderBandsHideNoTransaction) {
    // Three pages, a shaded band behind each table's header: once three one-cell tables and
    // not one transaction; now each page's table with every transaction.
    const fixture::document d = fixture::bank_statement(6, 3, 64, true);
    const auto r = extract(d.pages);
    ASSERT_EQ(names(r), (std::vector<std::string>{"S1:table", "S2:table", "S3:table"}));
    size_t transactions = 0;
    for (size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(r.sheets[p].rows, cells::clean_grid(d.tables[p][0]));
        // One row of each page's table is its header, repeated on every page, so it is taken off
        // before the sum is held against the 64 transactions drawn.
        transactions += r.sheets[p].rows.size() - 1;
    }
    EXPECT_EQ(transactions, 64u);
}

TEST(Extract, ABoxAroundATitleLeavesThePageItsText) {
    fixture::page p;
    p.boxes.push_back({50, 60, 300, 30});                    // a frame round the title
    p.boxes.push_back({50, 100, 500, 16, true, 0.8, 0.85});  // a shaded band behind a line
    p.texts.push_back({60, 80, "HESAP EKSTRESİ", 14, "bold"});
    p.texts.push_back({60, 112, "Sayın AHMET YILMAZ"});
    p.texts.push_back({60, 140, "Bu ay hesabınızda hareket yoktur."});
    const auto r = extract({p});
    // The title at 80 lies within the frame from 60 to 90, and the second line at 112 within the
    // band from 100 to 116. Had either box passed as a table, the sheet would be "S1:table" and
    // the line outside both boxes could be missing.
    ASSERT_EQ(names(r), std::vector<std::string>{"S1-metin:text"});
    EXPECT_EQ(
        r.sheets[0].rows,
        (grid{{"HESAP EKSTRESİ"}, {"Sayın AHMET YILMAZ"}, {"Bu ay hesabınızda hareket yoktur."}}));
}

TEST(Extract, TextRowsOfASmallFontKeepTheirColumnsApart) {
    // Two statement lines in 8 pt, 15 pt between date and description: too few for a table,
    // each line still four cells (the fixed 7.25 pt grid gave three).
    fixture::page p;
    // The columns start at 40, 105.5, 300 and 380. The gap after the date has to split, while the
    // spaces inside "SGK PRİM ÖDEMESİ" must not, so a threshold that is too wide or too narrow for
    // this font size fails here.
    p.texts = {{40, 100, "01.12.2026", 8}, {105.5, 100, "SGK PRİM ÖDEMESİ", 8},
               {300, 100, "-732,58", 8},   {380, 100, "47.518,17", 8},
               {40, 111, "02.12.2026", 8}, {105.5, 111, "POS SATIŞ", 8},
               {300, 111, "1.250,00", 8},  {380, 111, "48.768,17", 8}};
    const auto r = extract({p});
    ASSERT_EQ(names(r), std::vector<std::string>{"S1-metin:text"});
    EXPECT_EQ(r.sheets[0].rows, (grid{{"01.12.2026", "SGK PRİM ÖDEMESİ", "-732,58", "47.518,17"},
                                      {"02.12.2026", "POS SATIŞ", "1.250,00", "48.768,17"}}));
}

TEST(Extract, TurkishDocumentsGiveTheirTablesAsSheets) {
    // Through the page loop: each expected table, cleaned as the loop cleans, against the
    // table sheets of its page.
    size_t cells = 0, exact = 0;
    for (const fixture::document& d : fixture::table_documents(4)) {
        const auto r = extract(d.pages);
        for (size_t pg = 0; pg < d.pages.size(); ++pg) {
            // A sheet belongs to the page if its name equals the prefix or goes on with "-T".
            // Matching the bare prefix would let page 1 also claim "S12".
            const std::string prefix = std::string("S").append(std::to_string(pg + 1));
            std::vector<fixture::grid> found;
            for (const auto& s : r.sheets)
                if (s.kind == "table" && (s.name == prefix || s.name.rfind(prefix + "-T", 0) == 0))
                    found.push_back(s.rows);
            for (const fixture::grid& e : d.tables[pg]) {
                const fixture::score sc = fixture::compare(cells::clean_grid(e), found);
                cells += sc.cells;
                exact += sc.exact;
                EXPECT_EQ(sc.exact, sc.cells) << d.name << " page " << pg + 1;
            }
        }
    }
    // The check in the loop names the document and page of an inexact table and lets the run go
    // on; this one bounds the total, for example at least 1,900 of 2,000 cells.
    EXPECT_GE(static_cast<double>(exact), 0.95 * static_cast<double>(cells));
}

TEST(Extract, TurkishBusinessPagesGiveTheirTablesAsSheets) {
    // The second family through the page loop: a table missed still counts with the cells its
    // page's text rows keep in place.
    size_t cells = 0, exact = 0, pairs = 0, kept = 0;
    for (unsigned seed : {1u, 2u, 3u})
        for (const fixture::document& d : fixture::layout_documents(seed)) {
            const auto r = extract(d.pages);
            for (size_t pg = 0; pg < d.pages.size(); ++pg) {
                // The match below takes any name that goes on with "-", whatever the sheet's kind,
                // so a page's "-metin" text sheet is searched along with its tables.
                const std::string prefix = std::string("S").append(std::to_string(pg + 1));
                std::vector<fixture::grid> found;
                for (const auto& s : r.sheets)
                    if (s.name == prefix || s.name.rfind(prefix + "-", 0) == 0)
                        found.push_back(s.rows);
                for (const fixture::grid& e : d.tables[pg]) {
                    const fixture::adjacency_score sc =
                        fixture::locate(cells::clean_grid(e), found);
                    cells += sc.cells;
                    exact += sc.exact;
                    pairs += sc.pairs;
                    kept += sc.kept;
                }
            }
        }
    std::printf("      %zu of %zu cells exact (%.1f %%), %.1f %% of neighbour pairs\n", exact,
                cells, 100.0 * static_cast<double>(exact) / static_cast<double>(cells),
                100.0 * static_cast<double>(kept) / static_cast<double>(pairs));
    EXPECT_GE(static_cast<double>(exact), 0.95 * static_cast<double>(cells));
    // Exact cells and neighbour pairs have separate floors, so a good score in one cannot make up
    // for a poor one in the other.
    EXPECT_GE(static_cast<double>(kept), 0.95 * static_cast<double>(pairs));
}
