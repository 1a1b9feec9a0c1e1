// The table finder's stages, fed with hand-made geometry.

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "cells/limits.hpp"
#include "table_stages.hpp"

namespace {

using namespace cells;
using namespace reader;
using namespace reader::tables;
using cell_texts = std::vector<std::vector<std::optional<std::string>>>;
constexpr auto H = orientation::horizontal;
constexpr auto V = orientation::vertical;
const rect a4{0, 0, 595, 842};

// Every line of a grid: horizontals at `ys` across all `xs`, verticals at `xs` down all `ys`.
std::vector<segment> grid(const std::vector<double>& xs, const std::vector<double>& ys) {
    std::vector<segment> out;
    for (double y : ys) out.push_back({xs.front(), y, xs.back(), y});
    for (double x : xs) out.push_back({x, ys.front(), x, ys.back()});
    return out;
}

// One word's characters, 5 pt apart, 8 pt high, with its top-left at (x, y).
void write(std::vector<glyph>& out, const std::string& s, double x, double y) {
    for (char c : s) {
        out.push_back({static_cast<char32_t>(c), {x, y, x + 5, y + 8}, 8});
        x += 5;
    }
}

std::vector<rect> cells_of(const std::vector<segment>& s) {
    return intersections_to_cells(edges_to_intersections(merge_edges(segments_to_edges(s, a4))));
}

TEST(PdfTables, SegmentsBecomeEdgesWhenLevelOrPlumb) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct row {
        segment s;
        std::vector<edge> edges;
    };
    const row rows[] = {
        {{0, 10, 100, 10}, {{H, 10, 0, 100}}},
        {{100, 10, 0, 10.8}, {{H, 10.4, 0, 100}}},
        {{5, 100, 5, 0}, {{V, 5, 0, 100}}},
        {{0, 0, 100, 50}, {}},
        {{0, nan, 100, 10}, {}},
        {{-1e30, 10, 1e30, 10}, {{H, 10, -3, 598}}},
        {{0, 5000, 100, 5000}, {}},
    };
    for (const row& r : rows)
        EXPECT_EQ(segments_to_edges({r.s}, a4), r.edges) << r.s.x0 << "," << r.s.y0;
}

TEST(PdfTables, MergingSnapsJoinsAndDropsShortEdges) {
    // Positions within 3 pt of the first of a run take their mean.
    auto snapped =
        merge_edges({{H, 10, 0, 50}, {H, 11, 60, 100}, {H, 12.5, 200, 300}, {H, 14, 400, 500}});
    const double mean = (10 + 11 + 12.5) / 3;
    EXPECT_EQ(snapped,
              (std::vector<edge>{
                  {H, mean, 0, 50}, {H, mean, 60, 100}, {H, mean, 200, 300}, {H, 14, 400, 500}}));
    // Collinear pieces join across gaps of up to 3 pt; shorter than 3 pt is dropped.
    EXPECT_EQ(merge_edges(
                  {{V, 5, 12, 20}, {V, 5, 0, 9}, {V, 5, 23.5, 40}, {V, 9, 0, 2.9}, {V, 20, 0, 3}}),
              (std::vector<edge>{{V, 5, 0, 20}, {V, 5, 23.5, 40}, {V, 20, 0, 3}}));
}

TEST(PdfTables, IntersectionsAllowThreePointsOfSlack) {
    struct row {
        edge h, v;
        bool meet;
    };
    const row rows[] = {
        {{H, 10, 0, 100}, {V, 50, 0, 100}, true},     {{H, 10, 0, 100}, {V, 50, 13, 100}, true},
        {{H, 10, 0, 100}, {V, 50, 13.5, 100}, false}, {{H, 10, 0, 47}, {V, 50, 0, 100}, true},
        {{H, 10, 0, 46.5}, {V, 50, 0, 100}, false},
    };
    for (const row& r : rows) {
        auto points = edges_to_intersections({r.h, r.v});
        if (!r.meet) {
            EXPECT_TRUE(points.empty());
            continue;
        }
        EXPECT_EQ(points, (std::vector<intersection>{{50, 10, {0, -1}, {1, -1}}}));
    }
}

