// Words, lines, plain text and layout text from hand-made characters.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "reader/pdf.hpp"

namespace {

using reader::glyph;

// Characters of `s` (ASCII) set side by side from (x, top), `advance` points apart, each
// `width` wide and 10 pt high.
std::vector<glyph> run(const std::string& s, double x, double top, double advance = 6,
                       double width = 6) {
    std::vector<glyph> out;
    for (char c : s) {
        out.push_back({static_cast<char32_t>(c), {x, top, x + width, top + 10}, 10});
        x += advance;
    }
    return out;
}

std::vector<glyph> operator+(std::vector<glyph> a, const std::vector<glyph>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string plain(const std::vector<glyph>& g) {
    return reader::plain_text(reader::glyphs_to_lines(g));
}
std::string layout(const std::vector<glyph>& g) {
    return reader::layout_text(reader::glyphs_to_lines(g));
}

TEST(PdfText, WordsBreakAtGapsMeasuredAgainstTheFont) {
    // A gap breaks a word when it is wider than half a space of the font; a font that tells no
    // space width (0 here) is taken to have a quarter of its size.
    struct row {
        double size, space, gap;
        std::string text;
    };
    const row rows[] = {
        {10, 0, 0, "abcd"},       {10, 0, 1.2, "abcd"},   {10, 0, 1.3, "ab cd"},
        {10, 0, -2, "abcd"},      {10, 3.2, 1.5, "abcd"}, {10, 3.2, 1.7, "ab cd"},
        {7, 1.95, 1.95, "ab cd"},  // 7 pt: a space's width without a space character
        {20, 5.6, 2.5, "abcd"},    // 20 pt: a 2.5 pt kerning gap is no space
    };
    for (const row& r : rows) {
        auto g = run("ab", 0, 0) + run("cd", 12 + r.gap, 0);
        for (auto& c : g) {
            c.size = r.size;
            c.space = r.space;
        }
        EXPECT_EQ(plain(g), r.text) << r.size << " pt, gap " << r.gap;
    }
}

TEST(PdfText, SmallFontsWithoutSpaceCharactersStillSplit) {
    // 7 pt capitals placed word by word, a space's width apart: the old fixed 3 pt joined them.
    std::vector<glyph> g;
    double x = 0;
    for (char c : std::string("HIGHLAND,_IN")) {
        if (c == '_') {
            x += 1.95;
            continue;
        }
        g.push_back({static_cast<char32_t>(c), {x, 0, x + 4.6, 8}, 7, 1.95});
        x += 4.6;
    }
    EXPECT_EQ(plain(g), "HIGHLAND, IN");
}

TEST(PdfText, LetterSpacedTitlesStayWhole) {
    // 16 pt capitals with 3 pt between letters; words a space (4 pt) and the spacing apart.
    std::vector<glyph> g;
    double x = 0;
    for (char c : std::string("SAHIN TOPTAN GIDA")) {
        if (c == ' ') {
            g.push_back({U' ', {x, 0, x + 4, 16}, 16, 4});
            x += 4 + 3;
            continue;
        }
        g.push_back({static_cast<char32_t>(c), {x, 0, x + 10, 16}, 16, 4});
        x += 10 + 3;
    }
    EXPECT_EQ(plain(g), "SAHIN TOPTAN GIDA");
    EXPECT_EQ(layout(g), "SAHIN TOPTAN GIDA");
    // Without space characters the wider gaps between words still tell them apart.
    std::erase_if(g, [](const glyph& c) { return c.c == U' '; });
    EXPECT_EQ(plain(g), "SAHIN TOPTAN GIDA");
    EXPECT_EQ(layout(g), "SAHIN TOPTAN GIDA");
}

TEST(PdfText, LinesJoinTopsWithinThreePoints) {
    EXPECT_EQ(plain(run("ab", 0, 100) + run("cd", 40, 103)), "ab cd");
    EXPECT_EQ(plain(run("ab", 0, 100) + run("cd", 40, 103.5)), "ab\ncd");
    // A line does not creep down the page through a chain of slightly lower words.
    EXPECT_EQ(plain(run("a", 0, 100) + run("b", 20, 102) + run("c", 40, 104) + run("d", 60, 106)),
              "a b\nc d");
}

TEST(PdfText, LinesTopToBottomWordsLeftToRightWhateverTheContentOrder) {
    auto g = run("right", 300, 50) + run("low", 0, 90) + run("left", 0, 51);
    EXPECT_EQ(plain(g), "left right\nlow");
    auto lines = reader::glyphs_to_lines(g);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].words.size(), 2u);
    EXPECT_EQ(lines[0].words[1].text, "right");
    EXPECT_EQ(lines[0].words[1].box, (reader::rect{300, 50, 300 + 4 * 6 + 6, 60}));
    EXPECT_EQ(lines[0].box, (reader::rect{0, 50, 330, 61}));
}

