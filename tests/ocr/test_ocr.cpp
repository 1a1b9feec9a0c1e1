// Rebuilding rows and columns from word boxes, and the OCR pass with the real Tesseract.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "cells/limits.hpp"
#include "cells/stop.hpp"
#include "extraction/extract.hpp"
#include "fixture_documents.hpp"
#include "fixture_pdf.hpp"
#include "ocr_stages.hpp"
#include "platform/platform.hpp"
#include "temp_dir.hpp"

using cells::grid;
using ocr::ocr_cell;
using ocr::ocr_word;

namespace {

ocr_word w(int line, int left, int top, int width, int height, std::string text) {
    return {.text = std::move(text),
            .block_num = 1,
            .par_num = 1,
            .line_num = line,
            .left = left,
            .top = top,
            .width = width,
            .height = height};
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
    const std::vector<tcase> cases = {
        {{10, 12, 30, 40}, 42, {"a b"}},  // median 30 (upper middle), gap 42.0: not greater
        {{10, 12, 30, 40}, 43, {"a", "b"}},
        {{10, 25, 30}, 35, {"a b"}},  // median 25, gap 35.0
        {{10, 25, 30}, 36, {"a", "b"}},
        {{0, 0}, 28, {"a b"}},  // no positive height: 20, gap 28.0
        {{0, 0}, 29, {"a", "b"}},
    };
    for (const auto& c : cases) {
        std::vector<ocr_word> words = {w(1, 0, 0, 10, c.heights[0], "a"),
                                       w(1, 10 + c.distance, 0, 10, c.heights[1], "b")};
        for (size_t i = 2; i < c.heights.size(); ++i)
            words.push_back(
                w(static_cast<int>(i), 0, 100 * static_cast<int>(i), 5, c.heights[i], "x"));
        EXPECT_EQ(ocr::rows_from_words(words).front(), c.first_row) << "distance " << c.distance;
    }
}

TEST(OcrRows, OverlapsJoinAndEqualTopsStayTwoRows) {
    const grid g = ocr::rows_from_words({
        w(1, 0, 10, 200, 20, "Geniş"), w(1, 50, 10, 30, 20, "içinde"),
        w(2, 0, 10, 40, 20, "ikinci"), w(3, 0, 0, 40, 20, "üstte"),
        w(4, 0, 50, 40, 20, ""),  // empty texts drop out
    });
    EXPECT_EQ(g, (grid{{"üstte"}, {"Geniş içinde"}, {"ikinci"}}));
}

TEST(OcrRows, NoWordsGiveNoRows) {
    EXPECT_TRUE(ocr::rows_from_words({}).empty());
    EXPECT_TRUE(ocr::rows_from_words({w(1, 0, 0, 10, 10, "  ")}).empty());
}

TEST(OcrColumns, ClustersChainByNeighbourStep) {
    auto line = [](std::vector<int> xs) {
        std::vector<ocr_cell> cells;
        for (int x : xs) cells.push_back({x, "t"});
        return cells;
    };
    EXPECT_EQ(ocr::cluster_columns({line({100, 130}), line({160, 190})}, 35.0),
              std::vector<double>{145.0});
    EXPECT_EQ(ocr::cluster_columns({line({100, 136})}, 35.0), (std::vector<double>{100.0, 136.0}));
    EXPECT_TRUE(ocr::cluster_columns({}, 35.0).empty());
}

TEST(OcrColumns, HalfwayGoesLeftAndNeighboursJoinWithASpace) {
    // Gap 28 (height 20): starts 44 | 100 128 156 184 212 cluster to centres 44 and 156.
    // "X" at 100 lies 56 from both, so it goes left and joins "L" in one cell.
    const grid g = ocr::rows_from_words({
        w(1, 44, 0, 10, 20, "L"),
        w(1, 100, 0, 10, 20, "X"),
        w(2, 128, 30, 10, 20, "p"),
        w(3, 156, 60, 10, 20, "q"),
        w(4, 184, 90, 10, 20, "r"),
        w(5, 44, 120, 10, 20, "m"),
        w(5, 212, 120, 10, 20, "n"),
    });
    EXPECT_EQ(g, (grid{{"L X", ""}, {"", "p"}, {"", "q"}, {"", "r"}, {"m", "n"}}));
}

TEST(OcrColumns, ColumnsNeverFilledSideBySideMerge) {
    EXPECT_EQ(
        ocr::merge_exclusive_cols(
            {{"Tarih", "Borç", "", "Bakiye"}, {"01.01", "100", "", "5"}, {"02.01", "", "50", "6"}}),
        (grid{{"Tarih", "Borç", "Bakiye"}, {"01.01", "100", "5"}, {"02.01", "50", "6"}}));
    EXPECT_EQ(ocr::merge_exclusive_cols({{"a", "", ""}, {"", "b", ""}}), (grid{{"a"}, {"b"}}));
    EXPECT_TRUE(ocr::merge_exclusive_cols({}).empty());
}

TEST(OcrOrder, SheetsSortByPageNumberStably) {
    std::vector<cells::sheet> sheets = {{"S1", {}, "table"},     {"S3-metin", {}, "text"},
                                        {"S2-T1", {}, "table"},  {"S2-T2", {}, "table"},
                                        {"S12-ocr", {}, "ocr"},  {"S2-ocr", {}, "ocr"},
                                        {"Başka", {}, "profil"}, {"S9", {}, "table"}};
    ocr::sort_by_page(sheets);
    std::vector<std::string> names;
    for (const auto& s : sheets) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Başka", "S1", "S2-T1", "S2-T2", "S2-ocr",
                                               "S3-metin", "S9", "S12-ocr"}));
}

// ---- With the real Tesseract ----

namespace {

// A table written as text, then rendered to an image: a scan without a text layer.
fixture::page scanned_table(const testsupport::temp_dir& dir, const std::string& name) {
    fixture::page src;
    const std::vector<std::vector<std::string>> rows = {
        {"Ürün", "Adet", "Fiyat"}, {"Çay", "12", "1.234,50"}, {"Şeker", "7", "89,90"}};
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            src.texts.push_back({80 + 170.0 * static_cast<double>(c),
                                 120 + 40.0 * static_cast<double>(r), rows[r][c], 20});
    fixture::write_pdf(dir / name, {src});
    return fixture::scanned_page(dir / name, 0, 200);
}

}  // namespace