TEST(PdfTables, CellsAreTheSmallestClosedRectangles) {
    EXPECT_EQ(cells_of(grid({10, 60, 110}, {10, 30, 50})),
              (std::vector<rect>{
                  {10, 10, 60, 30}, {60, 10, 110, 30}, {10, 30, 60, 50}, {60, 30, 110, 50}}));
    // Without the upper half of the middle rule the top row is one cell across two columns.
    std::vector<segment> spanned = grid({10, 110}, {10, 30, 50});
    spanned.push_back({60, 30, 60, 50});
    EXPECT_EQ(cells_of(spanned),
              (std::vector<rect>{{10, 10, 110, 30}, {10, 30, 60, 50}, {60, 30, 110, 50}}));
    // Rules that cross without closing a rectangle make no cell.
    EXPECT_TRUE(cells_of({{0, 10, 100, 10}, {50, 0, 50, 100}}).empty());
}

TEST(PdfTables, TablesAreCellsThatShareSidesInPageOrder) {
    std::vector<rect> found = cells_of(grid({300, 400, 500}, {100, 120}));  // right, top
    auto lower = cells_of(grid({10, 60}, {400, 420, 440}));                 // lower
    auto left = cells_of(grid({10, 60, 110}, {101, 121}));                  // left, a point lower
    found.insert(found.end(), lower.begin(), lower.end());
    found.insert(found.end(), left.begin(), left.end());
    auto tables = cells_to_tables(found);
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[0].box, (rect{300, 100, 500, 120}));
    EXPECT_EQ(tables[1].box, (rect{10, 101, 110, 121}));
    EXPECT_EQ(tables[2].box, (rect{10, 400, 60, 440}));
    EXPECT_EQ(tables[0].cells, (std::vector<rect>{{300, 100, 400, 120}, {400, 100, 500, 120}}));

    // Boxes that touch only at their corners, a staircase, are as many tables of one cell; a
    // cell spanning the two below it shares a stretch of side with each.
    std::vector<rect> stairs;
    for (int i = 0; i < 5; ++i)
        stairs.push_back({10.0 * i, 10.0 * i, 10.0 * i + 10, 10.0 * i + 10});
    EXPECT_EQ(cells_to_tables(stairs).size(), 5u);
    auto spanned = cells_to_tables({{0, 0, 20, 10}, {0, 10, 10, 20}, {10, 10, 20, 20}});
    ASSERT_EQ(spanned.size(), 1u);
    EXPECT_EQ(spanned[0].box, (rect{0, 0, 20, 20}));
}

// Rows of cells (left, right edges) stacked from y = 0, as one frame; each row 10 pt high, or
// as many times that as `tall` gives it.
table_frame stacked(const std::vector<std::vector<std::pair<double, double>>>& rows,
                    const std::vector<double>& tall = {}) {
    table_frame f;
    double y = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const double h = 10 * (r < tall.size() && tall[r] > 0 ? tall[r] : 1);
        for (auto [x0, x1] : rows[r]) f.cells.push_back({x0, y, x1, y + h});
        y += h;
    }
    f.box = {0, 0, 100, y};
    return f;
}

TEST(PdfTables, AFrameIsCutWhereItsColumnsStopLiningUp) {
    using row = std::vector<std::pair<double, double>>;
    const row items{{0, 20}, {20, 50}, {50, 75}, {75, 100}};
    const row header{{0, 20}, {20, 50}, {50, 100}};  // a spanning heading: edges of the body's
    const row totals{{40, 80}, {80, 100}};           // under the right part, edges of its own
    const row words{{0, 100}};                       // one cell across: an amount in words
    const row banks{{0, 30}, {30, 60}, {60, 100}};
    struct split_case {
        const char* what;
        std::vector<row> rows;
        std::vector<size_t> parts;   // rows in each part, top to bottom
        std::vector<double> tall{};  // rows' heights in rows, where not one
    };
    const std::vector<split_case> cases = {
        {"header spans over its body", {header, items, items}, {3}},
        {"totals box under the right part", {items, items, totals, totals}, {2, 2}},
        {"amount in words between items and banks", {items, items, words, banks, banks}, {2, 1, 2}},
        {"section heading between rows alike", {items, words, items, items}, {4}},
        {"notes closing the table", {items, items, words, words}, {4}},
        {"title over the table", {words, items, items}, {3}},
        {"two-line title over the table", {words, items, items}, {3}, {2}},
        {"notes over a bank table", {words, banks, banks, banks}, {1, 3}, {5}},
    };
    for (const split_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<size_t> parts;
        for (const table_frame& f : split_frame(stacked(c.rows, c.tall), {}))
            parts.push_back(f.cells.size());
        std::vector<size_t> expected;
        size_t r = 0;
        for (size_t n : c.parts) {
            size_t count = 0;
            for (size_t k = 0; k < n; ++k) count += c.rows[r++].size();
            expected.push_back(count);
        }
        EXPECT_EQ(parts, expected);
    }
    // Notes closing a table are cut off when another table is drawn against their foot.
    EXPECT_EQ(split_frame(stacked({items, words}), {{40, 20, 100, 40}}).size(), 2u);
}

