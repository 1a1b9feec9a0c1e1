// The pure decisions of the workbook plan: titles, widths, header, rectangle, cell names.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "output/xlsx_plan.hpp"

using cells::cell_value;
using cells::value_grid;

namespace {

// One set of used titles serves the whole list, so each name is checked against the titles given
// before it. The set starts empty on every call, which keeps the cases independent.
std::vector<std::string> titles(const std::vector<std::optional<std::string>>& names) {
    std::set<std::string> used;
    std::vector<std::string> out;
    for (const auto& n : names) out.push_back(output::sheet_title(n, used));
    return out;
}

TEST(SheetTitle, Cases) {
    const std::string forty = "Fiyat listesi 2024 Ocak - Şubat dönemi X";  // 40 characters
    struct title_case {
        std::vector<std::optional<std::string>> names;
        std::vector<std::string> want;
    };
    // A repeat gets the next free number: after "S1" and "S1_2", a sheet itself named "S1_2"
    // becomes "S1_2_2". No name and an empty name share one default. The suffix must fit the limit
    // too: the 40 characters are cut to 31, but to 28 before "_2". Dotted and dotless i count as
    // the same letter, so "işik" may not take "_2" after "ışık_2" and gets "_3".
    const std::vector<title_case> cases = {
        {{"S1", "S1", "S1"}, {"S1", "S1_2", "S1_3"}},
        {{std::nullopt, ""}, {"Sayfa", "Sayfa_2"}},
        {{forty, forty}, {"Fiyat listesi 2024 Ocak - Şubat", "Fiyat listesi 2024 Ocak - Şu_2"}},
        {{"S1", "S1", "S1_2"}, {"S1", "S1_2", "S1_2_2"}},
        // Excel compares titles without regard to case, Turkish letters included.
        {{"S1", "s1"}, {"S1", "s1_2"}},
        {{"ÇAY", "çay", "Çay"}, {"ÇAY", "çay_2", "Çay_3"}},
        {{"IŞIK", "ışık", "işik"}, {"IŞIK", "ışık_2", "işik_3"}},
        {{"İZMİR", "izmir"}, {"İZMİR", "izmir_2"}},
        {{"ÖĞÜŞ", "öğüş"}, {"ÖĞÜŞ", "öğüş_2"}},
    };
    for (const auto& c : cases) EXPECT_EQ(titles(c.names), c.want);
}

TEST(SheetTitle, HundredthUseStaysWithin31Characters) {
    const std::string name(31, 'a');
    std::set<std::string> used;
    std::set<std::string> seen;
    // Going past 100 makes the suffix grow from three characters to four, so the stem must shrink
    // from 28 to 27 to stay at 31. The name is plain ASCII, so size() counts characters here.
    for (int i = 1; i <= 120; ++i) {
        const std::string t = output::sheet_title(name, used);
        EXPECT_LE(t.size(), 31u) << t;
        EXPECT_TRUE(seen.insert(t).second) << t;
        if (i == 99) {
            EXPECT_EQ(t, std::string(28, 'a') + "_99");
        } else if (i == 100) {
            EXPECT_EQ(t, std::string(27, 'a') + "_100");
        }
    }
}

TEST(ColumnWidths, FromTheTextFormOfNormalisedValues) {
    struct width_case {
        value_grid rows;
        std::vector<double> want;
    };
    // A width is the longest text in the column plus 2, held between 10 and 60: "1234567.0" has 9
    // characters and gives 11, seven digits would give 9 and are raised to 10, and 70 characters
    // stop at 60.
    const std::vector<width_case> cases = {
        {{{"1.234.567"}}, {11}},  // real 1234567, text form 1234567.0
        {{{"1234567"}}, {10}},
        {{{"123456789"}}, {11}},
        {{{std::string(70, 'x')}}, {60}},
        {{{"1", "22"}, {"333"}, {}}, {10, 10}},
        {{{cell_value{}, "abcdefghijkl"}}, {10, 14}},
        {{{"Çalışma Kitabı Özeti"}}, {22}},  // counted in characters, not bytes
        {{{"  a\nbcdefghijk  "}}, {14}},     // trimmed, line feed as a space
        {{{cell_value{0LL}}, {"   "}}, {10}},
        {{{cell_value{1e16}}}, {10}},  // the text 1e+16
        {{{cell_value{1234567.5}}}, {11}},
    };
    for (const auto& c : cases) {
        // The expected list also sets the number of columns asked for. The failure label reads
        // rows[0], so each case needs at least one row, though that row may be empty.
        EXPECT_EQ(output::column_widths(c.rows, c.want.size(), true), c.want)
            << cells::text_form(c.rows[0].empty() ? cell_value{} : c.rows[0][0]);
    }
    // Already normalised values are measured as they are: the text 1.234 is 5 long.
    EXPECT_EQ(output::column_widths(value_grid{{"1.234", std::string(9, 'y')}}, 2, false),
              (std::vector<double>{10, 11}));
}

TEST(Style, HeaderAndRectangle) {
    struct style_case {
        value_grid rows;
        std::size_t header_cols, border_rows, border_cols;
    };
    // One text that is not a number makes the first row a header; numbers written as text, blanks
    // and missing cells do not. The rectangle goes by the cells present, not by their content: a
    // last row holding only "" still counts, a row without cells at the end does not.
    const std::vector<style_case> cases = {
        {{{"Ürün", "Fiyat"}, {"Kalem", "1,5"}}, 2, 2, 2},
        {{{"2023", "1.234,5"}, {"a"}}, 0, 2, 2},
        {{{"", "   "}, {"a"}}, 0, 2, 2},
        {{{cell_value{}, "12"}}, 0, 1, 2},
        {{{}, {"a"}}, 0, 2, 1},
        {{{"Başlık"}, {"a", "b", "c"}}, 3, 2, 3},  // header across the whole width
        {{{"a"}, {}, {"b"}}, 1, 3, 1},             // an empty row inside the rectangle
        {{{"a"}, {""}, {}, {}}, 1, 2, 1},          // trailing empty rows outside it
        {{}, 0, 0, 0},
        {{{}, {}}, 0, 0, 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        output::sheet_plan ws{.title = "T", .rows = c.rows, .clean_on_write = true};
        output::style_plan(ws);
        EXPECT_EQ(ws.header_cols, c.header_cols) << "case " << i;
        EXPECT_EQ(ws.freeze.has_value(), c.header_cols > 0) << "case " << i;
        // The pane is read only when set, so a missing one shows up as a failed check above.
        // Position {1, 0} is A2, which keeps the first row in view.
        if (ws.freeze) {
            EXPECT_EQ(*ws.freeze, (output::cell_pos{1, 0}));
        }
        EXPECT_EQ(ws.border_rows, c.border_rows) << "case " << i;
        EXPECT_EQ(ws.border_cols, c.border_cols) << "case " << i;
        EXPECT_EQ(ws.widths.size(), c.border_cols) << "case " << i;
    }
}

TEST(Style, SheetStyleTakesTheGivenColumnCountAndHeader) {
    const value_grid rows = {{"1", "2"}, {"a", "b", std::string(20, 'z')}, {}};
    output::sheet_plan ws{.title = "T", .rows = rows};
    // The given count wins over the grid: the 20 letters in the third column would ask for a width
    // of 22, yet only columns 0 and 1 get one.
    output::style_sheet(ws, 2, true);
    EXPECT_EQ(ws.header_cols, 2u);
    EXPECT_EQ(ws.border_rows, 2u);
    EXPECT_EQ(ws.border_cols, 2u);
    EXPECT_EQ(ws.widths, (std::map<std::size_t, double>{{0, 10}, {1, 10}}));

    output::sheet_plan none{.title = "T", .rows = rows};
    // With no columns there is nothing to style, even with the header asked for and two filled
    // rows.
    output::style_sheet(none, 0, true);
    EXPECT_EQ(none.header_cols, 0u);
    EXPECT_FALSE(none.freeze);
    EXPECT_TRUE(none.widths.empty());
    EXPECT_EQ(none.border_rows, 0u);
}

TEST(Plan, UsedRowsColumnsAndCellNames) {
    const value_grid rows = {{"a"}, {}, {"b", "c", ""}, {}, {}};
    EXPECT_EQ(output::used_row_count(rows), 3u);
    EXPECT_EQ(output::column_count(rows), 3u);
    EXPECT_TRUE(output::header_row({cell_value{}, cell_value{1LL}, cell_value{std::string("x")}}));
    EXPECT_FALSE(output::header_row({cell_value{std::string()}, cell_value{2.5}}));
    // Positions are row then column, both from zero. Column letters have no zero digit: 25 is Z,
    // 26 is AA, 701 is ZZ and 702 is AAA. The last entry is the final cell of an Excel sheet.
    const std::vector<std::pair<output::cell_pos, std::string>> names = {
        {{0, 0}, "A1"},
        {{2, 1}, "B3"},
        {{0, 25}, "Z1"},
        {{0, 26}, "AA1"},
        {{9, 701}, "ZZ10"},
        {{0, 702}, "AAA1"},
        {{1048575, 16383}, "XFD1048576"},
    };
    for (const auto& [at, name] : names) EXPECT_EQ(output::cell_name(at), name);
}

}  // namespace

// The cases the page's name check is tested against too (tests/rules).
TEST(SheetTitle, SharedRuleTable) {
    std::ifstream in(std::string(VARNEKO_RULES_DIR) + "/sheet_titles.json");
    ASSERT_TRUE(in) << "missing tests/rules/sheet_titles.json";
    const auto cases = nlohmann::json::parse(in);
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        std::vector<std::optional<std::string>> names;
        // Names in the table must be strings, as a null would throw here; the missing name is
        // covered in Cases above.
        for (const auto& n : c.at("names")) names.emplace_back(n.get<std::string>());
        EXPECT_EQ(titles(names), c.at("titles").get<std::vector<std::string>>()) << c.dump();
    }
}