TEST(OcrPass, ScannedTableComesBackInRowsAndColumns) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    testsupport::temp_dir dir;
    fixture::write_pdf(dir / "scan.pdf", {scanned_table(dir, "src.pdf")});
    const auto r = extraction::extract_pdf(dir / "scan.pdf");
    ASSERT_EQ(r.sheets.size(), 1u);
    // Named as its digital twin is.
    EXPECT_EQ(extraction::extract_pdf(dir / "src.pdf").sheets.at(0).name, "S1");
    EXPECT_EQ(r.sheets[0].name, "S1");
    EXPECT_EQ(r.sheets[0].kind, "ocr");
    EXPECT_EQ(
        r.sheets[0].rows,
        (grid{{"Ürün", "Adet", "Fiyat"}, {"Çay", "12", "1.234,50"}, {"Şeker", "7", "89,90"}}));
    EXPECT_TRUE(r.ocr_used);
    EXPECT_TRUE(r.ocr_available);
    EXPECT_FALSE(r.scanned);
}

TEST(OcrPass, RecordsComeInPageOrder) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    testsupport::temp_dir dir;
    std::vector<fixture::page> pages(12);
    fixture::add_ruled_table(pages[0], 60, 100, {100, 100}, 20, {{"a", "b"}, {"c", "d"}});
    pages[1] = scanned_table(dir, "src.pdf");
    pages[2].texts.push_back({60, 100, "metin"});
    for (int i = 3; i < 11; ++i) pages[i].texts.push_back({60, 100, "s" + std::to_string(i + 1)});
    pages[11] = scanned_table(dir, "src.pdf");
    fixture::write_pdf(dir / "mixed.pdf", pages);
    const auto r = extraction::extract_pdf(dir / "mixed.pdf");
    std::vector<std::string> names;
    for (const auto& s : r.sheets) names.push_back(s.name);
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names[0], "S1");
    EXPECT_EQ(names[1], "S2");
    EXPECT_EQ(names[2], "S3-metin");
    EXPECT_EQ(names[11], "S12");
    EXPECT_EQ(r.sheets[11].kind, "ocr");
}

// The processes whose parent is this test program.
std::vector<std::string> children() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(e.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == std::to_string(::getpid())) out.push_back(pid);
    }
    return out;
}

TEST(OcrPass, WatchHearsOcrPagesAndStoppingEndsTheRunningTesseract) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    testsupport::temp_dir dir;
    std::vector<fixture::page> pages(2);
    fixture::add_ruled_table(pages[0], 60, 100, {100, 100}, 20, {{"a", "b"}, {"c", "d"}});
    pages[1] = scanned_table(dir, "src.pdf");
    fixture::write_pdf(dir / "mixed.pdf", pages);
    std::vector<std::string> heard;
    int asked = 0;
    bool child_seen = false;
    const extraction::extract_watch watch{
        .on_page =
            [&](int page, int n, bool ocr) {
                heard.push_back(std::to_string(page) + "/" + std::to_string(n) +
                                (ocr ? " ocr" : ""));
                return false;
            },
        // Asked about every 100 ms while the program runs: stop once it has been seen running.
        .stop =
            [&] {
                ++asked;
                if (!children().empty()) child_seen = true;
                return child_seen && asked >= 3;
            }};
    EXPECT_THROW(extraction::extract_pdf(dir / "mixed.pdf", {}, watch), cells::work_stopped);
    EXPECT_EQ(heard, (std::vector<std::string>{"1/2", "2/2", "2/2 ocr"}));
    EXPECT_TRUE(child_seen);
    EXPECT_EQ(children(), std::vector<std::string>{}) << "the Tesseract child outlived the stop";
}

// Run by ctest with a PATH that holds no tesseract (see CMakeLists.txt).
TEST(OcrMissing, NoProgramMeansNoOcrRecord) {
    if (!std::getenv("VARNEKO_EXPECT_NO_OCR")) GTEST_SKIP() << "runs with a PATH without tesseract";
    testsupport::temp_dir dir;
    fixture::write_pdf(dir / "scan.pdf", {scanned_table(dir, "src.pdf")});
    const auto r = extraction::extract_pdf(dir / "scan.pdf");
    EXPECT_FALSE(ocr::ocr_available());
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
    const auto r = extraction::extract_pdf(dir / "scan.pdf");
    ASSERT_EQ(r.sheets.size(), 1u);
    EXPECT_EQ(r.sheets[0].rows.size(), 3u);
    const std::string calls = testsupport::read_file(log);
    EXPECT_NE(calls.find("-l tur+eng"), std::string::npos);
    EXPECT_NE(calls.find("-l eng"), std::string::npos);
}

// Tesseract failing on a page: the page is named with our reason, the log line carries the
// program's own words, and the pages with text are read all the same.
TEST(OcrFallback, APageTesseractCannotReadIsNamedAndTheRestIsRead) {
    if (!std::getenv("VARNEKO_TESS_LOG")) GTEST_SKIP() << "runs with the stand-in tesseract";
    testsupport::temp_dir dir;
    fixture::page text;
    text.texts.push_back({80, 120, "Fiyat listesi geçerlidir", 14});
    fixture::write_pdf(dir / "mixed.pdf", {text, scanned_table(dir, "src.pdf")});
    setenv("VARNEKO_TESS_FAIL", "1", 1);
    testing::internal::CaptureStderr();
    const auto r = extraction::extract_pdf(dir / "mixed.pdf");
    const std::string log = testing::internal::GetCapturedStderr();
    unsetenv("VARNEKO_TESS_FAIL");
    const std::vector<cells::page_failure> want = {
        {2, "Metin tanıma programı (Tesseract) sayfayı okuyamadı."}};
    EXPECT_EQ(r.ocr_failed, want);
    ASSERT_EQ(r.sheets.size(), 1u);
    EXPECT_EQ(r.sheets[0].name, "S1-metin");
    EXPECT_FALSE(r.ocr_used);
    EXPECT_NE(log.find("varneko: Sayfa 2 OCR ile okunamadı: "), std::string::npos) << log;
    EXPECT_NE(log.find("Could not initialize tesseract."), std::string::npos) << log;
}

