// Rebuilding rows and columns from word boxes, and the OCR pass with the real Tesseract.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "extraction/extract.hpp"
#include "fixture_pdf.hpp"
#include "ocr_stages.hpp"
#include "temp_dir.hpp"

using engine::grid;
using engine::ocr_cell;
using engine::ocr_word;

namespace {

// Block and paragraph are fixed at 1, so words built here belong to the same line exactly when
// their line numbers match.
ocr_word w(int line, int left, int top, int width, int height, std::string text) {
    return {.text = std::move(text), .block_num = 1, .par_num = 1, .line_num = line,
            .left = left, .top = top, .width = width, .height = height};
}

}  // namespace

TEST(OcrRows, ColumnGapFollowsTheUpperMedianHeight) {
    // Line 1 holds "a" and, `distance` pixels after its right edge, "b"; the other heights
    // come from words on lines below, all at the left edge.
    struct tcase {
        std::vector<int> heights;
        int distance;
        std::vector<std::string> first_row;
    };
    // The gap is 1.4 times the median height, and only a distance greater than it starts a new
    // cell: 1.4 x 30 = 42 joins at 42 and splits at 43. With an even count the higher of the two
    // middle heights is taken, here 30 and not 12.
    const std::vector<tcase> cases = {
        {{10, 12, 30, 40}, 42, {"a b"}},  // median 30 (upper middle), gap 42.0: not greater
        {{10, 12, 30, 40}, 43, {"a", "b"}},
        {{10, 25, 30}, 35, {"a b"}},      // median 25, gap 35.0
        {{10, 25, 30}, 36, {"a", "b"}},
        {{0, 0}, 28, {"a b"}},            // no positive height: 20, gap 28.0
        {{0, 0}, 29, {"a", "b"}},
    };
    for (const auto& c : cases) {
        // "a" ends at pixel 10, so "b" starts at 10 + distance. Every case needs at least two
        // heights, for these two words.
        std::vector<ocr_word> words = {w(1, 0, 0, 10, c.heights[0], "a"),
                                       w(1, 10 + c.distance, 0, 10, c.heights[1], "b")};
        for (size_t i = 2; i < c.heights.size(); ++i)
            words.push_back(w(static_cast<int>(i), 0, 100 * static_cast<int>(i), 5, c.heights[i], "x"));
        EXPECT_EQ(engine::_rows_from_words(words).front(), c.first_row) << "distance " << c.distance;
    }
}

TEST(OcrRows, OverlapsJoinAndEqualTopsStayTwoRows) {
    const grid g = engine::_rows_from_words({
        w(1, 0, 10, 200, 20, "Geniş"), w(1, 50, 10, 30, 20, "içinde"),
        w(2, 0, 10, 40, 20, "ikinci"), w(3, 0, 0, 40, 20, "üstte"),
        w(4, 0, 50, 40, 20, ""),  // empty texts drop out
    });
    EXPECT_EQ(g, (grid{{"üstte"}, {"Geniş içinde"}, {"ikinci"}}));
}

TEST(OcrRows, NoWordsGiveNoRows) {
    EXPECT_TRUE(engine::_rows_from_words({}).empty());
    // A text of spaces only counts as empty, so no blank row is left behind.
    EXPECT_TRUE(engine::_rows_from_words({w(1, 0, 0, 10, 10, "  ")}).empty());
}

TEST(OcrColumns, ClustersChainByNeighbourStep) {
    // Only the left edges matter to the clustering; the text is a filler.
    auto line = [](std::vector<int> xs) {
        std::vector<ocr_cell> cells;
        for (int x : xs) cells.push_back({x, "t"});
        return cells;
    };
    // Starts from both lines are pooled and sorted: 100, 130, 160, 190. Each step is 30, within
    // the gap of 35, so they form one cluster although its ends lie 90 apart. The centre is the
    // mean, 580 / 4 = 145.
    EXPECT_EQ(engine::_cluster_columns({line({100, 130}), line({160, 190})}, 35.0),
              std::vector<double>{145.0});
    // A step of 36 exceeds the gap, so each start keeps its own column.
    EXPECT_EQ(engine::_cluster_columns({line({100, 136})}, 35.0), (std::vector<double>{100.0, 136.0}));
    EXPECT_TRUE(engine::_cluster_columns({}, 35.0).empty());
}

TEST(OcrColumns, HalfwayGoesLeftAndNeighboursJoinWithASpace) {
    // Gap 28 (height 20): starts 44 | 100 128 156 184 212 cluster to centres 44 and 156.
    // "X" at 100 lies 56 from both, so it goes left and joins "L" in one cell.
    const grid g = engine::_rows_from_words({
        w(1, 44, 0, 10, 20, "L"), w(1, 100, 0, 10, 20, "X"),
        w(2, 128, 30, 10, 20, "p"), w(3, 156, 60, 10, 20, "q"), w(4, 184, 90, 10, 20, "r"),
        w(5, 44, 120, 10, 20, "m"), w(5, 212, 120, 10, 20, "n"),
    });
    EXPECT_EQ(g, (grid{{"L X", ""}, {"", "p"}, {"", "q"}, {"", "r"}, {"m", "n"}}));
}