TEST(PdfTables, RowsSetWithoutRulesUnderAHeaderBandTakeItsColumns) {
    // A receipt's header in a row of ruled cells, its items unruled under it: a name wrapped
    // onto a second line, then a totals label set across two columns, which ends the table.
    const std::vector<segment> band = grid({40, 60, 160, 200, 260}, {100, 112});
    const std::vector<std::tuple<std::string, double, double>> words = {
        {"No", 42, 102},     {"Urun", 62, 102},   {"Adet", 162, 102},   {"Tutar", 202, 102},
        {"1", 45, 115},      {"Kalem", 62, 115},  {"12", 170, 115},     {"240,00", 215, 115},
        {"2", 45, 126},      {"Defter", 62, 126}, {"3", 170, 126},      {"90,00", 220, 126},
        {"Kareli", 62, 137}, {"Ara", 135, 148},   {"Toplam", 153, 148}, {"330,00", 215, 148}};
    const cell_texts items = {{"No", "Urun", "Adet", "Tutar"},
                              {"1", "Kalem", "12", "240,00"},
                              {"2", "Defter\nKareli", "3", "90,00"}};
    page_content page{595, 842, {}, band};
    for (const auto& [w, x, y] : words) write(page.glyphs, w, x, y);
    const std::vector<table_frame> frames = cells_to_tables(cells_of(band));
    ASSERT_EQ(frames.size(), 1u);
    const std::optional<table> t = banded_table(frames[0], glyphs_to_lines(page.glyphs));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->cells, items);
    EXPECT_EQ(t->box.y0, 100);

    // Lines right over the band would join a block read without rules; the band's table stands.
    write(page.glyphs, "Tarih", 42, 80);
    write(page.glyphs, "08.12.2026", 100, 80);
    write(page.glyphs, "Saat", 42, 90);
    write(page.glyphs, "09:12:44", 100, 90);
    std::vector<cell_texts> found;
    for (const table& f : page_tables(page)) found.push_back(f.cells);
    EXPECT_NE(std::find(found.begin(), found.end(), items), found.end());

    // Under a band of names with no number under it, nothing is taken for a table.
    page_content words_only{595, 842, {}, band};
    for (const auto& [w, x, y] : words)
        if (y < 130 && !isdigit(static_cast<unsigned char>(w[0])))
            write(words_only.glyphs, w, x, y);
    EXPECT_FALSE(banded_table(frames[0], glyphs_to_lines(words_only.glyphs)));
}

TEST(PdfTables, AStatementInBoxesGivesTheColumnsOfItsWords) {
    // Headers set to the left, amounts to the right: "Borc" stands in the gutter before its
    // numbers, nearer them than its neighbour. Drawn in a box with a rule under every row, and
    // with a ruled header over rows boxed whole, the table is the one its words make.
    const cell_texts expected = {{"Tarih", "Aciklama", "Borc", "Alacak", "Bakiye"},
                                 {"01.11.2026", "Devir", "", "", "12.450,00"},
                                 {"03.11.2026", "Fatura 1187", "3.200,00", "", "15.650,00"},
                                 {"07.11.2026", "Havale", "", "5.000,00", "10.650,00"},
                                 {"12.11.2026", "Fatura 1203", "1.875,40", "", "12.525,40"},
                                 {"20.11.2026", "EFT", "", "2.500,00", "10.025,40"}};
    const double right[] = {0, 0, 364, 434, 514}, left[] = {54, 124, 302, 372, 442};
    std::vector<glyph> glyphs;
    for (size_t r = 0; r < expected.size(); ++r) {
        const double y = 104 + 16.0 * static_cast<double>(r);
        for (size_t c = 0; c < expected[r].size(); ++c) {
            const std::string& cell = *expected[r][c];
            if (cell.empty()) continue;
            const size_t space = cell.find(' ');
            const double width = 5.0 * static_cast<double>(cell.size());
            const double x = r > 0 && c >= 2 ? right[c] - width : left[c];
            if (space == std::string::npos) {
                write(glyphs, cell, x, y);
            } else {  // two words a narrow space apart: one phrase
                write(glyphs, cell.substr(0, space), x, y);
                write(glyphs, cell.substr(space + 1), x + 5.0 * static_cast<double>(space) + 3, y);
            }
        }
    }
    std::vector<double> row_ys;
    for (size_t r = 0; r <= expected.size(); ++r)
        row_ys.push_back(100 + 16.0 * static_cast<double>(r));
    std::vector<segment> rows_ruled = {{50, 100, 50, row_ys.back()},
                                       {520, 100, 520, row_ys.back()}};
    for (double y : row_ys) rows_ruled.push_back({50, y, 520, y});
    std::vector<segment> rows_boxed = rows_ruled;
    for (double x : {120.0, 300.0, 370.0, 440.0}) rows_boxed.push_back({x, 100, x, 116});
    for (const auto& [what, rules] :
         {std::pair{"a rule under every row", rows_ruled},
          std::pair{"a ruled header over rows boxed whole", rows_boxed}}) {
        SCOPED_TRACE(what);
        const std::vector<table> found = page_tables(page_content{595, 842, glyphs, rules});
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].cells, expected);
    }
}