TEST(OcrImage, ThinRulesGoFilledAreasAndLettersStay) {
    ocr::gray_image img{400, 300, std::vector<unsigned char>(400 * 300, 255)};
    auto paint = [&](int x0, int y0, int x1, int y1, unsigned char v) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) img.px[static_cast<size_t>(y) * 400 + x] = v;
    };
    paint(10, 20, 390, 23, 0);  // a horizontal rule, with a grey edge below
    paint(10, 23, 390, 24, 180);
    paint(20, 30, 23, 290, 0);     // a vertical rule
    paint(100, 100, 300, 160, 0);  // a dark heading band
    paint(60, 200, 64, 260, 0);    // a letter's stroke, 60 px tall
    paint(40, 70, 390, 72, 165);   // a hairline scanned at 150 dpi: grey, never as dark as ink
    paint(150, 24, 153, 27, 60);   // an "Ö"'s dot touching the rule's edge from below
    paint(250, 24, 253, 200, 0);   // a rule ending on the first one
    paint(30, 275, 200, 278, 0);   // a rule not quite level, stepping down a pixel
    paint(200, 276, 390, 279, 0);
    paint(170, 24, 173, 27, 150);  // a pale one: grain, unless the paper is flat
    ocr::gray_image flat = img;
    ocr::erase_rules(flat, ocr::find_rules(flat, 300), 300, true);
    EXPECT_EQ(flat.at(171, 25), 150);
    ocr::erase_rules(img, ocr::find_rules(img, 300), 300, false);
    EXPECT_EQ(img.at(171, 25), 255);
    for (int x : {40, 150, 199, 201, 300, 380})
        for (int y = 272; y < 282; ++y) EXPECT_EQ(img.at(x, y), 255) << x << "," << y;
    EXPECT_EQ(img.at(200, 21), 255);
    EXPECT_EQ(img.at(200, 23), 255);
    EXPECT_EQ(img.at(151, 25), 60);
    EXPECT_EQ(img.at(251, 25), 255);  // no stub of it left in the first rule's edge
    EXPECT_EQ(img.at(21, 150), 255);
    EXPECT_EQ(img.at(200, 71), 255);
    EXPECT_EQ(img.at(200, 130), 0);
    EXPECT_EQ(img.at(61, 230), 0);
}

// An e-invoice printed straight to an image draws its table in light grey hairlines, lighter
// than the paper's cleaning keeps: they are found on the page before it, where they make a
// table's ruling; a logo's light stroke that meets no rule stays no rule, and grainy paper is
// not searched at all.
TEST(OcrImage, LightGreyHairlinesOfATableAreFoundBeforeThePaperIsCleaned) {
    ocr::gray_image img{600, 400, std::vector<unsigned char>(600 * 400, 255)};
    auto paint = [&](int x0, int y0, int x1, int y1, unsigned char v) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) img.px[static_cast<size_t>(y) * 600 + x] = v;
    };
    for (int y : {50, 100, 150}) paint(40, y, 560, y + 2, 215);  // three rows' rules
    for (int x : {40, 300, 558}) paint(x, 50, x + 2, 152, 215);  // and three columns' rules
    paint(100, 250, 400, 252, 215);                              // a logo's lone stroke
    ASSERT_GE(ocr::measure_paper(img).flat, 0.9);
    ocr::rule_lines rules;
    ocr::add_missing_rules(rules, ocr::find_hairlines(img, 300, ocr::measure_paper(img)), 300);
    EXPECT_EQ(rules.horizontal.size(), 3u);
    EXPECT_EQ(rules.vertical.size(), 3u);
    EXPECT_EQ(ocr::rules_to_tables(rules, 300).size(), 1u);
    // Grain on the paper: most of its pixels a few levels off its shade.
    std::mt19937 rng(3);
    for (auto& v : img.px)
        if (v == 255) v = static_cast<unsigned char>(235 + rng() % 21);
    EXPECT_LT(ocr::measure_paper(img).flat, 0.8);
    EXPECT_TRUE(ocr::find_hairlines(img, 300, ocr::measure_paper(img)).horizontal.empty());
}

// A grey rule lightened for a cell's width (a 150 dpi JPEG: 204 at its core, 139 beside it) is
// one rule again, so the cells over and under it stay apart; a lighter line beside the table,
// past the rule's end, adds nothing.
TEST(OcrImage, ARuleLighterForAStretchIsOneRule) {
    ocr::gray_image img{600, 400, std::vector<unsigned char>(600 * 400, 255)};
    auto paint = [&](int x0, int y0, int x1, int y1, unsigned char v) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) img.px[static_cast<size_t>(y) * 600 + x] = v;
    };
    for (int y : {50, 150}) paint(40, y, 560, y + 3, 139);
    paint(40, 100, 200, 103, 139);  // the rule between the rows, lighter under the middle cell
    paint(200, 100, 400, 103, 204);
    paint(400, 100, 560, 103, 139);
    paint(560, 100, 590, 103, 204);  // and on past the table's edge, as light
    for (int x : {40, 200, 400, 558}) paint(x, 50, x + 3, 153, 139);
    ocr::rule_lines rules = ocr::find_rules(img, 300);
    ASSERT_EQ(rules.horizontal.size(), 4u);  // the middle rule in two pieces
    ocr::bridge_lightened_stretches(rules, img, 300);
    ASSERT_EQ(rules.horizontal.size(), 3u);
    for (const auto& r : rules.horizontal) {
        EXPECT_LE(r.from, 42);
        EXPECT_GE(r.to, 556);
        EXPECT_LE(r.to, 563);
    }
    ASSERT_EQ(ocr::rules_to_tables(rules, 300).size(), 1u);
    EXPECT_EQ(ocr::rules_to_tables(rules, 300)[0].cells.size(), 6u);
}

// Fainter still, a pixel of 240 on white at 200 dpi comes out a few levels under the paper once
// the page is drawn at 300: a table so ruled is found, text set close beside a rule on some rows
// notwithstanding, while a light grey logo's striped texture, as faint, makes no table.
TEST(OcrImage, FaintHairlinesAreFoundWherePaperIsClearBesideThem) {
    ocr::gray_image img{700, 1400, std::vector<unsigned char>(700 * 1400, 255)};
    auto paint = [&](int x0, int y0, int x1, int y1, unsigned char v) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) img.px[static_cast<size_t>(y) * 700 + x] = v;
    };
    for (int y : {40, 90, 140}) paint(40, y, 600, y + 1, 245);
    for (int x : {40, 300, 599}) paint(x, 40, x + 1, 141, 245);
    paint(303, 50, 330, 80, 40);    // a cell's text two pixels from its rule
    paint(50, 250, 650, 450, 249);  // a logo printed in light grey, its texture in stripes
    for (int k = 0; k < 7; ++k) paint(50, 250 + 30 * k, 650, 251 + 30 * k, 244);
    for (int k = 0; k < 20; ++k) paint(50 + 30 * k, 250, 51 + 30 * k, 450, 244);
    ASSERT_GE(ocr::measure_paper(img).flat, ocr::FLAT_PAPER);
    ocr::rule_lines rules;
    ocr::add_missing_rules(rules, ocr::find_hairlines(img, 300, ocr::measure_paper(img)), 300);
    const auto tables = ocr::rules_to_tables(rules, 300);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rows, 2);
    EXPECT_EQ(tables[0].cols, 2);
    EXPECT_LT(tables[0].box.y1, 200);
}