TEST(OcrColumns, ColumnsNeverFilledSideBySideMerge) {
    // The second and third columns have no row in which both are filled, so they become one and no
    // value is lost. "Bakiye" stands beside a value in every row and stays on its own.
    EXPECT_EQ(engine::_merge_exclusive_cols({{"Tarih", "Borç", "", "Bakiye"},
                                             {"01.01", "100", "", "5"},
                                             {"02.01", "", "50", "6"}}),
              (grid{{"Tarih", "Borç", "Bakiye"}, {"01.01", "100", "5"}, {"02.01", "50", "6"}}));
    // A column with no values at all disappears in the same way, so three columns shrink to one.
    EXPECT_EQ(engine::_merge_exclusive_cols({{"a", "", ""}, {"", "b", ""}}), (grid{{"a"}, {"b"}}));
    EXPECT_TRUE(engine::_merge_exclusive_cols({}).empty());
}

TEST(OcrOrder, SheetsSortByPageNumberStably) {
    // The number after S is compared as a number, so 12 follows 9; as text it would come before 2.
    // The name without a page number goes first. The three sheets of page 2 keep their given
    // order, which puts "S2-ocr" last among them.
    std::vector<engine::sheet> sheets = {{"S1", {}, "table"},     {"S3-metin", {}, "text"},
                                         {"S2-T1", {}, "table"},  {"S2-T2", {}, "table"},
                                         {"S12-ocr", {}, "ocr"},  {"S2-ocr", {}, "ocr"},
                                         {"Başka", {}, "profil"}, {"S9", {}, "table"}};
    engine::_sort_by_page(sheets);
    std::vector<std::string> names;
    for (const auto& s : sheets) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Başka", "S1", "S2-T1", "S2-T2", "S2-ocr", "S3-metin",
                                               "S9", "S12-ocr"}));
}

// ---- With the real Tesseract ----

namespace {

// A table written as text, then rendered to an image: a scan without a text layer.
fixture::page scanned_table(const testsupport::temp_dir& dir, const std::string& name) {
    // The text file has to be written first, since the scanned page is made from it. It stays in
    // the caller's folder under the given name.
    fixture::page src;
    const std::vector<std::vector<std::string>> rows = {
        {"Ürün", "Adet", "Fiyat"}, {"Çay", "12", "1.234,50"}, {"Şeker", "7", "89,90"}};
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            src.texts.push_back({80 + 170.0 * static_cast<double>(c), 120 + 40.0 * static_cast<double>(r), rows[r][c], 20});
    fixture::write_pdf(dir / name, {src});
    return fixture::scanned_page(dir / name, 0, 200);
}

}  // namespace

TEST(OcrPass, ScannedTableComesBackInRowsAndColumns) {
    if (!engine::ocr_available()) GTEST_SKIP() << "tesseract missing";
    testsupport::temp_dir dir;
    fixture::write_pdf(dir / "scan.pdf", {scanned_table(dir, "src.pdf")});
    const auto r = engine::extract_pdf(dir / "scan.pdf");
    // Stops the test here if the count is wrong, because the lines below index the first sheet.
    ASSERT_EQ(r.sheets.size(), 1u);
    EXPECT_EQ(r.sheets[0].name, "S1-ocr");
    EXPECT_EQ(r.sheets[0].kind, "ocr");
    EXPECT_EQ(r.sheets[0].rows, (grid{{"Ürün", "Adet", "Fiyat"}, {"Çay", "12", "1.234,50"},
                                      {"Şeker", "7", "89,90"}}));
    EXPECT_TRUE(r.ocr_used);
    EXPECT_TRUE(r.ocr_available);
    // A scan that OCR could read is no longer reported as scanned; without the program the same
    // file is, as OcrMissing checks.
    EXPECT_FALSE(r.scanned);
}

TEST(OcrPass, RecordsComeInPageOrder) {
    if (!engine::ocr_available()) GTEST_SKIP() << "tesseract missing";
    testsupport::temp_dir dir;
    // Twelve pages bring in a two-digit page number. The OCR pages are the second and the last,
    // with a ruled table and plain text pages around them, so their records must be sorted in
    // among the others.
    std::vector<fixture::page> pages(12);
    fixture::add_ruled_table(pages[0], 60, 100, {100, 100}, 20, {{"a", "b"}, {"c", "d"}});
    pages[1] = scanned_table(dir, "src.pdf");
    pages[2].texts.push_back({60, 100, "metin"});
    for (int i = 3; i < 11; ++i) pages[i].texts.push_back({60, 100, "s" + std::to_string(i + 1)});
    pages[11] = scanned_table(dir, "src.pdf");
    fixture::write_pdf(dir / "mixed.pdf", pages);
    const auto r = engine::extract_pdf(dir / "mixed.pdf");
    std::vector<std::string> names;
    for (const auto& s : r.sheets) names.push_back(s.name);
    // Each page yields one record, so index 11 belongs to page 12.
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names[0], "S1");
    EXPECT_EQ(names[1], "S2-ocr");
    EXPECT_EQ(names[2], "S3-metin");
    EXPECT_EQ(names[11], "S12-ocr");
}

