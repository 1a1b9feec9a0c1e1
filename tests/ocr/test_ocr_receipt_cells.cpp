// A photographed receipt's table put right: misread cells of its printer's face, and item lines
// the table finders left above the table.
#include <gtest/gtest.h>

#include "photo_stages.hpp"

namespace {

using reader::rect;

reader::table table_of(const std::vector<std::vector<std::string>>& rows) {
    reader::table t;
    for (const auto& r : rows) {
        auto& row = t.cells.emplace_back();
        for (const auto& c : r) row.push_back(c.empty() ? std::nullopt : std::optional(c));
    }
    return t;
}

}  // namespace

TEST(ReceiptCells, MisreadCellsArePutRight) {
    enum column { rate, name, amount };  // where the cell was read
    struct misread {
        column in;
        const char* read;
        const char* right;
    };
    const misread cases[] = {
        {rate, "g8", "%8"},
        {rate, "68", "%8"},
        {rate, "18", "%18"},  // a sign dropped, not a sign misread as "1"
        {rate, "#1", "%1"},
        {amount, "*83, 60", "*83,60"},
        {amount, "“800,00", "*800,00"},
        {amount, "-5,00", "-5,00"},  // a discount's minus
        {name, "su 5 LT", "SU 5 LT"},
        {name, "sU 5 LT", "SU 5 LT"},
        {name, "Su 5 Lt", "Su 5 Lt"},  // printed in both cases: left as read
        {name, "ÇAY şeker", "ÇAY şeker"},
        {name, "YUMURTA 1@LU", "YUMURTA 10LU"},
        {name, "user@", "user@"},
    };
    for (const auto& c : cases) {
        reader::table t =
            c.in == rate   ? table_of({{"EKMEK", "%8"}, {"UN", "%1"}, {"SU", "%18"}, {"X", c.read}})
            : c.in == name ? table_of({{"EKMEK 1 KG", "*5,00"}, {c.read, "*6,00"}})
                           : table_of({{"EKMEK", "*5,00"}, {"UN", "*7,00"}, {"SU", c.read}});
        ocr::tidy_receipt_columns(t);
        const auto& cell = c.in == name ? t.cells[1][0] : t.cells.back()[1];
        EXPECT_EQ(cell.value_or(""), c.right) << c.read;
    }
}

TEST(ReceiptCells, ItemLinesJustAboveTheTableAreTakenIn) {
    const auto word = [](const char* text, double x0, double x1, double y) {
        return reader::word{text, rect{x0, y, x1, y + 9}};
    };
    const auto line = [](std::vector<reader::word> words) {
        reader::text_line l{std::move(words), {}};
        l.box = {l.words.front().box.x0, l.words.front().box.y0, l.words.back().box.x1,
                 l.words.front().box.y1};
        return l;
    };
    // The table finders' table: two item rows at a pitch of 12 points.
    reader::table t = table_of({{"UN 2 KG", "%8", "*24,00"}, {"SU 5 LT", "%1", "*9,50"}});
    t.box = {10, 100, 200, 121};
    for (const double y : {100.0, 112.0})
        t.cell_boxes.push_back(
            {rect{10, y, 60, y + 9}, rect{120, y, 136, y + 9}, rect{160, y, 200, y + 9}});
    const std::vector<reader::text_line> lines = {
        // The shop's heading, centred: no word within the columns' order.
        line({word("FİŞ", 75, 92, 64), word("NO:", 95, 113, 64), word("0081", 116, 139, 64)}),
        line({word("ELMA", 10, 35, 76), word("KG", 38, 50, 76), word("%18", 121, 138, 76),
              word("*7,25", 170, 200, 76)}),
        line({word("EKMEK", 11, 38, 88), word("%1", 122, 136, 88), word("*5,00", 170, 200, 88)}),
        line({word("UN", 10, 22, 100), word("2", 25, 30, 100)})};  // the table's own first row
    ocr::take_item_lines_above(t, lines);
    ASSERT_EQ(t.cells.size(), 4u);
    EXPECT_EQ(t.cells[0][0].value_or(""), "ELMA KG");
    EXPECT_EQ(t.cells[0][2].value_or(""), "*7,25");
    EXPECT_EQ(t.cells[1][0].value_or(""), "EKMEK");
    EXPECT_EQ(t.cells[1][1].value_or(""), "%1");
    EXPECT_EQ(t.cell_boxes.size(), 4u);
    EXPECT_DOUBLE_EQ(t.box.y0, 76);
}

namespace {

// Ink of a zero with a dot inside at x 10-25 and of a nine at x 32-47, 24 pixels tall.
ocr::ink_map zero_and_nine() {
    ocr::ink_map ink{60, 50, std::vector<bool>(60 * 50)};
    const auto fill = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) ink.dark[static_cast<size_t>(y) * 60 + x] = true;
    };
    const auto ring = [&](int x0, int y0, int x1, int y1) {
        fill(x0, y0, x1, y0 + 3), fill(x0, y1 - 3, x1, y1);
        fill(x0, y0, x0 + 3, y1), fill(x1 - 3, y0, x1, y1);
    };
    ring(10, 10, 26, 34);
    fill(16, 19, 20, 25);  // the zero's dot
    ring(32, 10, 48, 22);  // the nine's loop
    fill(45, 22, 48, 34);  // and its stem
    return ink;
}

}  // namespace

TEST(ReceiptCells, AZeroReadAsANineIsToldByItsHole) {
    const ocr::ink_map ink = zero_and_nine();
    ocr::ocr_word w;
    w.left = 8, w.top = 8, w.width = 42, w.height = 28;
    const std::pair<const char*, const char*> cases[] = {
        {"99", "09"},   {"69", "09"}, {"00", "00"}, {"9,9", "9,9"},  // an amount stays as read
        {"999", "999"},  // three characters, two glyphs: which is which is not known
    };
    for (const auto& [read, right] : cases) EXPECT_EQ(ocr::zeros_put_back(ink, w, read), right);
}
