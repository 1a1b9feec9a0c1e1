// A photographed receipt's table put right: misread cells of its printer's face, and item lines
// the table finders left above the table.
#include <gtest/gtest.h>

#include "ocr_stages.hpp"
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

// The same with every cell its own, empty ones too, as the table finders give a table without
// spans.
reader::table unspanned(const std::vector<std::vector<std::string>>& rows) {
    reader::table t;
    for (const auto& r : rows) t.cells.emplace_back(r.begin(), r.end());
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
        {rate, "*8", "%8"},
        {rate, "“1", "%1"},    // a quote of more than one byte
        {rate, "%08", "%08"},  // as some registers print it
        {amount, "*83, 60", "*83,60"},
        {amount, "“800,00", "*800,00"},
        {amount, "-5,00", "-5,00"},  // a discount's minus
        {name, "su 5 LT", "SU 5 LT"},
        {name, "sU 5 LT", "SU 5 LT"},
        {name, "Su 5 Lt", "Su 5 Lt"},  // printed in both cases: left as read
        {name, "ÇAY şeker", "ÇAY şeker"},
        {name, "YUMURTA 1@LU", "YUMURTA 10LU"},
        {name, "user@", "user@"},
        {name, "SU 5 L T", "SU 5 LT"},  // a mono face's narrow letters read apart
        {name, "DOMATES K G", "DOMATES KG"},
        {name, "VİTAMİN C", "VİTAMİN C"},  // a capital beside a word is a word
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

// A receipt's names cut where a crumpled line's words ran apart, and its date line's date beside
// its label, join the column on their left; the rates under the time's label are still told.
TEST(ReceiptCells, AColumnFewLinesReachJoinsTheOneOnItsLeft) {
    reader::table t = unspanned({{"TARİH:", "18.11.2026", "SAAT:", "18:41"},
                                 {"", "FİŞ NO:", "0045", ""},
                                 {"SÜT 1", "LT", "%1", "*184,64"},
                                 {"MAKARNA", "500 G", "%8", "*161,40"},
                                 {"EKMEK", "", "*18", "*8,01"},
                                 {"SU 5 LT", "", "%1", "*106,62"},
                                 {"TOPKDV", "", "", "*45,18"},
                                 {"TOPLAM", "", "", "*651,74"},
                                 {"NAKİT", "", "", "*700,00"}});
    ocr::tidy_receipt_columns(t);
    const std::vector<std::vector<std::string>> want = {{"TARİH: 18.11.2026", "SAAT:", "18:41"},
                                                        {"FİŞ NO:", "0045", ""},
                                                        {"SÜT 1 LT", "%1", "*184,64"},
                                                        {"MAKARNA 500 G", "%8", "*161,40"},
                                                        {"EKMEK", "%18", "*8,01"},
                                                        {"SU 5 LT", "%1", "*106,62"},
                                                        {"TOPKDV", "", "*45,18"},
                                                        {"TOPLAM", "", "*651,74"},
                                                        {"NAKİT", "", "*700,00"}};
    ASSERT_EQ(t.cells.size(), want.size());
    for (size_t r = 0; r < want.size(); ++r) {
        ASSERT_EQ(t.cells[r].size(), want[r].size()) << r;
        for (size_t c = 0; c < want[r].size(); ++c)
            EXPECT_EQ(t.cells[r][c].value_or(""), want[r][c]) << r << "," << c;
    }
    // A receipt whose every rate lost its sign, most as a digit: its item lines tell the column.
    reader::table signless = unspanned({{"TARİH: 11.11.2026", "SAAT:", "18:44"},
                                        {"FİŞ NO:", "0069", ""},
                                        {"ZEYTIN 500 G", "58", "*182,53"},
                                        {"BİSKÜVİ", "48", "*104,46"},
                                        {"PEYNIR BEYAZ", "1", "*81,63"},
                                        {"TOPLAM", "", "*368,62"}});
    ocr::tidy_receipt_columns(signless);
    EXPECT_EQ(signless.cells[2][1].value_or(""), "%8");
    EXPECT_EQ(signless.cells[4][1].value_or(""), "%1");
    EXPECT_EQ(signless.cells[1][1].value_or(""), "0069");
    // A table of no receipt (no starred amounts) keeps its columns as found.
    reader::table list = unspanned({{"Kalem", "Not", "Fiyat"},
                                    {"Vida", "", "12,50"},
                                    {"Somun", "yeni", "3,20"},
                                    {"Pul", "", "1,10"},
                                    {"Civata", "", "8,75"}});
    ocr::tidy_receipt_columns(list);
    EXPECT_EQ(list.cells.front().size(), 3u);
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

namespace {

// A grey page with a word of five glyphs, 20 pixels tall and 8 wide, set 14 apart from x 10,
// their tops rising `slope` pixels a glyph; glyph `over` (an "I") with a dot `dot` grey
// over it (255: none), and that glyph a stroke 3 wide where `stroke`. A mark `mark_top` to
// `mark_bottom` pixels over the glyphs' tops (negative: under their feet) instead of the dot.
ocr::gray_image capitals(int dot, int slope, int over = 2, bool stroke = false, int mark_top = 8,
                         int mark_bottom = 4) {
    ocr::gray_image g{100, 60, std::vector<unsigned char>(100 * 60, 245)};
    const auto fill = [&](int x0, int y0, int x1, int y1, unsigned char v) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) g.px[static_cast<size_t>(y) * 100 + x] = v;
    };
    for (int i = 0; i < 5; ++i)
        fill(10 + 14 * i, 30 - slope * i, (i == over && stroke ? 13 : 18) + 14 * i, 50 - slope * i,
             40);
    const int dot_x = 10 + 14 * over + (stroke ? 0 : 2);
    const int y0 = mark_top > 0 ? 30 - mark_top : 50 - mark_top,
              y1 = mark_bottom > 0 ? 30 - mark_bottom : 50 - mark_bottom;
    if (dot < 255)
        fill(dot_x, y0 - over * slope, dot_x + 4, y1 - over * slope,
             static_cast<unsigned char>(dot));
    return g;
}

// The word's box on the page `capitals` draws.
ocr::ocr_word capitals_word() {
    ocr::ocr_word w;
    w.left = 8, w.top = 18, w.width = 76, w.height = 34;
    return w;
}

}  // namespace