// Run by ctest with a PATH that holds no tesseract (see CMakeLists.txt).
TEST(OcrMissing, NoProgramMeansNoOcrRecord) {
    if (!std::getenv("VARNEKO_EXPECT_NO_OCR")) GTEST_SKIP() << "runs with a PATH without tesseract";
    testsupport::temp_dir dir;
    fixture::write_pdf(dir / "scan.pdf", {scanned_table(dir, "src.pdf")});
    const auto r = engine::extract_pdf(dir / "scan.pdf");
    EXPECT_FALSE(engine::ocr_available());
    EXPECT_TRUE(r.sheets.empty());
    EXPECT_FALSE(r.ocr_used);
    EXPECT_FALSE(r.ocr_available);
    EXPECT_TRUE(r.scanned);
}

// Run by ctest with a stand-in tesseract first on PATH that refuses "tur+eng".
TEST(OcrFallback, SecondAttemptUsesEnglishAlone) {
    const char* log = std::getenv("VARNEKO_TESS_LOG");
    if (!log) GTEST_SKIP() << "runs with the stand-in tesseract";
    testsupport::temp_dir dir;
    fixture::write_pdf(dir / "scan.pdf", {scanned_table(dir, "src.pdf")});
    const auto r = engine::extract_pdf(dir / "scan.pdf");
    ASSERT_EQ(r.sheets.size(), 1u);
    // The three rows can only come from the second attempt, as the first is refused.
    EXPECT_EQ(r.sheets[0].rows.size(), 3u);
    const std::string calls = testsupport::read_file(log);
    // The two searches cannot match the same call: "-l eng" does not occur inside "-l tur+eng".
    // Their order is not checked.
    EXPECT_NE(calls.find("-l tur+eng"), std::string::npos);
    EXPECT_NE(calls.find("-l eng"), std::string::npos);
}

TEST(OcrImage, ThinRulesGoFilledAreasAndLettersStay) {
    engine::gray_image img{400, 300, std::vector<unsigned char>(400 * 300, 255)};
    // The right and lower bounds are exclusive, so 20 to 23 paints rows 20, 21 and 22. Pixels are
    // stored row by row, 400 to a row.
    auto paint = [&](int x0, int y0, int x1, int y1, unsigned char v) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) img.px[static_cast<size_t>(y) * 400 + x] = v;
    };
    paint(10, 20, 390, 23, 0);     // a horizontal rule, with a grey edge below
    paint(10, 23, 390, 24, 180);
    paint(20, 30, 23, 290, 0);     // a vertical rule
    paint(100, 100, 300, 160, 0);  // a dark heading band
    paint(60, 200, 64, 260, 0);    // a letter's stroke, 60 px tall
    // The rules are found on the untouched image, before any pixel is erased.
    engine::_erase_rules(img, engine::_find_rules(img, 300));
    EXPECT_EQ(img.at(200, 21), 255);
    // This pixel was grey 180, not black: the soft edge has to go with its rule.
    EXPECT_EQ(img.at(200, 23), 255);
    EXPECT_EQ(img.at(21, 150), 255);
    // The band is 200 px long but 60 px thick, so it is no rule and stays. The stroke below is 4
    // px wide and only 60 px tall, against 260 px for the vertical rule that goes.
    EXPECT_EQ(img.at(200, 130), 0);
    EXPECT_EQ(img.at(61, 230), 0);
}

TEST(OcrPass, ScannedRuledTableKeepsItsWords) {
    if (!engine::ocr_available()) GTEST_SKIP() << "tesseract missing";
    testsupport::temp_dir dir;
    fixture::page src;
    fixture::add_ruled_table(src, 60, 100, {110, 170, 70, 90}, 24,
                             {{"Ürün Kodu", "Ürün Adı", "Adet", "Birim Fiyat"},
                              {"A-100", "Çelik vida 4x40", "1.250", "0,85"},
                              {"B-200", "Şerit metre 5 m", "12", "89,90"}},
                             11);
    fixture::write_pdf(dir / "src.pdf", {src});
    fixture::write_pdf(dir / "scan.pdf", {fixture::scanned_page(dir / "src.pdf", 0, 200)});
    const auto r = engine::extract_pdf(dir / "scan.pdf");
    ASSERT_EQ(r.sheets.size(), 1u);
    // The whole grid is compared, so a piece of a rule read as a character would fail here. Cells
    // of several words, such as "Çelik vida 4x40", must not be split into columns.
    EXPECT_EQ(r.sheets[0].rows, (grid{{"Ürün Kodu", "Ürün Adı", "Adet", "Birim Fiyat"},
                                      {"A-100", "Çelik vida 4x40", "1.250", "0,85"},
                                      {"B-200", "Şerit metre 5 m", "12", "89,90"}}));
}