TEST(PdfText, SpaceCharactersSeparateWordsAndAreNeverText) {
    EXPECT_EQ(plain(run("ab cd", 0, 0)), "ab cd");
    EXPECT_EQ(plain(run("  ab   ", 0, 0)), "ab");
    auto nbsp =
        run("ab", 0, 0) + std::vector<glyph>{{0xA0, {12, 0, 14, 10}, 10}} + run("cd", 14, 0);
    EXPECT_EQ(plain(nbsp), "ab cd");
}

TEST(PdfText, TurkishLettersAndLigatureLettersComeOutAsUtf8) {
    std::vector<glyph> g;
    double x = 0;
    for (char32_t c : std::u32string(U"İğşçöüıĞŞÇÖÜ fi")) {
        g.push_back({c, {x, 0, x + 5, 10}, 10});
        x += 5;
    }
    EXPECT_EQ(plain(g), "İğşçöüıĞŞÇÖÜ fi");
}

reader::word measured(const std::string& text, double x0, double x1, double size, double space,
                      double spacing = 0) {
    return {text, {x0, 0, x1, size}, size, space, spacing};
}

TEST(PdfText, WordsStandApartBeyondOneAndAHalfSpacesAndAlmostHalfTheirSize) {
    struct row {
        double gap, size, space, spacing;
        bool apart;
    };
    const row rows[] = {
        {2.8, 10, 2.8, 0, false},  // one space of a text face
        {5.6, 10, 2.8, 0, true},   // two spaces
        {4.4, 10, 2.8, 0, false},  // a wide justified space: under 0.45 of the size
        {4.6, 10, 2.8, 0, true},
        {4.8, 8, 4.8, 0, false},  // one space of a monospaced face (0.6 of the size)
        {9.6, 8, 4.8, 0, true},   // two of them
        {15, 8, 2.2, 0, true},    // a column gap in a small font
        {10, 16, 4, 3, false},    // a letter-spaced title: a space and the spacing twice
    };
    for (const row& r : rows) {
        auto a = measured("abc", 0, 20, r.size, r.space, r.spacing);
        auto b = measured("def", 20 + r.gap, 40 + r.gap, r.size, r.space, r.spacing);
        EXPECT_EQ(reader::stand_apart(a, b), r.apart) << "gap " << r.gap;
    }
}

// Words of `s` (ASCII; a space between words) at 10 pt with 5 pt letters and space width 2.5,
// from (x, top); "|" marks a column gap of 20 pt.
std::vector<glyph> words(const std::string& s, double x, double top) {
    std::vector<glyph> out;
    for (char c : s) {
        if (c == '|') {
            x += 20;
            continue;
        }
        if (c != ' ') out.push_back({static_cast<char32_t>(c), {x, top, x + 5, top + 10}, 10, 2.5});
        x += c == ' ' ? 2.5 : 5;
    }
    return out;
}

TEST(PdfText, LayoutSeparatesPhrasesByTwoSpacesAndWordsByOne) {
    // 20 pt between phrases of 5 pt letters: four characters' room.
    EXPECT_EQ(layout(words("Kuru fasulye|12,50|kg", 0, 0)), "Kuru fasulye    12,50    kg");
    // However close the columns stand to the phrase before them, two spaces at least.
    EXPECT_EQ(layout(words("a b c d e f g h i j|x", 0, 0)), "a b c d e f g h i j  x");
    EXPECT_EQ(layout(words("Kalem", 0, 0) + words("x", 32, 0)), "Kalem  x");
}

