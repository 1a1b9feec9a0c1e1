// Recognised words held against the page's ink: boxes cut to their own ink, words read on blank
// paper dropped, rows placed on their baselines, lines of typed dashes given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ocr_stages.hpp"

using ocr::ocr_word;

namespace {

ocr::ink_map blank_page(int width, int height) {
    return {width, height, std::vector<bool>(static_cast<size_t>(width * height), false)};
}

void paint(ocr::ink_map& ink, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ink.dark[static_cast<size_t>(y * ink.width + x)] = true;
}

ocr_word word(std::string text, int left, int top, int width, int height) {
    ocr_word w;
    w.text = std::move(text);
    w.left = left, w.top = top, w.width = width, w.height = height, w.conf = 95;
    return w;
}

}  // namespace

TEST(OcrWordInk, BoxesKeepTheirOwnInkAndSpecksRuleRemnantsAndWordsOnBlankPaperGo) {
    ocr::ink_map ink = blank_page(400, 200);
    // A word on the baseline at y 80: four strokes under a bar, one descender down to 88.
    for (int x : {20, 40, 60, 80}) paint(ink, x, 50, x + 3, 80);
    paint(ink, 20, 50, 83, 53);
    paint(ink, 60, 80, 63, 88);
    // The line under it, its capitals' tops from y 100.
    for (int x : {20, 40, 60, 80}) paint(ink, x, 100, x + 12, 130);
    paint(ink, 303, 89, 306, 91);  // a grain of noise between the lines
    paint(ink, 120, 64, 132, 67);  // a dash between words, within their height
    // A capital with its accent over it, on that line.
    paint(ink, 152, 92, 156, 96);
    paint(ink, 162, 92, 166, 96);
    paint(ink, 150, 100, 170, 130);
    // What is left of an erased rule under the lines.
    ocr::rule_lines rules;
    rules.horizontal.push_back({150, 0, 190, 1});
    rules.horizontal.push_back({150, 245, 400, 1});
    paint(ink, 200, 150, 232, 151);  // where it faded, between the runs found of it
    paint(ink, 300, 150, 318, 152);
    paint(ink, 360, 149, 390, 152);  // a thin stroke beyond its found end
    paint(ink, 250, 180, 290, 182);  // a rule too faint to be found but for a stroke
    std::vector<ocr_word> words = {
        word("Kodu", 12, 45, 90, 62),    // its box reaches into the next line's tops
        word("SATIŞ", 15, 100, 85, 30),  // that line
        word("Ü", 148, 88, 25, 45),
        word("o", 200, 50, 20, 30),  // read where the paper is
                                     // blank
        word("(", 140, 40, 1, 30),   // a box a pixel wide beside nothing
        word("_", 300, 85, 10, 10),  // a mark's box round the grain
        word("-", 118, 60, 16, 12),
        word("©", 198, 147, 36, 6),  // the rule's remnants
        word("7", 300, 149, 18, 4),
        word("(o", 248, 176, 44, 8),
        word("_", 358, 148, 34, 6),
    };
    ocr::fit_words_to_ink(words, ink, ink, rules);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0].text, "Kodu");
    EXPECT_EQ(words[0].top, 50);
    EXPECT_EQ(words[0].top + words[0].height, 88);  // its descender stays
    EXPECT_EQ(words[0].left, 20);
    EXPECT_EQ(words[0].left + words[0].width, 83);
    EXPECT_EQ(words[0].base, 80);  // where its letters stand, not its descender's foot
    EXPECT_EQ(words[0].cap, 30);
    EXPECT_EQ(words[1].base, 130);
    EXPECT_EQ(words[2].top, 92);  // the accent is its own ink
    EXPECT_EQ(words[2].base, 130);
    EXPECT_EQ(words[2].cap, 30);  // but no part of its letters' height
    EXPECT_EQ(words[3].text, "-");
}

TEST(OcrWordInk, RowsEvenlySetStayEvenWhateverTheirAccentsAndDescenders) {
    // Three lines 50 px apart by their baselines: capitals with accents over the first (ink from
    // 60), descenders under the second (to 158), plain digits on the third.
    std::vector<ocr_word> words = {
        word("Ürün", 0, 60, 80, 40),    word("İskonto", 100, 62, 120, 38),
        word("Kodu", 0, 122, 80, 30),   word("Fiyatı", 100, 122, 100, 36),
        word("(TL)", 220, 122, 60, 36), word("100234", 0, 170, 120, 30),
        word("12,50", 150, 170, 90, 30)};
    for (auto& w : words) {
        w.base = w.top < 110 ? 100 : w.top < 160 ? 150 : 200;
        w.cap = 30;  // capitals and digits of one size under the accents
    }
    const auto page = ocr::words_to_page(words, {}, 400, 300, 72);
    std::vector<double> tops;
    for (const auto& g : page.glyphs)
        if (tops.empty() || g.box.y0 > tops.back() + 1) tops.push_back(g.box.y0);
    ASSERT_EQ(tops.size(), 3u);
    EXPECT_NEAR(tops[1] - tops[0], 50, 0.01);
    EXPECT_NEAR(tops[2] - tops[1], 50, 0.01);
}