// An e-invoice's data box ruled in traces the renderer barely shows: its rows' rules are found,
// its sides (a pixel of 250 on white) and its top and bottom rules are not, the column's rule
// between labels and values runs a row past the rules found at each end. The rows' rules are a
// ruling still (the reader closes the open sides), and the lost top and bottom are put where
// the column's rule ends; where it runs on farther, nothing is guessed.
TEST(OcrImage, ADataBoxWhoseOuterRulesAreTooFaintIsStillARuling) {
    auto draw = [](int column_end) {
        ocr::gray_image img{700, 1000, std::vector<unsigned char>(700 * 1000, 255)};
        auto paint = [&](int x0, int y0, int x1, int y1, unsigned char v) {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) img.px[static_cast<size_t>(y) * 700 + x] = v;
        };
        for (int y = 100; y <= 340; y += 60) paint(60, y, 640, y + 1, 242);
        for (int x : {60, 640}) paint(x, 40, x + 1, 400, 250);
        paint(300, 40, 301, column_end, 242);
        paint(80, 60, 200, 80, 30);  // a label in the first row
        return img;
    };
    const auto ruling = [](const ocr::gray_image& img) {
        ocr::rule_lines rules;
        ocr::add_missing_rules(rules, ocr::find_hairlines(img, 300, ocr::measure_paper(img)), 300);
        std::vector<int> at;
        for (const auto& r : rules.horizontal) {
            EXPECT_LE(std::abs(r.from - 60), 4);
            EXPECT_GE(r.to, 636);
            at.push_back(r.at);
        }
        EXPECT_EQ(rules.vertical.size(), 1u);
        return at;
    };
    EXPECT_EQ(ruling(draw(400)), (std::vector<int>{40, 100, 160, 220, 280, 340, 400}));
    EXPECT_EQ(ruling(draw(520)), (std::vector<int>{40, 100, 160, 220, 280, 340}));
}

// Under an office scanner's grain a light grey hairline keeps a few levels under the paper,
// too few of its pixels for a run: averaged along its length it is found, a cell's text set
// three pixels from its column's rule notwithstanding. Where labels stand against the box's
// side it shows only by the rows above: it runs on over the rest of the box. A column of rates'
// "1"s printed in grey stands in a line too, but is ink, not a hairline.
TEST(OcrImage, HairlinesUnderAScansGrainAreFoundAlongTheirLength) {
    ocr::gray_image img{700, 600, std::vector<unsigned char>(700 * 600, 250)};
    auto paint = [&](int x0, int y0, int x1, int y1, unsigned char v) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) img.px[static_cast<size_t>(y) * 700 + x] = v;
    };
    auto hairline = [&](int x0, int y0, int x1, int y1, bool across) {
        paint(x0 - !across, y0 - across, x1 + !across, y1 + across, 247);  // the scanner's blur
        paint(x0, y0, x1, y1, 244);
    };
    for (int y : {100, 160, 220, 280}) hairline(60, y, 640, y + 1, true);
    for (int x : {60, 300, 640}) hairline(x, 100, x + 1, 281, false);
    for (int y : {110, 170, 230}) {
        paint(y == 230 ? 62 : 80, y, 120, y + 40, 60);  // labels against the box's side,
        paint(304, y, 360, y + 40, 60);                 // values against their column's rule
    }
    for (int y : {120, 180, 240}) paint(500, y, 503, y + 20, 200);  // "%10,00" in grey: the "1"s
    std::mt19937 rng(5);
    for (auto& v : img.px) v = static_cast<unsigned char>(v + static_cast<int>(rng() % 7) - 3);
    const ocr::paper_shade shade = ocr::measure_paper(img);
    ocr::rule_lines pixels;
    ocr::add_missing_rules(pixels, ocr::find_hairlines(img, 300, shade), 300);
    EXPECT_TRUE(ocr::rules_to_tables(pixels, 300).empty());
    ocr::rule_lines rules;
    ocr::add_missing_rules(rules, ocr::find_grain_hairlines(img, 300, shade.paper, {}), 300, true);
    const auto tables = ocr::rules_to_tables(rules, 300);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rows, 3);
    EXPECT_EQ(tables[0].cols, 2);
    EXPECT_EQ(tables[0].cells.size(), 6u);
    for (const auto& r : rules.vertical) EXPECT_GT(std::abs(r.at - 500), 20) << r.at;
}

TEST(OcrImage, LightShadingGoesWhiteWhileInkDarkBoxesAndThePaperStay) {
    ocr::gray_image img{400, 300, std::vector<unsigned char>(400 * 300, 255)};
    auto paint = [&](int x0, int y0, int x1, int y1, unsigned char v) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) img.px[static_cast<size_t>(y) * 400 + x] = v;
    };
    paint(10, 20, 390, 70, 200);  // a header band in grey, 50 px tall at 300 dpi
    paint(40, 30, 46, 60, 20);    // a bold stroke on it, its grey edge beside it
    paint(46, 30, 48, 60, 170);
    paint(200, 44, 390, 46, 110);   // a faint rule crossing the band
    paint(10, 100, 390, 160, 60);   // a dark box: a heading in white on black
    paint(10, 200, 390, 260, 245);  // paper a little grey, and faint print on it
    paint(100, 220, 104, 240, 170);
    paint(40, 280, 46, 290, 20);  // a stroke on white paper, with its grey edge
    paint(46, 280, 48, 290, 170);
    const ocr::gray_image before = img;
    ocr::lift_shading(img, 300);
    EXPECT_EQ(img.at(100, 25), 255);  // the band, up to its edges
    EXPECT_EQ(img.at(380, 66), 255);
    EXPECT_EQ(img.at(42, 45), 20);                                     // the stroke keeps its ink
    EXPECT_EQ(img.at(300, 45), 110);                                   // and so does the rule
    EXPECT_EQ(img.at(47, 45), 128 + (170 - 128) * 127 / (200 - 128));  // its edge lightens
    EXPECT_EQ(img.at(100, 130), 60);                                   // the dark box stays
    EXPECT_EQ(img.at(50, 230), 245);                                   // so does grey paper
    EXPECT_EQ(img.at(102, 230), 170);                                  // and the print on it
    EXPECT_EQ(img.at(47, 285), 170);  // white paper leaves its strokes' edges alone
    EXPECT_EQ(img.at(5, 5), 255);
    EXPECT_EQ(img.width, before.width);
}