TEST(PdfTables, ABoxBesideATotalsBoxIsCutOff) {
    // Notes in one cell down the left of a totals box's rows, ruled as one grid: the totals are
    // a table of two columns, their box their own. A narrow column down the rows stays.
    auto page_with = [](double notes_right) {
        page_content page{595, 842, {}, {}};
        page.segments = {{50, 100, 480, 100},  {50, 136, 480, 136},
                         {50, 100, 50, 136},   {notes_right, 100, notes_right, 136},
                         {400, 100, 400, 136}, {480, 100, 480, 136}};
        for (double y : {112.0, 124.0}) page.segments.push_back({notes_right, y, 480, y});
        write(page.glyphs, "Vade", 54, 102);
        write(page.glyphs, "30", 80, 102);
        const char* rows[3][2] = {{"Toplam", "472,50"}, {"KDV", "94,50"}, {"Odenecek", "567,00"}};
        for (int r = 0; r < 3; ++r) {
            write(page.glyphs, rows[r][0], notes_right + 4, 102 + 12.0 * r);
            write(page.glyphs, rows[r][1], 440, 102 + 12.0 * r);
        }
        return page;
    };
    const std::vector<table> wide = page_tables(page_with(250));
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].cells,
              (cell_texts{{"Toplam", "472,50"}, {"KDV", "94,50"}, {"Odenecek", "567,00"}}));
    EXPECT_EQ(wide[0].box, (rect{250, 100, 480, 136}));
    const std::vector<table> narrow = page_tables(page_with(100));
    ASSERT_EQ(narrow.size(), 1u);
    EXPECT_EQ(narrow[0].cells[0].size(), 3u);
}

TEST(PdfTables, FindsAFullyRuledTableWithItsText) {
    page_content page{595, 842, {}, grid({50, 150, 250, 350, 450}, {100, 120, 140, 160})};
    const char* words[3][4] = {{"Kod", "Ad", "Fiyat", "Adet"},
                               {"A1", "Kalem", "12,50", "3"},
                               {"B2", "Defter", "40,00", "1"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) write(page.glyphs, words[r][c], 52 + 100 * c, 104 + 20 * r);
    write(page.glyphs, "Dipnot", 50, 300);  // outside: in no cell
    auto tables = find_tables(page);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0], (cell_texts{{"Kod", "Ad", "Fiyat", "Adet"},
                                     {"A1", "Kalem", "12,50", "3"},
                                     {"B2", "Defter", "40,00", "1"}}));
}

TEST(PdfTables, SpannedPositionsAreNullAndCellsKeepTheirLines) {
    page_content page{595, 842, {}, grid({10, 110}, {10, 50, 70})};
    page.segments.push_back({60, 50, 60, 70});
    write(page.glyphs, "Toplam", 12, 14);
    write(page.glyphs, "tutar", 12, 30);
    write(page.glyphs, "a", 12, 54);
    write(page.glyphs, "b", 62, 54);
    EXPECT_EQ(find_tables(page),
              (std::vector<table_cells>{{{"Toplam\ntutar", std::nullopt}, {"a", "b"}}}));
}

TEST(PdfTables, EmptyCellsAreEmptyTextNotNull) {
    page_content page{595, 842, {}, grid({10, 60, 110}, {10, 30, 50})};
    write(page.glyphs, "x", 12, 14);
    write(page.glyphs, "y", 62, 34);
    EXPECT_EQ(find_tables(page), (std::vector<table_cells>{{{"x", ""}, {"", "y"}}}));
}