TEST(OcrWordInk, ALineOfTypedDashesComesBackAsOneWord) {
    ocr::ink_map ink = blank_page(1000, 200);
    std::vector<ocr_word> words;
    // A header line, the dashes under it, then a line of codes whose digits' feet make runs
    // as short as dashes on every pixel row of their bottom.
    paint(ink, 20, 40, 300, 70);
    words.push_back(word("STOK KODU", 20, 40, 280, 30));
    for (int k = 0; k < 30; ++k) paint(ink, 20 + 23 * k, 88, 35 + 23 * k, 91);
    for (int k = 0; k < 30; ++k) paint(ink, 20 + 23 * k, 110, 35 + 23 * k, 140);
    words.push_back(word("100234805", 20, 110, 680, 30));
    // Three dashes alone ("- - -" in a cell) make no rule.
    for (int k = 0; k < 3; ++k) paint(ink, 800 + 23 * k, 170, 815 + 23 * k, 173);
    const auto dashes = ocr::dashed_rules(ink, ink, words);
    ASSERT_EQ(dashes.size(), 1u);
    EXPECT_EQ(dashes[0].text, std::string(30, '-'));
    EXPECT_EQ(dashes[0].left, 20);
    EXPECT_EQ(dashes[0].left + dashes[0].width, 20 + 23 * 29 + 15);
    EXPECT_EQ(dashes[0].height, 30);  // a usual word's height, centred on the dashes
    EXPECT_NEAR(dashes[0].top + dashes[0].height / 2.0, 89.5, 1);
}

TEST(OcrWordInk, AMarkWhoseBoxMissesItsInkMovesOntoItAndOneInTheWhiteGoes) {
    ocr::ink_map ink = blank_page(900, 100);
    paint(ink, 20, 30, 200, 60);   // "ÇEKME"
    paint(ink, 214, 44, 226, 48);  // its dash, right of where Tesseract boxed it
    paint(ink, 240, 30, 400, 60);  // "ŞİŞLİ"
    paint(ink, 700, 30, 880, 60);  // an amount, a column's white away
    std::vector<ocr_word> words = {word("ÇEKME", 20, 30, 180, 30), word("-", 200, 20, 14, 50),
                                   word("ŞİŞLİ", 240, 30, 160, 30), word("o", 520, 25, 20, 40),
                                   word("1.250,00", 700, 30, 180, 30)};
    ocr::fit_words_to_ink(words, ink, ink, {});
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[1].text, "-");
    EXPECT_EQ(words[1].left, 214);
    EXPECT_EQ(words[1].width, 12);
    EXPECT_EQ(words[1].top, 44);
    EXPECT_EQ(words[3].text, "1.250,00");
}

TEST(OcrWordInk, WordsOnOneBaselineMakeOneRowWhateverTheirBoxes) {
    // A header whose last word's box an accent and a stray mark make tall: by centres it would
    // start a row of its own above the others, and the two rows would share one place.
    std::vector<ocr_word> words = {word("Ürün", 0, 60, 80, 36), word("Fiyat", 300, 64, 90, 36),
                                   word("İskonto.", 500, 30, 140, 66),
                                   word("100234", 0, 120, 120, 30)};
    for (auto& w : words) w.base = w.top < 110 ? 96 : 150, w.cap = 30;
    const auto page = ocr::words_to_page(words, {}, 700, 200, 72);
    std::vector<double> tops;
    for (const auto& g : page.glyphs) {
        EXPECT_GT(g.box.y1 - g.box.y0, 20);  // two rows in one place would get bands of nothing
        if (std::find(tops.begin(), tops.end(), g.box.y0) == tops.end()) tops.push_back(g.box.y0);
    }
    ASSERT_EQ(tops.size(), 2u);
}