TEST(OcrPass, ScannedRuledTableKeepsItsWords) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    testsupport::temp_dir dir;
    fixture::page src;
    fixture::add_ruled_table(src, 60, 100, {110, 170, 70, 90}, 24,
                             {{"Ürün Kodu", "Ürün Adı", "Adet", "Birim Fiyat"},
                              {"A-100", "Çelik vida 4x40", "1.250", "0,85"},
                              {"B-200", "Şerit metre 5 m", "12", "89,90"}},
                             11);
    fixture::write_pdf(dir / "src.pdf", {src});
    fixture::write_pdf(dir / "scan.pdf", {fixture::scanned_page(dir / "src.pdf", 0, 200)});
    const auto r = extraction::extract_pdf(dir / "scan.pdf");
    ASSERT_EQ(r.sheets.size(), 1u);
    EXPECT_EQ(r.sheets[0].rows, (grid{{"Ürün Kodu", "Ürün Adı", "Adet", "Birim Fiyat"},
                                      {"A-100", "Çelik vida 4x40", "1.250", "0,85"},
                                      {"B-200", "Şerit metre 5 m", "12", "89,90"}}));
}

// ---- Straightening, ruled grids, reading order, signs (no Tesseract) ----

namespace {

ocr::gray_image blank(int w, int h) {
    return {w, h, std::vector<unsigned char>(static_cast<size_t>(w) * h, 255)};
}

void paint(ocr::gray_image& img, int x0, int y0, int x1, int y1) {
    for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x)
            img.px[static_cast<size_t>(y) * img.width + x] = 0;
}

// Rows of short dark dashes, like words on lines of text, rising by `degrees`.
ocr::gray_image text_lines(double degrees) {
    ocr::gray_image img = blank(1200, 900);
    const double t = std::tan(degrees * 3.14159265358979 / 180.0);
    for (int line = 0; line < 12; ++line)
        for (int x = 100; x < 1100; x += 4)
            if ((x / 40) % 4 != 3) {
                const int y = 150 + 50 * line + static_cast<int>(std::lround((x - 600) * t));
                paint(img, x, y, x + 4, y + 14);
            }
    return img;
}

ocr_word box(std::string text, int left, int top, int width, int height, int line = 1) {
    return {.text = std::move(text),
            .block_num = 1,
            .par_num = 1,
            .line_num = line,
            .left = left,
            .top = top,
            .width = width,
            .height = height,
            .conf = 90};
}

}  // namespace

TEST(OcrImage, SkewIsFoundAndStraightened) {
    for (double degrees : {-1.5, -0.4, 0.0, 0.7, 1.4}) {
        const ocr::gray_image img = text_lines(degrees);
        const double found = ocr::estimate_skew(img);
        EXPECT_NEAR(found, degrees, 0.05) << degrees;
        // Straightened, the first line lies as high at its right end as at its left.
        const ocr::gray_image level = ocr::rotate_image(img, found);
        auto first_line_y = [&](int x0) {
            double sum = 0, n = 0;
            for (int x = x0; x < x0 + 40; ++x)
                for (int y = 110; y < 200; ++y)
                    if (level.at(x, y) < 128) sum += y, ++n;
            return n ? sum / n : 0;
        };
        EXPECT_NEAR(first_line_y(200), first_line_y(1000), 1.0) << degrees;
    }
    EXPECT_EQ(ocr::estimate_skew(blank(300, 300)), 0.0);
}

TEST(OcrGrid, RulesCloseCellsAndASpanningRowTakesItsFirstColumn) {
    // At 300 dpi: a title box over a 3-column table of three rows, rules 3 px thick, one of
    // them broken by a gap and one drawn in two overlapping pieces, as a scan gives them.
    ocr::gray_image img = blank(1400, 1000);
    const int xs[] = {100, 500, 800, 1200};
    const int ys[] = {100, 220, 340, 460, 580};
    for (int y : ys) paint(img, 100, y, 1203, y + 3);
    paint(img, 600, 340, 603, 343);  // nothing: a dot on a rule
    for (int i = 0; i < 4; ++i) paint(img, xs[i], i == 0 || i == 3 ? 100 : 220, xs[i] + 3, 583);
    for (int x = 300; x < 302; ++x) paint(img, x, 460, x + 1, 463), img.px[460 * 1400 + x] = 255;
    paint(img, 500, 150, 504, 170);  // a letter's stroke in the title: no rule
    const auto rules = ocr::find_rules(img, 300);
    EXPECT_EQ(rules.horizontal.size(), 5u);
    EXPECT_EQ(rules.vertical.size(), 4u);
    const auto tables = ocr::rules_to_tables(rules, 300);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rows, 4);
    EXPECT_EQ(tables[0].cols, 3);
    ASSERT_EQ(tables[0].cells.size(), 10u);
    EXPECT_EQ(tables[0].cells[0].row, 0);
    EXPECT_EQ(tables[0].cells[0].col, 0);
    EXPECT_GT(tables[0].cells[0].box.x1, 1150);  // the title's cell spans the table
    EXPECT_EQ(tables[0].cells[9].row, 3);
    EXPECT_EQ(tables[0].cells[9].col, 2);
    // Only rules: a grid of one column, or rows of one cell each, is no table.
    ocr::rule_lines one_column = rules;
    one_column.vertical = {rules.vertical.front(), rules.vertical.back()};
    EXPECT_TRUE(ocr::rules_to_tables(one_column, 300).empty());
}

// An e-invoice's totals box hangs from its item table's last rule: its frame, a row as tall as
// the box under the table's full-width rules, holds the box's own finer rows. The box is read
// once, as its own grid, not a second time as a tall last row of the table.
TEST(OcrGrid, AFrameRoundAFinerGridIsNoRowOfTheTableAbove) {
    ocr::rule_lines rules;
    for (int y : {100, 200, 300, 700}) rules.horizontal.push_back({y, 100, 1500, 3});
    for (int y : {310, 410, 510, 610, 690}) rules.horizontal.push_back({y, 900, 1500, 3});
    for (int x : {100, 500}) rules.vertical.push_back({x, 100, 300, 3});
    for (int x : {900, 1200}) rules.vertical.push_back({x, 100, 700, 3});
    rules.vertical.push_back({1500, 100, 700, 3});
    std::sort(rules.horizontal.begin(), rules.horizontal.end(),
              [](const auto& a, const auto& b) { return a.at < b.at; });
    const auto tables = ocr::rules_to_tables(rules, 300);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].rows, 2);
    EXPECT_EQ(tables[0].cols, 4);
    EXPECT_EQ(tables[1].rows, 4);
    EXPECT_EQ(tables[1].cols, 2);
}

TEST(OcrRows, LinesGoByTheirCentresAndRuleFragmentsDrop) {
    // Line 2 lies lower than line 1, but a bar read on its rule reaches above line 1's top.
    const grid g = ocr::rows_from_words({
        box("Çay", 100, 200, 80, 30, 2), box("|", 300, 120, 6, 120, 2),
        box("12", 400, 200, 40, 30, 2), box("Şeker", 100, 150, 90, 30, 1),
        box("7", 400, 150, 20, 30, 1),
        box("I", 300, 80, 8, 130, 3),  // a lone rule piece on a line of its own
    });
    EXPECT_EQ(g, (grid{{"Şeker", "7"}, {"Çay", "12"}}));
}

