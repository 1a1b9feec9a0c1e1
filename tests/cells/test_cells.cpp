// clean(), text_form() and the trimming helpers, as tables of cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "cells/cells.hpp"
#include "cells/dates.hpp"

using cells::cell_value;

namespace {

// Feeds fixed inputs to the cells library and compares both the value and the kind it gives back.
// The small builders make typed cells, expect_clean runs a list of them through cells::clean, and
// describe turns a cell into text for the failure messages. The last tests take their rows from
// JSON files under VARNEKO_RULES_DIR, read at run time, and check kind and text form, or the date,
// against them. The tests share only the constant NUL and can run in any order.
const cell_value NUL{};
cell_value text(std::string s) { return cell_value{std::move(s)}; }
// The parameter type picks the alternative: integer(5) holds a long long and real(5) a double,
// which compare unequal as cells though the numbers match.
cell_value integer(long long v) { return cell_value{v}; }
cell_value real(double v) { return cell_value{v}; }

std::string describe(const cell_value& v) {
    // The case numbers follow the order of the alternatives in cell_value: null, long long,
    // double, text. Reordering them there would make std::get throw here.
    switch (v.index()) {
        case 0:
            return "null";
        case 1:
            return "integer " + std::to_string(std::get<long long>(v));
        case 2:
            return "real " + cells::text_form(v);
        default:
            return "text \"" + std::get<std::string>(v) + "\"";
    }
}

struct clean_case {
    cell_value in;
    cell_value out;
};

void expect_clean(const std::vector<clean_case>& cases) {
    for (const auto& c : cases) {
        const cell_value got = cells::clean(c.in);
        // Also catches what == on the cells cannot: -0.0 equals 0.0, but their text forms "-0.0"
        // and "0.0" differ.
        EXPECT_EQ(describe(got), describe(c.out)) << "input " << describe(c.in);
        // Reals must match exactly, not only in their text form (1234 vs 1234.0).
        EXPECT_EQ(got, c.out) << "input " << describe(c.in);
    }
}

// A comma is the decimal sign, and dots group thousands when one to three digits stand before them
// and exactly three follow: "1.234" is 1234, "1234.567" has four digits in front and stays a
// fraction. Grouped numbers come out as reals even when whole, plain digits as integers. A real
// input gives what its text form would, so real(1.234) also becomes 1234 and 1e16, written
// "1e+16", ends as text.
TEST(Clean, WorkedExamples) {
    expect_clean({
        {NUL, text("")},
        {text("   "), text("")},
        {text("1.234"), real(1234)},
        {text("12.345"), real(12345)},
        {text("0.500"), real(500)},
        {text("1.234.567"), real(1234567)},
        {text("1.234,5"), real(1234.5)},
        {text("-1.234,5"), real(-1234.5)},
        {text("1,5"), real(1.5)},
        {text("1,234"), real(1.234)},
        {text("12.5"), real(12.5)},
        {text("1234.567"), real(1234.567)},
        {text("123"), integer(123)},
        {text("-7"), integer(-7)},
        {text("00123"), text("00123")},
        {text("12 345"), integer(12345)},
        {text("600 123 456"), integer(600123456)},
        {text("- 5"), integer(-5)},
        {text("12\n345"), integer(12345)},
        {text("1 234,56"), text("1 234,56")},
        {text("1,234.56"), text("1,234.56")},
        {text("1.234.5"), text("1.234.5")},
        {text("+5"), text("+5")},
        {text("5%"), text("5%")},
        {text("1e5"), text("1e5")},
        {text("1."), text("1.")},
        {text(",5"), text(",5")},
        {text("1.234 TL"), text("1.234 TL")},
        {text("12\u00A0345"), text("12\u00A0345")},
        {text(" Kutu\nTipi "), text("Kutu Tipi")},
        {integer(5), integer(5)},
        {real(1.5), real(1.5)},
        {real(1.234), real(1234)},
        {real(1e16), text("1e+16")},
        // Identifiers keep their digits only while they are texts; a number stays a number.
        {integer(123456789012), integer(123456789012)},
        {text("123456789012"), text("123456789012")},
    });
}

// Only the digits are mapped; the signs around them must be the ASCII ones. "۱۲.۵" has one digit
// after the dot, so it is 12.5 and not a thousands group. What is not read as a number comes back
// with its own characters.
TEST(Clean, UnicodeDigitsCountByTheirValue) {
    expect_clean({
        {text("١٢٣"), integer(123)},        // Arabic-Indic
        {text("-١.٢٣٤,٥"), real(-1234.5)},  // Arabic-Indic in Turkish notation
        {text("۱۲.۵"), real(12.5)},         // Extended Arabic-Indic
        {text("१२३४"), integer(1234)},      // Devanagari
        {text("１２３"), integer(123)},     // fullwidth
        {text("١٬٢٣٤"), text("١٬٢٣٤")},     // the Arabic thousands sign is no "."
        {text("²"), text("²")},             // a superscript is not a decimal digit
        {text("Ⅻ"), text("Ⅻ")},             // nor is a Roman numeral
    });
}

// Inside a number a line feed counts as a blank, but a tab or carriage return leaves the cell a
// text. The 401-digit numbers exceed the range of a double and stay texts, while the tiny fraction
// underflows to zero and comes out as integer 0. "0,0" stays a real, whereas real(2.0) becomes an
// integer.
TEST(Clean, WhiteSpaceAndEdges) {
    expect_clean({
        {text("\t12\r\n"), integer(12)},
        {text("\u3000\u00A05\u2003"), integer(5)},  // Unicode blanks trimmed at the ends
        {text("12\t345"), text("12\t345")},
        {text("12\r345"), text("12\r345")},
        {text("a\nb\nc"), text("a b c")},
        {text("=SUM(A1:A3)"), text("=SUM(A1:A3)")},
        {text("-"), text("-")},
        {text("--5"), text("--5")},
        {text("0"), integer(0)},
        {text("-0"), integer(0)},
        {text("0,0"), real(0)},
        {text("1.2345"), real(1.2345)},  // four digits after the dot: not a thousands group
        {text("1.234,"), text("1.234,")},
        {text("99999999999999999999.0"), real(1e20)},  // whole, beyond 64 bits: stays a real
        {text("99999999999999999999"), text("99999999999999999999")},  // digits of an identifier
        {text("1" + std::string(400, '0')), text("1" + std::string(400, '0'))},
        {text("1" + std::string(400, '0') + ",5"), text("1" + std::string(400, '0') + ",5")},
        {text("0." + std::string(400, '0') + "1"), integer(0)},
        {real(2.0), integer(2)},
        {real(1e-5), text("1e-05")},
        {integer(-42), integer(-42)},
    });
}

// Reals from 0.0001 up to, but not including, 1e16 are written without an exponent, others with
// one of at least two digits. Whole reals keep ".0", which tells 1234567.0 from the integer. 0.1 +
// 0.2 needs all 17 digits to read back as the same double; texts pass through untrimmed.
TEST(TextForm, IsTheShortestRoundTripText) {
    const std::vector<std::pair<cell_value, std::string>> cases = {
        {NUL, ""},
        {text(" a "), " a "},
        {integer(-42), "-42"},
        {integer(9223372036854775807LL), "9223372036854775807"},
        {real(1234567.0), "1234567.0"},
        {real(0.0), "0.0"},
        {real(-0.0), "-0.0"},
        {real(1234.5), "1234.5"},
        {real(0.1 + 0.2), "0.30000000000000004"},
        {real(1e16), "1e+16"},
        {real(1e15), "1000000000000000.0"},
        {real(9999999999999998.0), "9999999999999998.0"},
        {real(1.2345678901234568e+18), "1.2345678901234568e+18"},
        {real(1e-5), "1e-05"},
        {real(1.5e-7), "1.5e-07"},
        {real(0.0001), "0.0001"},
        {real(0.00012), "0.00012"},
        {real(-2.5e100), "-2.5e+100"},
        {real(5e-324), "5e-324"},
    };
    for (const auto& [v, want] : cases) EXPECT_EQ(cells::text_form(v), want);
}

TEST(Trim, UnicodeWhiteSpace) {
    EXPECT_EQ(cells::trim("\u00A0 a b \t"), "a b");
    EXPECT_EQ(cells::trim("\u3000\u2028"), "");
    EXPECT_EQ(cells::trim("\u200Bx"), "\u200Bx");  // a zero-width space is not white space
    EXPECT_EQ(cells::rtrim(" a \u3000\n"), " a");
    EXPECT_EQ(cells::rtrim("   "), "");
    EXPECT_TRUE(cells::is_blank(NUL));
    EXPECT_TRUE(cells::is_blank(text(" \u00A0\t")));
    EXPECT_FALSE(cells::is_blank(text("x")));
    // Zero is a value, so a cell holding it must not count as empty.
    EXPECT_FALSE(cells::is_blank(integer(0)));
}

}  // namespace