// An invoice's item table and, 11 pixels (3 pt at 300 dpi) under it, a frame across the page
// holding the totals box at its right, their column rules on one line: each rule's run reaches
// through the blur of the rules it ends on, and the two must not be read as one table through
// that gap.
TEST(OcrWordInk, TwoRuledTablesOneOverTheOtherStayTwo) {
    std::vector<ocr_word> words;
    ocr::rule_lines rules;
    const auto cell_word = [&](const char* text, int x, int y) {
        ocr_word w = word(text, x + 20, y + 12, 120, 26);
        w.base = w.top + 26, w.cap = 26;
        words.push_back(w);
    };
    // The item table: three rows, columns at 100, 600, 850 and 1100.
    for (int r = 0; r <= 3; ++r) rules.horizontal.push_back({100 + 50 * r, 98, 1102, 4});
    for (int x : {100, 600, 850, 1100}) rules.vertical.push_back({x, 98, 252, 4});
    for (int r = 0; r < 3; ++r)
        for (int x : {100, 600, 850}) cell_word("Kalem", x, 100 + 50 * r);
    // The frame from 265 to 365 across the page, the totals' two columns at its right.
    for (int y : {265, 365}) rules.horizontal.push_back({y, 98, 1102, 4});
    rules.horizontal.push_back({315, 598, 1102, 4});
    for (int x : {100, 600, 850, 1100}) rules.vertical.push_back({x, 263, 367, 4});
    for (int y : {265, 315})
        for (int x : {600, 850}) cell_word("Toplam", x, y);
    const auto by_at = [](const auto& a, const auto& b) { return a.at < b.at; };
    std::sort(rules.horizontal.begin(), rules.horizontal.end(), by_at);
    std::sort(rules.vertical.begin(), rules.vertical.end(), by_at);
    const auto page = ocr::words_to_page(words, rules, 1240, 600, 300);
    EXPECT_EQ(reader::page_tables(page).size(), 2u);
}

TEST(OcrWordInk, AnAccentReadApartGoesAndABoxCutInsideItsLastLetterTakesItWhole) {
    ocr::ink_map ink = blank_page(900, 200);
    paint(ink, 20, 50, 200, 80);   // "Odeme", its box read 20 px short of its last letter
    paint(ink, 26, 42, 34, 46);    // the two dots of its "Ö", read as a word "." of their own
    paint(ink, 400, 50, 560, 80);  // "Borç", a space away from "Ödeme" in a column of its own
    paint(ink, 300, 62, 312, 66);  // a dash between them, within the line's height
    paint(ink, 600, 30, 760, 60);  // a block beside, its line higher: the dots lie within it
    std::vector<ocr_word> words = {word("Odeme", 20, 50, 160, 30), word(".", 26, 42, 8, 4),
                                   word("-", 300, 62, 12, 4), word("Borç", 400, 50, 160, 30),
                                   word("Enerji", 600, 30, 160, 30)};
    ocr::fit_words_to_ink(words, ink, ink, {});
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0].left + words[0].width, 200);
    EXPECT_EQ(words[1].text, "-");
    EXPECT_EQ(words[2].left, 400);
}

namespace {

// The word `text` as the reader's lines give it from the page's glyphs.
reader::word word_on(const reader::page_content& page, const std::string& text) {
    for (const auto& l : reader::glyphs_to_lines(page.glyphs))
        for (const auto& w : l.words)
            if (w.text == text) return w;
    ADD_FAILURE() << "no word " << text;
    return {};
}

ocr_word measured(std::string text, int left, int top, int width, int base, int cap) {
    ocr_word w = word(std::move(text), left, top, width, base - top);
    w.base = base, w.cap = cap;
    return w;
}

}  // namespace

TEST(OcrWordInk, RowsGetTheirSizeAndBandFromWhatTheirLettersShow) {
    // Left, lines 50 px apart; right, a block whose line stands between two of them; under
    // them a line whose small letters and a "4"'s bar (a baseline found too high) would measure
    // it small; amounts set flush right that the scan leaves a pixel or two apart.
    const std::vector<ocr_word> words = {
        measured("Enerji", 20, 100, 100, 130, 30),    measured("612,40", 300, 100, 100, 130, 30),
        measured("Dönem", 500, 125, 100, 155, 30),    measured("Fatura", 20, 150, 100, 180, 30),
        measured("298,15", 299, 150, 102, 180, 30),   measured("Toplam", 20, 200, 100, 230, 30),
        measured("1.220,82", 270, 200, 132, 230, 30), measured("Vade:", 20, 250, 90, 280, 30),
        measured("45", 120, 250, 40, 274, 24),        measured("gün", 170, 258, 60, 280, 22)};
    const auto page = ocr::words_to_page(words, {}, 700, 320, 300);
    const auto band = [&](const std::string& text) {
        const reader::word w = word_on(page, text);
        return w.box.y1 - w.box.y0;
    };
    const double full = band("Enerji");
    EXPECT_NEAR(full, 30 * 72.0 / 300 / 0.73 * 1.15, 0.1);  // a font's box for its letters
    for (const char* text : {"Dönem", "Fatura", "Vade:", "gün"})
        EXPECT_NEAR(band(text), full, 0.01) << text;
    const double right = word_on(page, "612,40").box.x1;
    EXPECT_NEAR(word_on(page, "298,15").box.x1, right, 1e-9);
    EXPECT_NEAR(word_on(page, "1.220,82").box.x1, right, 1e-9);
}