TEST(OcrRows, BorderlessColumnsSplitAtWhiteChannelsAndTitlesStayWhole) {
    // Dates and descriptions only 30 px apart (less than the column gap of 1.4 heights), but
    // the white channel between them runs down every line; the title crosses it.
    std::vector<ocr_word> words = {box("Cari", 100, 0, 60, 30, 1), box("Hesap", 170, 0, 80, 30, 1),
                                   box("Ekstresi", 260, 0, 110, 30, 1)};
    for (int r = 1; r <= 10; ++r) {
        const int y = 60 * r;
        const std::string date = "0" + std::to_string(r).append(".02.2024");
        words.push_back(box(date, 100, y, 130, 30, r + 1));
        words.push_back(box("Ödeme", 260, y, 90, 30, r + 1));
        words.push_back(box(std::to_string(4000 + r), 360, y, 70, 30, r + 1));
        words.push_back(box(std::to_string(r) + ".250,00", 600, y, 120, 30, r + 1));
    }
    words.push_back(box("Oo", 480, 300, 40, 30, 6));  // a speck read as a word, inside a channel
    const grid g = ocr::rows_from_words(words);
    ASSERT_EQ(g.size(), 11u);
    EXPECT_EQ(g[0], (std::vector<std::string>{"Cari Hesap Ekstresi", "", ""}));
    EXPECT_EQ(g[2], (std::vector<std::string>{"02.02.2024", "Ödeme 4002", "2.250,00"}));
    EXPECT_EQ(g[5], (std::vector<std::string>{"05.02.2024", "Ödeme 4005 Oo", "5.250,00"}));

    // One debit among credits: a column of a single amount, standing alone between channels, is
    // a column, not a speck to read through.
    words.push_back(box("1.980,40", 470, 420, 110, 30, 8));
    const grid sparse = ocr::rows_from_words(words);
    ASSERT_EQ(sparse.size(), 11u);
    EXPECT_EQ(sparse[7],
              (std::vector<std::string>{"07.02.2024", "Ödeme 4007", "1.980,40", "7.250,00"}));
    EXPECT_EQ(sparse[2], (std::vector<std::string>{"02.02.2024", "Ödeme 4002", "", "2.250,00"}));
}

TEST(OcrSigns, MisreadSignsArePutRightOnlyWhereTheImageShowsThem) {
    ocr::ink_map ink{400, 100, std::vector<bool>(400 * 100, false)};
    for (int y = 12; y < 38; ++y)
        for (int x : {10, 11, 12, 13, 14, 15, 16, 17, 18, 180, 181, 182, 183, 184, 185, 186, 187})
            ink.dark[static_cast<size_t>(y) * 400 + x] = true;
    struct tcase {
        std::vector<ocr_word> words;
        std::string want;
    };
    const std::vector<tcase> cases = {
        {{box("426,20", 50, 10, 100, 30), box("&", 160, 10, 20, 30)}, "426,20 ₺"},
        {{box("1.426,20", 50, 10, 100, 30), box("4", 160, 10, 18, 30)}, "1.426,20 ₺"},
        {{box("426,20", 50, 10, 100, 30), box("TE", 160, 10, 40, 30)}, "426,20 TL"},
        {{box("10.182,89#", 50, 10, 150, 30)}, "10.182,89 ₺"},
        {{box("5.172,24TL", 50, 10, 150, 30)}, "5.172,24TL"},  // printed so, for all it shows
        {{box("426,204", 50, 10, 120, 30)}, "426,204"},        // a digit glued on stays
        {{box("426,20", 50, 10, 100, 30), box("4", 160, 10, 60, 30)},
         "426,20 4"},  // too wide for one glyph
        {{box("Kutu", 50, 10, 60, 30), box("&", 120, 10, 20, 30)},
         "Kutu &"},                                      // no amount before it
        {{box("-12,50", 100, 10, 75, 30)}, "-12,50 ₺"},  // ink right after the amount
        {{box("%", 70, 10, 20, 30), box("12,50", 100, 10, 75, 30)},
         "% 12,50"},                           // but a rate carries no currency
        {{box("20", 300, 10, 40, 30)}, "20"},  // a rate with nothing before it
        {{box("20", 35, 10, 40, 30)}, "%20"},  // ink just before it
    };
    for (const auto& c : cases) EXPECT_EQ(ocr::fix_signs(c.words, &ink), c.want) << c.want;
    EXPECT_EQ(ocr::fix_signs({box("-12,50", 100, 10, 75, 30)}), "-12,50");  // no image, no guess

    // A "%" read as "0" or "Y": three glyphs where the first is far wider than a digit.
    ocr::ink_map rate{200, 50, std::vector<bool>(200 * 50, false)};
    for (int y = 10; y < 40; ++y)
        for (auto [x0, x1] : {std::pair{10, 40}, std::pair{46, 62}, std::pair{68, 86}})
            for (int x = x0; x < x1; ++x) rate.dark[static_cast<size_t>(y) * 200 + x] = true;
    EXPECT_EQ(ocr::fix_signs({box("010", 10, 10, 76, 30)}, &rate), "%10");
    EXPECT_EQ(ocr::fix_signs({box("Y10", 10, 10, 76, 30)}, &rate), "%10");
    EXPECT_EQ(ocr::fix_signs({box("010", 46, 10, 40, 30)}, &rate),
              "010");  // no wide glyph: a code

    // A serif "%" read as "26", "6" or "Yo": the first glyph shows two rings, the upper one to
    // the left; the glyphs after it are the rate's. Digits with holes side by side stay digits.
    ocr::ink_map rings{240, 60, std::vector<bool>(240 * 60, false)};
    auto ring = [&](ocr::ink_map& m, int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (y < y0 + 2 || y >= y0 + h - 2 || x < x0 + 2 || x >= x0 + w - 2)
                    m.dark[static_cast<size_t>(y) * m.width + x] = true;
    };
    auto bar = [&](ocr::ink_map& m, int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) m.dark[static_cast<size_t>(y) * m.width + x] = true;
    };
    ring(rings, 10, 10, 10, 12);  // the "%": rings up left and down right, a stroke between
    ring(rings, 24, 28, 10, 12);
    for (int k = 0; k < 30; ++k) bar(rings, 10 + k, 12 + k, 40 - k, 41 - k);
    bar(rings, 44, 48, 10, 40);   // "1"
    ring(rings, 54, 10, 14, 30);  // "0"
    EXPECT_EQ(ocr::fix_signs({box("2610", 10, 10, 58, 30)}, &rings), "%10");
    EXPECT_EQ(ocr::fix_signs({box("610", 10, 10, 58, 30)}, &rings), "%10");
    EXPECT_EQ(ocr::fix_signs({box("Yol0", 10, 10, 58, 30)}, &rings), "%10");
    ocr::ink_map digits{240, 60, std::vector<bool>(240 * 60, false)};
    ring(digits, 10, 10, 14, 30);  // "0", "0": holes side by side at one height
    ring(digits, 28, 10, 14, 30);
    bar(digits, 46, 50, 10, 40);
    EXPECT_EQ(ocr::fix_signs({box("2001", 10, 10, 40, 30)}, &digits), "2001");

    // An amount and its unit read as one word: grey print breaks the "0"s apart, yet the word
    // space before the "TL" is the widest white in the word. Printed close, it stays one.
    ocr::ink_map unit{300, 60, std::vector<bool>(300 * 60, false)};
    for (auto [x0, x1] :
         {std::pair{10, 20}, std::pair{24, 28}, std::pair{31, 35}, std::pair{39, 43},
          std::pair{46, 50}, std::pair{62, 75}, std::pair{78, 88}})
        bar(unit, x0, x1, 10, 40);
    EXPECT_EQ(ocr::fix_signs({box("200TL", 10, 10, 78, 30)}, &unit), "200 TL");
    EXPECT_EQ(ocr::fix_signs({box("5.172,24TL", 10, 10, 78, 30)}, &unit), "5.172,24 TL");
    ocr::ink_map glued{300, 60, std::vector<bool>(300 * 60, false)};
    for (auto [x0, x1] : {std::pair{10, 20}, std::pair{24, 34}, std::pair{37, 47},
                          std::pair{50, 62}, std::pair{65, 75}})
        bar(glued, x0, x1, 10, 40);
    EXPECT_EQ(ocr::fix_signs({box("200TL", 10, 10, 65, 30)}, &glued), "200TL");
}