// Tesseract's Turkish model puts a dot on a capital I the page prints without one: taken off
// where the grey page shows none over any glyph, kept where one stands (however faint, whatever
// the line's slope), and a word with another mark over its letters is left as read.
TEST(ReceiptCells, ADotReadOnACapitalIIsTakenOffWhereThePagePrintsNone) {
    const ocr::ocr_word w = capitals_word();
    struct case_ {
        int dot, slope;
        const char* read;
        const char* right;
    };
    const case_ cases[] = {
        {255, 0, "NAKİT", "NAKIT"}, {60, 0, "NAKİT", "NAKİT"},  {170, 0, "NAKİT", "NAKİT"},
        {255, 2, "NAKİT", "NAKIT"}, {170, 2, "NAKİT", "NAKİT"}, {255, 0, "KÜTİK", "KÜTİK"},
        {255, 0, "Nakİt", "Nakİt"}, {255, 0, "MAKAS", "MAKAS"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ocr::dotless_capital_i(capitals(c.dot, c.slope), w, c.read), c.right)
            << c.read << " dot " << c.dot << " slope " << c.slope;
}

// The dot Tesseract left off a capital "İ" in a word in capitals goes back where the grey page
// plainly shows one over that glyph, each letter a glyph of its own; a faint one, none, or a
// word whose letters the glyphs do not match one for one leave the word as read.
TEST(ReceiptCells, ADotLeftOffACapitalIIsPutBackWhereThePageShowsOne) {
    const ocr::ocr_word w = capitals_word();
    const std::tuple<int, const char*, const char*> cases[] = {
        {40, "TICAR", "TİCAR"},   {255, "TICAR", "TICAR"}, {170, "TICAR", "TICAR"},
        {40, "TICARI", "TICARI"}, {40, "TİCAR", "TİCAR"},
    };
    for (const auto& [dot, read, right] : cases)
        EXPECT_EQ(ocr::capital_dots_put_back(capitals(dot, 0, 1, true), w, read), right)
            << read << " dot " << dot;
}

// The same for the marks over a wide capital (an "O" read for an "Ö") and the cedilla under one
// ("KURSU" for "KURŞU"): put back where the page plainly shows them; not where the mark is
// faint, where it runs on up from the line above or down to the line below, nor on a photo.
TEST(ReceiptCells, AMarkLeftOffAWideCapitalIsPutBackWhereThePageShowsOne) {
    const ocr::ocr_word w = capitals_word();
    struct case_ {
        int dot, over, mark_top, mark_bottom;
        const char *read, *right;
    };
    const case_ cases[] = {
        {40, 1, 8, 4, "TOPUZ", "TÖPUZ"},   {40, 3, 8, 4, "TOPUZ", "TOPÜZ"},
        {40, 0, 8, 4, "SOBA", "SOBA"},     {170, 1, 8, 4, "TOPUZ", "TOPUZ"},
        {40, 1, 14, 4, "TOPUZ", "TOPUZ"},  {40, 3, -1, -4, "KURSU", "KURŞU"},
        {40, 1, -1, -4, "ACILI", "AÇILI"}, {40, 3, -1, -10, "KURSU", "KURSU"},
        {40, 1, -1, -4, "KARAR", "KARAR"},
    };
    for (const auto& c : cases) {
        const auto page = capitals(c.dot, 0, c.over, false, c.mark_top, c.mark_bottom);
        EXPECT_EQ(ocr::capital_dots_put_back(page, w, c.read), c.right)
            << c.read << " over " << c.over << " mark " << c.mark_top << " " << c.mark_bottom;
    }
    EXPECT_EQ(ocr::capital_dots_put_back(capitals(40, 0, 1), w, "TOPUZ", false), "TOPUZ");
}

namespace {

// A grey page with a word of a capital 20 pixels tall and four small letters 14 tall after it;
// over the capital a dot (`dot`), nothing, or a stroke coming down from a line above it
// (`from_above`).
ocr::gray_image capital_and_small(bool dot, bool from_above, bool blurred_gap = false) {
    ocr::gray_image g{120, 70, std::vector<unsigned char>(120 * 70, 245)};
    const auto fill = [&](int x0, int y0, int x1, int y1, unsigned char v = 40) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) g.px[static_cast<size_t>(y) * 120 + x] = v;
    };
    fill(10, 30, 18, 50);
    for (int i = 0; i < 4; ++i) fill(24 + 12 * i, 36, 32 + 12 * i, 50);
    if (dot) fill(12, 23, 16, 27);
    if (from_above) fill(12, 5, 16, 27);
    if (blurred_gap) fill(12, 27, 16, 30, 190);  // a JPEG's grey between the dot and the letter
    return g;
}

}  // namespace