// The cases the page's own reading of cells is tested against too (tests/rules).
TEST(Clean, SharedRuleTable) {
    std::ifstream in(std::string(VARNEKO_RULES_DIR) + "/numbers.json");
    ASSERT_TRUE(in) << "missing tests/rules/numbers.json";
    const auto cases = nlohmann::json::parse(in);
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        // Each row is input, kind, text form. For the input "1.234", clean gives a real, so a
        // matching row would say "real" and "1234.0".
        const std::string input = c.at(0), kind = c.at(1), form = c.at(2);
        const cell_value got = cells::clean(text(input));
        const char* got_kind = got.index() == 1 ? "integer" : got.index() == 2 ? "real" : "text";
        // An empty text has the same index as other texts, so it needs this separate test to get
        // its own kind.
        if (got == text("")) got_kind = "empty";
        EXPECT_EQ(got_kind, kind) << "input \"" << input << "\"";
        EXPECT_EQ(cells::text_form(got), form) << "input \"" << input << "\"";
    }
}

// "Sayıya çevir" in the page turns "1.234,56 ₺" or "%20" into a cell text: the writer must read
// each result as the number the page shows.
TEST(Clean, ToNumbersRuleTable) {
    std::ifstream in(std::string(VARNEKO_RULES_DIR) + "/to_numbers.json");
    ASSERT_TRUE(in) << "missing tests/rules/to_numbers.json";
    const auto cases = nlohmann::json::parse(in);
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        // A null result leaves no cell text to read back, so the row is skipped.
        if (c.at(1).is_null()) continue;
        // The result, not the original input in column 0, goes through clean; kind and form
        // therefore sit one column later than in numbers.json.
        const std::string result = c.at(1), kind = c.at(2), form = c.at(3);
        const cell_value got = cells::clean(text(result));
        const char* got_kind = got.index() == 1 ? "integer" : got.index() == 2 ? "real" : "text";
        EXPECT_EQ(got_kind, kind) << "result \"" << result << "\"";
        EXPECT_EQ(cells::text_form(got), form) << "result \"" << result << "\"";
    }
}

// "Tarihe çevir": the page offers and shows exactly the dates the writer stores as days.
TEST(Dates, SharedRuleTable) {
    std::ifstream in(std::string(VARNEKO_RULES_DIR) + "/dates.json");
    ASSERT_TRUE(in) << "missing tests/rules/dates.json";
    const auto cases = nlohmann::json::parse(in);
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        const std::string input = c.at(0);
        const auto got = cells::parse_date(input);
        // A null in the second column marks an input that parse_date must refuse.
        if (c.at(1).is_null()) {
            EXPECT_FALSE(got) << "input \"" << input << "\"";
            continue;
        }
        // Stops the test here, because the lines below read through got.
        ASSERT_TRUE(got) << "input \"" << input << "\"";
        char iso[16];
        // Zero padding gives the table's form: year 2026, month 3, day 5 becomes "2026-03-05", ten
        // characters plus the terminator in a buffer of 16.
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", got->year, got->month, got->day);
        EXPECT_EQ(std::string(iso), c.at(1).get<std::string>()) << "input \"" << input << "\"";
    }
}