TEST(OcrBudget, LargePagesRenderWithinThePixelCap) {
    EXPECT_EQ(ocr::ocr_dpi(595, 842, 300), 300);   // A4
    EXPECT_EQ(ocr::ocr_dpi(842, 1191, 300), 300);  // A3
    const double dpi = ocr::ocr_dpi(3000, 3000, 300);
    EXPECT_LT(dpi, 300);
    EXPECT_LE((3000 * dpi / 72) * (3000 * dpi / 72), cells::limits::MAX_OCR_PIXELS);
}

// ---- Scans as they come from a scanner, with the real Tesseract ----

namespace {

// `source`'s first page as an office scanner gives it back, turned by `degrees`.
fixture::page skewed_scan(const std::string& source, int dpi, double degrees, bool grey = false) {
    return fixture::office_scan(source, 0, dpi, degrees, 17, grey);
}

}  // namespace

TEST(OcrScan, SkewedRuledTableKeepsWrappedNamesSignsAndOrder) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    testsupport::temp_dir dir;
    fixture::page src;
    // A title in a box of its own across the table, then the ruled table.
    src.lines = {{60, 70, 520, 70}, {60, 70, 60, 100}, {520, 70, 520, 100}};
    src.texts.push_back({66, 90, "Fiyat Listesi - Mart 2024", 11});
    fixture::add_ruled_table(src, 60, 100, {70, 190, 120, 80}, 30,
                             {{"Kod", "Ürün Adı", "Fiyat", "İndirim"},
                              {"A-100", "Çelik vida 4x40\nkutu 500'lü", "1.234,50 ₺", "%20"},
                              {"B-200", "Şerit metre 5 m", "89,90 TL", "%1"},
                              {"C-300", "Ağır iş eldiveni\nçift", "-45,00 ₺", "%10"},
                              {"D-400", "Gül kurusu çay", "426,20 ₺", "%8"}},
                             10);
    fixture::write_pdf(dir / "src.pdf", {src});
    fixture::write_pdf(dir / "scan.pdf", {skewed_scan(dir / "src.pdf", 200, 1.2)});
    const auto r = extraction::extract_pdf(dir / "scan.pdf");
    ASSERT_EQ(r.sheets.size(), 1u);
    EXPECT_EQ(r.sheets[0].rows, (grid{{"Fiyat Listesi - Mart 2024", "", "", ""},
                                      {"Kod", "Ürün Adı", "Fiyat", "İndirim"},
                                      {"A-100", "Çelik vida 4x40 kutu 500'lü", "1.234,50 ₺", "%20"},
                                      {"B-200", "Şerit metre 5 m", "89,90 TL", "%1"},
                                      {"C-300", "Ağır iş eldiveni çift", "-45,00 ₺", "%10"},
                                      {"D-400", "Gül kurusu çay", "426,20 ₺", "%8"}}));
}

TEST(OcrScan, SkewedBorderlessStatementKeepsItsColumns) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    testsupport::temp_dir dir;
    fixture::page src;
    src.texts.push_back({60, 80, "Cari Hesap Ekstresi", 11});
    const std::vector<std::vector<std::string>> rows = {
        {"Tarih", "Açıklama", "Borç", "Alacak", "Bakiye"},
        {"02.01.2024", "Fatura 4001", "1.250,00", "", "1.250,00"},
        {"09.01.2024", "Ödeme", "", "2.000,00", "-750,00"},
        {"15.01.2024", "Fatura 4002", "980,40", "", "230,40"},
        {"23.01.2024", "İade", "", "130,40", "100,00"},
        {"31.01.2024", "Fatura 4003", "3.420,75", "", "3.520,75"}};
    const double xs[] = {60, 128, 260, 340, 420};  // dates end a few points before the text
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].empty())
                src.texts.push_back({xs[c], 120 + 26.0 * static_cast<double>(r), rows[r][c], 10});
    fixture::write_pdf(dir / "src.pdf", {src});
    fixture::write_pdf(dir / "scan.pdf", {skewed_scan(dir / "src.pdf", 200, -0.8)});
    const auto r = extraction::extract_pdf(dir / "scan.pdf");
    ASSERT_EQ(r.sheets.size(), 1u);
    // The title over the table is a heading, no row of it.
    EXPECT_EQ(r.sheets[0].name, "S1");
    EXPECT_EQ(r.sheets[0].rows, rows);
}