TEST(PdfText, LayoutKeepsAColumnAtOneCharacterPositionOnTheLinesOfABlock) {
    // The amounts start at x = 200 on three lines; the long description of the second line
    // pushes the column to the right on all three.
    auto g = words("01.12.2026", 0, 0) + words("SGK", 60, 0) + words("-732,58", 200, 0) +
             words("02.12.2026", 0, 12) + words("PERSONEL MAAS ODEMESI ARALIK", 60, 12) +
             words("-45.000,00", 200, 12) + words("03.12.2026", 0, 24) + words("POS", 60, 24) +
             words("1.250,00", 200, 24);
    std::string text = layout(g);
    std::vector<std::string> lines;
    for (size_t start = 0; start <= text.size();) {
        size_t nl = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    ASSERT_EQ(lines.size(), 3u);
    const size_t amount = lines[1].find("-45.000,00");
    EXPECT_EQ(lines[0].find("-732,58"), amount);
    EXPECT_EQ(lines[2].find("1.250,00"), amount);
    EXPECT_EQ(lines[0].find("SGK"), lines[1].find("PERSONEL"));
    EXPECT_EQ(lines[1].substr(amount - 2, 2), "  ");
    // A gap of more than two line heights starts a new block, which aligns on its own.
    auto far = g + words("Toplam", 0, 100) + words("x", 200, 100);
    EXPECT_NE(layout(far).find("Toplam"), std::string::npos);
}

TEST(PdfText, LayoutCountsColumnsInCharactersNotBytes) {
    // Two lines whose second phrases start at one x: the Turkish letters take two bytes each,
    // but the column is counted in characters.
    std::vector<glyph> g;
    double x = 0;
    for (char32_t c : std::u32string(U"şğüö")) {
        g.push_back({c, {x, 0, x + 5, 10}, 10, 2.5});
        x += 5;
    }
    g = g + words("x", 60, 0) + words("abcd", 0, 12) + words("y", 60, 12);
    EXPECT_EQ(layout(g), "şğüö" + std::string(8, ' ') + "x\nabcd" + std::string(8, ' ') + "y");
}

TEST(PdfText, AbsurdCoordinatesGiveSaneText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto g = run("ok", 0, 0) +
             std::vector<glyph>{{'n', {nan, 0, 1, 10}, 10}, {'i', {0, inf, 1, 10}, 10}};
    EXPECT_EQ(plain(g), "ok");
    std::string far = layout(run("a", 0, 0) + run("b", 1e300, 0) + run("c", -1e300, 30));
    EXPECT_LE(far.size(), 20'000u);
    EXPECT_EQ(far.substr(0, 2), "a ");
    EXPECT_EQ(far.substr(far.size() - 2), "\nc");
}

TEST(PdfText, AMillionCharactersAreGrouped) {
    std::vector<glyph> g;
    g.reserve(1'000'000);
    for (int line = 0; line < 1000; ++line)
        for (int i = 0; i < 1000; ++i)
            g.push_back(
                {U'a' + static_cast<char32_t>(i % 26),
                 {i * 6.0 + (i % 10 == 9 ? 5 : 0), line * 12.0, i * 6.0 + 6, line * 12.0 + 10},
                 10});
    auto lines = reader::glyphs_to_lines(g);
    EXPECT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines[0].words.size(), 101u);
}

}  // namespace

namespace {

TEST(PdfText, LettersPrintedTwiceForBoldCountOnce) {
    // Each letter again 0.4 pt to the right: a faked bold face.
    auto bold = run("Toplam", 0, 0) + run("Toplam", 0.4, 0.2);
    EXPECT_EQ(plain(bold), "Toplam");
    // Real double letters stand a whole letter apart.
    EXPECT_EQ(plain(run("Ahmet Bey: 1100", 0, 0)), "Ahmet Bey: 1100");
}

}  // namespace
