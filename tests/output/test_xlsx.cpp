// build_xlsx and write_workbook, checked by reading the workbooks back with openpyxl.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "output/writers.hpp"
#include "output/xlsx_plan.hpp"
#include "temp_dir.hpp"
#include "workbook_reader.hpp"

using cells::cell_value;
using cells::sheet_values;
using cells::value_grid;
using nlohmann::json;

namespace {

// An empty cell value, not a zero byte: it reads back as a cell whose value is null.
const cell_value NUL{};

// Colours read back as eight hex digits with the opacity first, so FFD0D0D0 is an opaque light
// grey.
const json THIN_SIDE = {{"style", "thin"}, {"color", "FFD0D0D0"}};
const json BORDERED = {
    {"left", THIN_SIDE}, {"right", THIN_SIDE}, {"top", THIN_SIDE}, {"bottom", THIN_SIDE}};
const json NO_BORDER = {
    {"left", nullptr}, {"right", nullptr}, {"top", nullptr}, {"bottom", nullptr}};

// The result refers into `book`, which must outlive it. A missing title throws, so the test stops
// there instead of checking some other sheet.
const json& sheet(const json& book, const std::string& title) {
    for (const auto& s : book["sheets"]) {
        if (s["title"] == title) return s;
    }
    throw std::runtime_error("no sheet " + title);
}

std::vector<std::string> titles(const json& book) {
    std::vector<std::string> out;
    for (const auto& s : book["sheets"]) out.push_back(s["title"]);
    return out;
}

std::vector<std::string> cell_names(const json& s) {
    std::vector<std::string> out;
    for (const auto& [name, _] : s["cells"].items()) out.push_back(name);
    std::sort(out.begin(), out.end());
    return out;
}

void expect_header(const json& cell) {
    EXPECT_EQ(cell["fill"], (json{{"type", "solid"}, {"fg", "FF16243F"}}));
    EXPECT_EQ(cell["font"]["bold"], true);
    EXPECT_EQ(cell["font"]["color"], "FFFFFFFF");
    EXPECT_EQ(cell["font"]["size"], 11.0);
    EXPECT_EQ(cell["alignment"],
              (json{{"vertical", "center"}, {"wrap", true}, {"horizontal", nullptr}}));
    EXPECT_EQ(cell["border"], BORDERED);
}

void expect_body(const json& cell) {
    EXPECT_EQ(cell["fill"], nullptr);
    EXPECT_EQ(cell["font"]["bold"], false);
    EXPECT_EQ(cell["alignment"]["vertical"], nullptr);
    EXPECT_EQ(cell["border"], BORDERED);
}

// The type is "s" for a text and "n" for a number; an empty cell also reads as "n", with a null
// value. `ref` must be a cell that was read back, as looking it up in a const json cannot add it.
void expect_value(const json& s, const std::string& ref, const char* type, const json& value) {
    const json& cell = s["cells"][ref];
    EXPECT_EQ(cell["type"], type) << ref;
    EXPECT_EQ(cell["value"], value) << ref;
}

// Between them the sheets have rows of unequal length, an empty row, a sheet without rows, one
// without a title and a text wider than the widest column, so one set of records serves several
// tests.
std::vector<sheet_values> worked_records() {
    return {
        {"Fiyat",
         {{"Ürün", "Fiyat", "Not"},
          {"Kalem", "1.234,5", "=SUM(A1:A3)"},
          {"Defter", "12", NUL},
          {},
          {" Silgi\n2'li "}}},
        {"Sayılar", {{cell_value{2023LL}, "1.234,5"}, {"1.234.567", "123456789"}}},
        {"Boş", {}},
        {std::nullopt, {{"Başlık"}, {"a", "b", "c"}}},
        {"Uzun", {{std::string(70, 'x')}, {"1234567"}}},
    };
}

TEST(BuildXlsx, WorkedTablesReadBack) {
    testsupport::temp_dir dir;
    const std::string path = dir / "cikti.xlsx";
    ASSERT_EQ(output::build_xlsx(worked_records(), path), path);
    const json book = testsupport::read_workbook(path);
    // The record without a title comes back as "Sayfa", and the one without rows keeps its place
    // as an empty sheet.
    EXPECT_EQ(titles(book), (std::vector<std::string>{"Fiyat", "Sayılar", "Boş", "Sayfa", "Uzun"}));

    const json& fiyat = sheet(book, "Fiyat");
    EXPECT_EQ(fiyat["freeze"], "A2");
    // A column is as wide as its longest text plus 2, but at least 10: "Silgi 2'li" has 10
    // characters and gives 12, "=SUM(A1:A3)" has 11 and gives 13, and column B stays at 10.
    EXPECT_EQ(fiyat["widths"], (json{{"A", 12.0}, {"B", 10.0}, {"C", 13.0}}));
    // Five rows by the three columns of the longest row. Short rows and the empty fourth one are
    // filled up with bordered cells, which is why A4 and C5 exist below.
    EXPECT_EQ(cell_names(fiyat).size(), 15u);  // A1:C5, every cell bordered
    for (const char* ref : {"A1", "B1", "C1"}) expect_header(fiyat["cells"][ref]);
    for (const char* ref : {"A2", "C3", "A4", "B4", "C4", "A5", "C5"}) {
        expect_body(fiyat["cells"][ref]);
    }
    expect_value(fiyat, "A1", "s", "Ürün");
    // Numbers are read the Turkish way, with dots between the thousands and a comma before the
    // decimals, so "1.234,5" is 1234.5.
    expect_value(fiyat, "B2", "n", 1234.5);
    expect_value(fiyat, "C2", "s", "=SUM(A1:A3)");  // a text, never a formula
    expect_value(fiyat, "B3", "n", 12);
    expect_value(fiyat, "C3", "n", nullptr);
    // The line break inside the text became one space and the spaces around it are gone.
    expect_value(fiyat, "A5", "s", "Silgi 2'li");

    const json& sayilar = sheet(book, "Sayılar");
    // The first row holds numbers, so it is not taken for a header: nothing is frozen, and A1 has
    // the look of a body cell.
    EXPECT_EQ(sayilar["freeze"], nullptr);
    EXPECT_EQ(sayilar["widths"], (json{{"A", 11.0}, {"B", 11.0}}));
    expect_value(sayilar, "A1", "n", 2023);
    expect_value(sayilar, "B1", "n", 1234.5);
    expect_value(sayilar, "A2", "n", 1234567);
    expect_value(sayilar, "B2", "n", 123456789);
    expect_body(sayilar["cells"]["A1"]);

    const json& bos = sheet(book, "Boş");
    EXPECT_TRUE(bos["cells"].empty());
    EXPECT_TRUE(bos["widths"].empty());
    EXPECT_EQ(bos["freeze"], nullptr);

    const json& sayfa = sheet(book, "Sayfa");
    // The first row has one cell but the second has three, so the header is filled up to C1 and
    // styled across the whole width.
    EXPECT_EQ(cell_names(sayfa), (std::vector<std::string>{"A1", "A2", "B1", "B2", "C1", "C2"}));
    for (const char* ref : {"A1", "B1", "C1"}) expect_header(sayfa["cells"][ref]);
    expect_value(sayfa, "C1", "n", nullptr);
    EXPECT_EQ(sayfa["freeze"], "A2");

    const json& uzun = sheet(book, "Uzun");
    // The 70 characters would ask for 72, but a column is held to 60.
    EXPECT_EQ(uzun["widths"], (json{{"A", 60.0}}));
    expect_value(uzun, "A2", "n", 1234567);
    EXPECT_EQ(uzun["freeze"], "A2");
}

TEST(BuildXlsx, TextColumnsKeepTypedTextsAndPercentColumnsShowPercents) {
    // The two lists after the rows are column numbers counted from 0: column 0 is kept as text,
    // column 1 is shown as percents.
    sheet_values s{"Oranlar",
                   value_grid{{"Kod", "KDV", "Tutar"},
                              {"00123", "0,2", "1.234,5"},
                              {"0532 123 45 67", "0,075", "7"},
                              {"7", "0,12345", NUL},
                              {"x", "yok", "1"},
                              {NUL, 5LL, 2.5}},
                   {0},
                   {1}};
    const json book = testsupport::read_workbook_bytes(output::build_xlsx({s}));
    const json& o = sheet(book, "Oranlar");
    expect_value(o, "A2", "s", "00123");
    expect_value(o, "A3", "s", "0532 123 45 67");
    expect_value(o, "A4", "s", "7");  // typed, even when all digits
    // Percent formats show as many decimals as the rate has, up to two (Excel rounds the rest).
    const std::vector<std::tuple<std::string, json, std::string>> rates{
        {"B2", 0.2, "0%"}, {"B3", 0.075, "0.0%"}, {"B4", 0.12345, "0.00%"}, {"B6", 5, "0%"}};
    for (const auto& [ref, value, format] : rates) {
        expect_value(o, ref, "n", value);
        EXPECT_EQ(o["cells"][ref]["format"], format) << ref;
        EXPECT_EQ(o["cells"][ref]["border"], BORDERED) << ref;
    }
    // A text in a percent column stays a text with the General format, and so does the column's
    // header.
    expect_value(o, "B5", "s", "yok");
    EXPECT_EQ(o["cells"]["B5"]["format"], "General");
    expect_header(o["cells"]["B1"]);
    EXPECT_EQ(o["cells"]["B1"]["format"], "General");
    expect_value(o, "C2", "n", 1234.5);  // other columns as always
    EXPECT_EQ(o["cells"]["C2"]["format"], "General");
}

TEST(BuildXlsx, FileAndMemoryGiveTheSameWorkbook) {
    testsupport::temp_dir dir;
    const auto records = worked_records();
    const std::string bytes = output::build_xlsx(records);
    // "PK" opens every zip archive, which is what an xlsx file is.
    ASSERT_EQ(bytes.substr(0, 2), "PK");
    // What the two workbooks hold is compared, not their bytes, so a difference in the packing
    // alone does not fail the test.
    EXPECT_EQ(testsupport::read_workbook_bytes(bytes),
              testsupport::read_workbook(output::build_xlsx(records, dir / "a.xlsx")));
    // Nothing but the workbook is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

TEST(BuildXlsx, NoRecordsGiveTheEmptySheetBos) {
    // A workbook must have at least one sheet, so an empty list still gives one, without cells or
    // widths.
    const json book = testsupport::read_workbook_bytes(output::build_xlsx({}));
    EXPECT_EQ(titles(book), std::vector<std::string>{"BOS"});
    EXPECT_TRUE(book["sheets"][0]["cells"].empty());
    EXPECT_TRUE(book["sheets"][0]["widths"].empty());
}

TEST(BuildXlsx, TitlesUniqueRegardlessOfCase) {
    // Titles that differ only in case count as the same and share one run of numbers, so "s1"
    // becomes "s1_3" after "S1_2" but keeps its own small letter. "ÇAY" and "çay" show that this
    // holds beyond ASCII letters. An empty title becomes "Sayfa".
    const std::vector<sheet_values> records = {{"S1", {}},  {"S1", {}},  {"s1", {}},
                                               {"ÇAY", {}}, {"çay", {}}, {"", {}}};
    const json book = testsupport::read_workbook_bytes(output::build_xlsx(records));
    EXPECT_EQ(titles(book),
              (std::vector<std::string>{"S1", "S1_2", "s1_3", "ÇAY", "çay_2", "Sayfa"}));
}

// What a failed call must leave: the exception, and at the path only what was there before.
void expect_refused(const std::vector<sheet_values>& records, const std::string& part) {
    testsupport::temp_dir dir;
    const std::string path = dir / "cikti.xlsx";
    testsupport::write_file(dir / "eski.xlsx", "old");
    // Once to a path where nothing exists and once over an existing file, because a refusal must
    // neither create the first nor touch the second.
    for (const std::string& target : {path, dir / "eski.xlsx"}) {
        try {
            output::build_xlsx(records, target);
            ADD_FAILURE() << "no exception for " << part;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(testsupport::read_file(dir / "eski.xlsx"), "old");
    // Only eski.xlsx may be there, so a temporary file left behind would be counted too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
    EXPECT_THROW(output::build_xlsx(records), std::runtime_error);
}

TEST(BuildXlsx, RefusesWhatTheFormatCannotCarry) {
    // A good sheet placed before the bad one shows that one fault refuses the whole workbook, not
    // just its own sheet.
    const sheet_values ok{"İyi", {{"a"}}};
    for (const char* bad : {"Fiyat/Liste", "a\\b", "a*b", "a?b", "a:b", "[a", "a]"}) {
        expect_refused({ok, {bad, {{"x"}}}}, std::string("\"").append(bad).append("\""));
    }
    expect_refused({{"'Fiyat", {}}}, "kesme işareti");
    expect_refused({{"Fiyat'", {}}}, "kesme işareti");
    // The message names the sheet and the cell: the second cell of the second row is B2. The
    // escape ends before "y", which is no hex digit, so the text holds the control character
    // U+0001.
    expect_refused({ok, {"S1", {{"a"}, {"b", "x\x01y"}}}}, "\"S1\" sayfasının B2 hücresi");
    expect_refused({{"S1", {{"x\x1Fy"}}}}, "U+001F");
    // One character more than the 32,767 a cell can hold; the next test writes a text of just that
    // length.
    expect_refused({{"S1", {{std::string(32768, 'a')}}}}, "32768 karakter");
    // The byte C3 opens a two-byte character, but "(" cannot continue one, so the text is not
    // valid UTF-8.
    expect_refused({{"S1", {{std::string("\xC3(", 2)}}}}, "UTF-8");
    // Noncharacters in a title: refused, not written into a workbook that no reader opens.
    expect_refused({{"Fiyat\xEF\xBF\xBE", {{"x"}}}}, "U+FFFE");
    expect_refused({{"\xEF\xBF\xBF", {{"x"}}}}, "U+FFFF");
}

TEST(BuildXlsx, LongTextsAndHugeDigitTexts) {
    std::string longest;
    for (int i = 0; i < 32767; ++i) longest += "ş";  // 32,767 characters in 65,534 bytes
    // A 1 with 400 zeros is 10^400, while a double ends near 1.8 * 10^308.
    const std::string huge = "1" + std::string(400, '0');
    const json book = testsupport::read_workbook_bytes(output::build_xlsx(
        {{"S1", {{longest, huge, "99999999999999999999.0", "a\tb\rc", "99999999999999999999"}}}}));
    const json& s = book["sheets"][0];
    EXPECT_EQ(s["cells"]["A1"]["value"].get<std::string>(), longest);
    expect_value(s, "B1", "s", huge);  // beyond a double: stays a text, never inf
    // The same twenty digits are a number here because of the ".0", while in E1 they stand alone
    // and stay a text.
    expect_value(s, "C1", "n", 1e20);
    expect_value(s, "E1", "s", "99999999999999999999");  // the digits of an identifier
    // E holds 20 characters and gets 22. The two long texts stop at 60, and the short ones in C
    // and D get the least width, 10.
    EXPECT_EQ(s["widths"], (json{{"A", 60.0}, {"B", 60.0}, {"C", 10.0}, {"D", 10.0}, {"E", 22.0}}));
}

TEST(BuildXlsx, MissingFolderRaisesTheSystemMessage) {
    testsupport::temp_dir dir;
    try {
        // The folder "yok" is not there and is not made; the caller gets the system's own wording
        // of the error.
        output::build_xlsx({}, dir / "yok/cikti.xlsx");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
            << e.what();
    }
}

TEST(BuildXlsx, ConcurrentCallsAgree) {
    const auto records = worked_records();
    std::vector<std::string> out(4);
    std::vector<std::thread> threads;
    // The threads share the records, which are const, and each writes only its own string. `out`
    // has its full size before the first one starts, so the references stay valid, and all are
    // joined before any result is read.
    for (auto& o : out) threads.emplace_back([&] { o = output::build_xlsx(records); });
    for (auto& t : threads) t.join();
    const json first = testsupport::read_workbook_bytes(out[0]);
    for (const auto& o : out) EXPECT_EQ(testsupport::read_workbook_bytes(o), first);
}

// A workbook as the batch converter describes it: a text sheet with its own heading font and
// a wide column A, a table sheet styled over a given column count, and a plain sheet.
TEST(WriteWorkbook, PlanWithFontsWidthsAndPlainSheets) {
    const value_grid text_rows = {
        {"Sayfa 1 — metin (tablo bulunamadı)"}, {"  1.234 girinti "}, {"_x0041_"}};
    const value_grid table_rows = {{"Ürün", "Fiyat"}, {"Kalem", 1234.5, "fazla"}};
    const value_grid bos_rows = {{"Bu PDF'ten metin/tablo okunamadi."}};
    output::workbook_plan plan;
    // Only what the plan names is applied: column 0 gets width 100, beyond the 60 seen in the
    // other tests, and the cell at row 0, column 0 gets the font. The colour has no opacity part
    // and reads back with FF in front.
    plan.sheets.push_back(
        {.title = "S1-metin",
         .rows = text_rows,
         .widths = {{0, 100}},
         .fonts = {{.at = {0, 0}, .font = {.bold = true, .italic = true, .color = 0x888888}}}});
    output::sheet_plan table{.title = "S2", .rows = table_rows};
    // Styled before it is added, because push_back copies the sheet and later changes to `table`
    // would not reach the plan. The count of 2 leaves the third cell, "fazla", without border or
    // width.
    output::style_sheet(table, 2, output::header_row(table_rows[0]));
    plan.sheets.push_back(table);
    plan.sheets.push_back({.title = "BOS", .rows = bos_rows});
    const json book = testsupport::read_workbook_bytes(output::write_workbook(plan));

    const json& text = sheet(book, "S1-metin");
    EXPECT_EQ(text["widths"], (json{{"A", 100.0}}));
    EXPECT_EQ(text["freeze"], nullptr);
    const json& heading = text["cells"]["A1"];
    EXPECT_EQ(heading["font"]["bold"], true);
    EXPECT_EQ(heading["font"]["italic"], true);
    EXPECT_EQ(heading["font"]["color"], "FF888888");
    EXPECT_EQ(heading["border"], NO_BORDER);
    expect_value(text, "A2", "s", "  1.234 girinti ");  // not normalised, not trimmed
    EXPECT_EQ(text["cells"]["A2"]["font"]["italic"], false);
    // The literal text is stored with its underscore escaped, which Excel shows as _x0041_.
    expect_value(text, "A3", "s", "_x005F_x0041_");

    const json& s2 = sheet(book, "S2");
    EXPECT_EQ(s2["freeze"], "A2");
    EXPECT_EQ(s2["widths"], (json{{"A", 10.0}, {"B", 10.0}}));
    expect_header(s2["cells"]["B1"]);
    expect_body(s2["cells"]["B2"]);
    expect_value(s2, "C2", "s", "fazla");
    EXPECT_EQ(s2["cells"]["C2"]["border"], NO_BORDER);  // outside the given column count

    const json& bos = sheet(book, "BOS");
    // A sheet that was never passed to style_sheet gets no borders and no widths.
    EXPECT_EQ(bos["cells"]["A1"]["border"], NO_BORDER);
    EXPECT_TRUE(bos["widths"].empty());
}

}  // namespace