TEST(OcrBudget, AHugeBlankPageGivesNoSheetWithoutRecognition) {
    testsupport::temp_dir dir;
    fixture::page giant;
    giant.width = giant.height = 3000;
    giant.images.push_back({0, 0, 3000, 3000, fixture::png_bytes(50, 50, 255, 255, 255), ""});
    fixture::write_pdf(dir / "giant.pdf", {giant});
    std::vector<cells::sheet> sheets;
    bool used = false;
    ocr::ocr_pass(dir / "giant.pdf", {1}, sheets, used);
    EXPECT_TRUE(sheets.empty());
    EXPECT_FALSE(used);
}

TEST(OcrPass, AStopRequestedBeforeAnyPageReadsNoneAndSaysSo) {
    testsupport::temp_dir dir;
    fixture::write_pdf(dir / "scan.pdf",
                       {scanned_table(dir, "src.pdf"), scanned_table(dir, "src.pdf")});
    std::vector<cells::sheet> sheets = {{"S3", {{"x"}}, "table"}, {"S1", {{"y"}}, "table"}};
    bool used = false;
    int asked = 0;
    const ocr::ocr_watch watch{.before_page = [&](int) { return ++asked > 0; }};
    EXPECT_THROW(ocr::ocr_pass(dir / "scan.pdf", {1, 2}, sheets, used, watch), cells::work_stopped);
    EXPECT_GE(asked, 1);
    EXPECT_FALSE(used);
    ASSERT_EQ(sheets.size(), 2u);  // nothing appended
}

// ---- Scans against their digital twins, with the real Tesseract ----

TEST(OcrTwin, ScannedPagesComeBackNamedAndShapedAsTheirDigitalTwins) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    testsupport::temp_dir dir;
    // A statement under its bank's letterhead, address block and footnote (titles and furniture
    // stay out of the table), an invoice (its data box, items and totals), and on grey paper a
    // price list whose header is set on two lines over a shaded band (accents over its first
    // line, descenders under its second) and a printout with typed dashes under its header; at
    // 150 dpi on grey paper, a card statement whose header is set on a grey band and an account
    // statement ruled with hairlines.
    const auto docs = fixture::table_documents(1);
    struct scan_case {
        std::string name;
        bool grey;
        int dpi;
    };
    const scan_case cases[] = {{"ekstre-2", false, 200}, {"fatura-0", false, 200},
                               {"fiyat-0", true, 200},   {"dokum-0", true, 200},
                               {"kart-0", true, 150},    {"cari-1", true, 150}};
    for (const auto& [name, grey, dpi] : cases) {
        const auto doc =
            std::find_if(docs.begin(), docs.end(), [&](const auto& d) { return d.name == name; });
        ASSERT_NE(doc, docs.end()) << name;
        fixture::write_pdf(dir / "src.pdf", {doc->pages.at(0)});
        fixture::write_pdf(dir / "scan.pdf", {skewed_scan(dir / "src.pdf", dpi, 0.6, grey)});
        const auto twin = extraction::extract_pdf(dir / "src.pdf");
        const auto scan = extraction::extract_pdf(dir / "scan.pdf");
        ASSERT_EQ(scan.sheets.size(), twin.sheets.size()) << name;
        size_t cells = 0, exact = 0;
        std::string misses;
        for (size_t k = 0; k < twin.sheets.size(); ++k) {
            const auto& want = twin.sheets[k];
            const auto& got = scan.sheets[k];
            EXPECT_EQ(got.name, want.name) << name;
            EXPECT_EQ(got.kind, "ocr") << name;
            ASSERT_EQ(got.rows.size(), want.rows.size()) << name << " " << want.name;
            for (size_t r = 0; r < want.rows.size(); ++r) {
                ASSERT_EQ(got.rows[r].size(), want.rows[r].size()) << name << " row " << r;
                for (size_t c = 0; c < want.rows[r].size(); ++c) {
                    ++cells;
                    exact += got.rows[r][c] == want.rows[r][c];
                    if (got.rows[r][c] != want.rows[r][c])
                        misses += "[" + want.rows[r][c] + "] read [" + got.rows[r][c] + "]\n";
                }
            }
        }
        EXPECT_GE(exact * 100, cells * 97)
            << name << ": " << exact << " of " << cells << " cells exact\n"
            << misses;
    }
}

// A ruled table's text printed in grey and scanned on grainy paper, its rules black: every stroke
// of the text lighter than the ink level, none of the cells holds ink by that measure. Its cells
// are read all the same, as on paper printed straight to an image.
TEST(OcrImage, GreyTextInRuledCellsIsReadOnGrainyPaper) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    fixture::page src;
    const std::vector<std::vector<std::string>> cells = {{"Sıra", "Mal Hizmet", "Tutar"},
                                                         {"1", "DÜBEL 8 MM", "140,00 TL"},
                                                         {"2", "KÖŞEBENT", "86,50 TL"}};
    const std::vector<double> widths = {50, 160, 90};
    const double left = 40, top = 80, row_h = 18;
    fixture::add_ruled_table(src, left, top, widths, row_h, cells, 8);
    testsupport::temp_dir dir;
    fixture::write_pdf(dir / "t.pdf", {src});
    constexpr double px = 300 / 72.0;
    ocr::gray_image img =
        ocr::to_gray(reader::pdf_render_rgb(reader::pdf_open(dir / "t.pdf"), 0, px));
    std::vector<double> xs = {left}, ys;
    for (double w : widths) xs.push_back(xs.back() + w);
    for (size_t r = 0; r <= cells.size(); ++r) ys.push_back(top + row_h * static_cast<double>(r));
    const auto near = [&](const std::vector<double>& at, int p) {
        return std::any_of(at.begin(), at.end(),
                           [&](double a) { return std::abs(a * px - p) < 8; });
    };
    std::mt19937 rng(11);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // The text's ink at 150 at its darkest, the rules as printed; paper at 236, grain ±8.
            auto& v = img.px[static_cast<size_t>(y) * static_cast<size_t>(img.width) +
                             static_cast<size_t>(x)];
            const int ink = near(xs, x) || near(ys, y) ? 0 : 150;
            const int shade = ink + (v * (236 - ink)) / 255 + static_cast<int>(rng() % 17) - 8;
            v = static_cast<unsigned char>(std::clamp(shade, 0, 255));
        }
    ASSERT_LT(ocr::measure_paper(img).flat, ocr::FLAT_PAPER);
    const ocr::ocr_reading read = ocr::ocr_image_page(img, 300);
    ASSERT_EQ(read.tables.size(), 1u);
    const auto& got = read.tables[0].cells;
    ASSERT_EQ(got.size(), cells.size());
    for (size_t r = 1; r < cells.size(); ++r) {
        EXPECT_EQ(got[r][0].value_or(""), cells[r][0]) << r;
        EXPECT_EQ(got[r][2].value_or(""), cells[r][2]) << r;
    }
}