TEST(PdfTables, ABoxABandOrAGridWithoutTextIsNoTable) {
    // A box around a title, a row of boxes, a column of boxes: no table however much text.
    page_content box{595, 842, {}, grid({10, 300}, {10, 40})};
    write(box.glyphs, "FATURA", 20, 20);
    write(box.glyphs, "2026", 200, 20);
    page_content band{595, 842, {}, grid({10, 100, 200, 300}, {10, 30})};
    write(band.glyphs, "Tarih", 12, 14);
    write(band.glyphs, "Tutar", 102, 14);
    page_content column{595, 842, {}, grid({10, 300}, {10, 30, 50, 70})};
    write(column.glyphs, "a", 12, 14);
    write(column.glyphs, "b", 12, 34);
    // A ruled grid with a single word in it, or none.
    page_content empty{595, 842, {}, grid({10, 60, 110}, {10, 30, 50})};
    page_content lone = empty;
    write(lone.glyphs, "x", 12, 14);
    for (const page_content* p : {&box, &band, &column, &empty, &lone})
        EXPECT_TRUE(find_tables(*p).empty());
}

TEST(PdfTables, TableRecordsTellKindBoxAndCellBoxes) {
    page_content page{595, 842, {}, grid({10, 110}, {10, 50, 70})};
    page.segments.push_back({60, 50, 60, 70});
    write(page.glyphs, "Toplam", 12, 14);
    write(page.glyphs, "a", 12, 54);
    write(page.glyphs, "b", 62, 54);
    auto tables = page_tables(page);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].kind, "ruled");
    EXPECT_EQ(tables[0].box, (rect{10, 10, 110, 70}));
    using boxes = std::vector<std::vector<std::optional<rect>>>;
    EXPECT_EQ(tables[0].cell_boxes, (boxes{{rect{10, 10, 110, 50}, std::nullopt},
                                           {rect{10, 50, 60, 70}, rect{60, 50, 110, 70}}}));
}

TEST(PdfTables, AbsurdGeometryGivesASaneResult) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    page_content page{595, 842, {}, grid({10, 60, 110}, {10, 20, 30})};
    page.segments.push_back({nan, 0, 100, 0});
    page.segments.push_back({0, inf, 0, -inf});
    page.segments.push_back({-1e300, 500, 1e300, 500});
    page.glyphs.push_back({'q', {nan, nan, nan, nan}, 8});
    write(page.glyphs, "x", 12, 14);
    write(page.glyphs, "y", 62, 14);
    EXPECT_EQ(find_tables(page), (std::vector<table_cells>{{{"x", "y"}, {"", ""}}}));

    // 100,000 tiny strokes (a hatched drawing) and 100,000 long random rules (a dense mesh):
    // whatever snapping makes of them, the answer comes in bounded time and memory.
    page_content dust{595, 842, {}, {}};
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(0, 595), y(0, 842), d(-1, 1);
    for (int i = 0; i < 100'000; ++i) {
        double x0 = x(rng), y0 = y(rng);
        dust.segments.push_back({x0, y0, x0 + d(rng), y0 + d(rng)});
    }
    size_t dust_cells = 0;
    for (const auto& t : find_tables(dust)) dust_cells += t.size() * t.front().size();
    EXPECT_LT(dust_cells, 1'000'000u);

    page_content mesh{595, 842, {}, {}};
    std::uniform_real_distribution<double> len(5, 600);
    for (int i = 0; i < 50'000; ++i) {
        double x0 = x(rng), y0 = y(rng);
        mesh.segments.push_back({x0, y0, x0 + len(rng), y0});
        mesh.segments.push_back({x0, y0, x0, y0 + len(rng)});
    }
    // Snapped together, a dense grid without a word in it.
    EXPECT_TRUE(find_tables(mesh).empty());
}

TEST(PdfTables, RulesCrossingMoreOftenThanTheCapAreRefusedAsTables) {
    // Lines 3.5 pt apart (wider than the snapping tolerance): n x n crossings.
    auto lattice = [](int n) {
        std::vector<edge> edges;
        for (int i = 0; i < n; ++i) {
            edges.push_back({H, 3.5 * i, 0, 3.5 * (n - 1)});
            edges.push_back({V, 3.5 * i, 0, 3.5 * (n - 1)});
        }
        return merge_edges(edges);
    };
    EXPECT_EQ(edges_to_intersections(lattice(100)).size(), 100u * 100u);
    static_assert(1001 * 1001 > limits::MAX_RULE_CROSSINGS);
    EXPECT_TRUE(edges_to_intersections(lattice(1001)).empty());
}

}  // namespace
