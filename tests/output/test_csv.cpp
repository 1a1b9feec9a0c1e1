// build_csv: the exact bytes for a table of grids.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "output/writers.hpp"

using cells::cell_value;
using cells::value_grid;

namespace {

// The UTF-8 byte-order mark, expected in front of every table, even one with no rows.
const std::string BOM = "\xEF\xBB\xBF";

TEST(Csv, Bytes) {
    struct csv_case {
        value_grid rows;
        std::string want;  // after the byte-order mark
    };
    // Semicolons part the cells, so a comma needs no quotes; a semicolon, a quote, CR or LF does,
    // and inner quotes are doubled. A row of one empty cell is written as "" to tell it from a row
    // with no cells, which is a bare line end.
    const std::vector<csv_case> cases = {
        {{}, ""},
        {{{"Ürün", "Fiyat"}}, "Ürün;Fiyat\r\n"},
        {{{"a;b", "c"}}, "\"a;b\";c\r\n"},
        {{{"say \"hi\""}}, "\"say \"\"hi\"\"\"\r\n"},
        {{{"12,5", "1.234,5"}}, "12,5;1.234,5\r\n"},
        {{{"x\ny"}}, "\"x\ny\"\r\n"},
        {{{"x\ry"}}, "\"x\ry\"\r\n"},
        {{{" a ", ""}}, " a ;\r\n"},
        {{{"\ta,b\t"}}, "\ta,b\t\r\n"},
        {{{cell_value{1234.5}, cell_value{7LL}, cell_value{2.0}}}, "1234.5;7;2.0\r\n"},
        {{{cell_value{1e16}, cell_value{1e-5}, cell_value{-3LL}}}, "1e+16;1e-05;-3\r\n"},
        {{{cell_value{}, cell_value{}}}, ";\r\n"},
        {{{""}}, "\"\"\r\n"},
        {{{cell_value{}}}, "\"\"\r\n"},
        {{{}}, "\r\n"},
        {{{"a", "b", "c"}, {"d"}, {"e", "f"}}, "a;b;c\r\nd\r\ne;f\r\n"},
        {{{"çğıİöşü ÇĞIÖŞÜ"}}, "çğıİöşü ÇĞIÖŞÜ\r\n"},
        {{{"=SUM(A1)", "1.234"}}, "=SUM(A1);1.234\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(output::build_csv(c.rows), BOM + c.want);
    }
}

TEST(Csv, RefusesNul) {
    // The length is given because a string built from the literal alone would end at the zero
    // byte. The message counts from 1, so rows[1][1] is row 2, column 2.
    const value_grid rows = {{"ok"}, {"a", std::string("b\0c", 3)}};
    try {
        output::build_csv(rows);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("satır 2, sütun 2"), std::string::npos) << e.what();
    }
}

}  // namespace