// A mark a small scan blurs away is put back where the grey page shows one over the word's first
// letter, the word's box cut two rows into the capital; a word without one, a stroke of the line
// above reaching down to it, and a word in capitals stay as read.
TEST(ReceiptCells, AMarkLostOverAWordsCapitalIsPutBackWhereThePageShowsIt) {
    ocr::ocr_word w;
    w.left = 8, w.top = 32, w.width = 66, w.height = 20;
    struct case_ {
        bool dot, from_above;
        const char* read;
        const char* right;
    };
    const case_ cases[] = {
        {true, false, "Iskonto", "İskonto"},  {true, false, "lade", "İade"},
        {true, false, "Odeme", "Ödeme"},      {true, false, "Urun", "Ürun"},
        {false, false, "Iskonto", "Iskonto"}, {false, false, "liman", "liman"},
        {false, true, "Oranı", "Oranı"},      {true, false, "ISKONTO", "ISKONTO"},
        {true, false, "Kalan", "Kalan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ocr::lost_mark_put_back(capital_and_small(c.dot, c.from_above), w, c.read),
                  c.right)
            << c.read << (c.dot ? " dot" : "") << (c.from_above ? " from above" : "");
    EXPECT_EQ(ocr::lost_mark_put_back(capital_and_small(true, false, true), w, "Iskonto"),
              "İskonto");
}

// A scanned e-invoice's VAT rates with their "%" read as a digit or dropped are put right under
// a header naming the rate, where the column prints its rates with the sign; a column without
// the sign (a price list's "KDV %" over "10" and "20") and other columns stay as read.
TEST(OcrRateColumns, AVatRateWhoseSignWasMisreadIsPutRight) {
    reader::table t = unspanned({{"Mal Hizmet", "KDV Oranı", "İskonto Oranı", "Tutar"},
                                 {"PROFİL", "920,00", "900,25", "148,60 TL"},
                                 {"KÖPRÜ", "620,00", "%0,25", "655,10 TL"},
                                 {"GÜRBÜZ", "%20,00", "", "1.302,75 TL"},
                                 {"VİDA", "10,00", "“0,25", "12,00 TL"},
                                 {"PUL", "% 8", "", "3,00 TL"}});
    ocr::put_back_vat_rates(t);
    const char* const want[] = {"%20,00", "%20,00", "%20,00", "%10,00", "% 8"};
    for (size_t r = 1; r < t.cells.size(); ++r)
        EXPECT_EQ(t.cells[r][1].value_or(""), want[r - 1]) << r;
    EXPECT_EQ(t.cells[1][2].value_or(""), "900,25");  // no VAT rate: any share may be given
    EXPECT_EQ(t.cells[4][2].value_or(""), "%0,25");   // but a sign read as a mark is one
    EXPECT_EQ(t.cells[1][3].value_or(""), "148,60 TL");
    // One "%" read by chance in a column printed without it spreads to none of the others.
    reader::table list = unspanned(
        {{"Ürün", "KDV %"}, {"Vida", "10"}, {"Pul", "20"}, {"Somun", "%20"}, {"Civata", "20"}});
    ocr::put_back_vat_rates(list);
    EXPECT_EQ(list.cells[1][1].value_or(""), "10");
    EXPECT_EQ(list.cells[2][1].value_or(""), "20");
    // No sign read right in the whole column, but signs misread are signs printed.
    reader::table misread = unspanned({{"Mal Hizmet", "KDV Oranı"},
                                       {"ÇİZME", "610,00"},
                                       {"YELEK", "“010,00"},
                                       {"ÇİZME", "10,00"}});
    ocr::put_back_vat_rates(misread);
    for (size_t r = 1; r < misread.cells.size(); ++r)
        EXPECT_EQ(misread.cells[r][1].value_or(""), "%10,00") << r;
}

// A totals label's bracketed rate with its sign read as digits is put back; a bracket that holds
// a rate as read, and text that names no VAT, stay as they are.
TEST(OcrRateColumns, AVatLabelsBracketedRateGetsItsSignBack) {
    const std::pair<const char*, const char*> cases[] = {
        {"KDV (9610)", "KDV (%10)"},
        {"Hesaplanan KDV(9020)", "Hesaplanan KDV(%20)"},
        {"Hesaplanan KDV (910,00)", "Hesaplanan KDV (%10,00)"},
        {"KDV (“08)", "KDV (%8)"},
        {"Hesaplanan KDV (96 20,00 )", "Hesaplanan KDV (% 20,00 )"},
        {"KDV (1 20)", "KDV (% 20)"},
        {"KDV (%20)", "KDV (%20)"},
        {"KDV (18)", "KDV (18)"},
        {"KDV (20)", "KDV (20)"},
        {"Toplam (9610)", "Toplam (9610)"},
    };
    for (const auto& [read, right] : cases)
        EXPECT_EQ(ocr::label_rate_put_back(read), right) << read;
}

// Letters read for digits where the text's shape says digits: an IBAN's "O"s and "I"s, a
// quantity's "It" for litres; a speck read as a quote mark after an amount's currency. Text of
// other shapes, and IBANs of the wrong length, stay.
TEST(OcrLetterDigits, AnIbansLettersAndALitresUnitArePutRight) {
    const std::pair<const char*, const char*> cases[] = {
        {"TRO2 0013 4000 0038 5906 4000 01", "TR02 0013 4000 0038 5906 4000 01"},
        {"TR07 000I 2009 7270 0O10 2604 01", "TR07 0001 2009 7270 0010 2604 01"},
        {"TRSO 0004 6001 9188 8000 0366 3B", "TR50 0004 6001 9188 8000 0366 38"},
        {"TR070001200972700010260401", "TR070001200972700010260401"},
        {"TRO2 0013 4000", "TRO2 0013 4000"},
        {"17.500 It", "17.500 lt"},
        {"It 17", "It 17"},
        {"TROLLEY IOO", "TROLLEY IOO"},
        {"770.000,00 TL’", "770.000,00 TL"},
        {"12,50 ₺'", "12,50 ₺"},
        {"Toplam 5,00 TL'dir", "Toplam 5,00 TL'dir"},
        {"’Kira’", "’Kira’"},
    };
    for (const auto& [read, right] : cases) EXPECT_EQ(ocr::letter_digits_put_back(read), right);
}

// A bank list whose IBANs a scan parted after their second group into a column of their ends
// gets its IBAN column back; a column holding anything else beside them, or a lone IBAN so
// parted, stays as read.
TEST(OcrIbanColumns, AnIbanPartedIntoTwoColumnsIsOneCell) {
    using cells_t = reader::table_cells;
    auto table_of = [](cells_t cells) {
        reader::table t;
        t.kind = "aligned";
        t.cells = std::move(cells);
        for (const auto& row : t.cells)
            t.cell_boxes.push_back(
                std::vector<std::optional<reader::rect>>(row.size(), reader::rect{0, 0, 10, 10}));
        return t;
    };
    reader::table parted = table_of({{"BANKA ADI", "IBAN NO", ""},
                                     {"DENİZ BANK", "TR41 0006", "2000 1230 0006 2987 15"},
                                     {"EGE KATILIM", "TR08 0010 3000", "0000 0420 5516 02"},
                                     {"KASA", "", ""}});
    ocr::parted_ibans_joined(parted);
    EXPECT_EQ(parted.cells, (cells_t{{"BANKA ADI", "IBAN NO"},
                                     {"DENİZ BANK", "TR41 0006 2000 1230 0006 2987 15"},
                                     {"EGE KATILIM", "TR08 0010 3000 0000 0420 5516 02"},
                                     {"KASA", ""}}));
    ASSERT_EQ(parted.cell_boxes[1].size(), 2u);
    const cells_t kept[] = {
        {{"Banka", "IBAN", "Hesap Adı"},
         {"DENİZ BANK", "TR41 0006", "2000 1230 0006 2987 15"},
         {"EGE KATILIM", "TR08 0010 3000", "0000 0420 5516 02"}},
        {{"Banka", "IBAN", ""},
         {"DENİZ BANK", "TR41 0006", "2000 1230 0006 2987 15"},
         {"EGE KATILIM", "TR08 0010 3000 0000 0420 5516 02", ""}},
        {{"Tarih", "Açıklama", "Tutar"}, {"TR12 3456", "2000", "1000"}, {"TR12 3456", "7", "7"}},
    };
    for (const auto& cells : kept) {
        reader::table t = table_of(cells);
        ocr::parted_ibans_joined(t);
        EXPECT_EQ(t.cells, cells);
    }
}
