// Words, lines, plain text and layout text from hand-made characters.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "reader/pdf.hpp"

namespace {

using engine::glyph;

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

std::string plain(const std::vector<glyph>& g) { return engine::plain_text(engine::glyphs_to_lines(g)); }
std::string layout(const std::vector<glyph>& g) { return engine::layout_text(engine::glyphs_to_lines(g)); }

TEST(PdfText, WordsBreakAtGapsWiderThanThreePoints) {
    struct row {
        double gap;
        std::string text;
    };
    for (const row& r : {row{0, "abcd"}, row{3.0, "abcd"}, row{3.01, "ab cd"}, row{-2, "abcd"}}) {
        auto g = run("ab", 0, 0) + run("cd", 12 + r.gap, 0);
        EXPECT_EQ(plain(g), r.text) << "gap " << r.gap;
    }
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
    auto lines = engine::glyphs_to_lines(g);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].words.size(), 2u);
    EXPECT_EQ(lines[0].words[1].text, "right");
    EXPECT_EQ(lines[0].words[1].box, (engine::rect{300, 50, 300 + 4 * 6 + 6, 60}));
    EXPECT_EQ(lines[0].box, (engine::rect{0, 50, 330, 61}));
}

TEST(PdfText, SpaceCharactersSeparateWordsAndAreNeverText) {
    EXPECT_EQ(plain(run("ab cd", 0, 0)), "ab cd");
    EXPECT_EQ(plain(run("  ab   ", 0, 0)), "ab");
    auto nbsp = run("ab", 0, 0) + std::vector<glyph>{{0xA0, {12, 0, 14, 10}, 10}} + run("cd", 14, 0);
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

TEST(PdfText, LayoutPutsWordsAtTheirColumns) {
    // x0 / 7.25 rounded: 0 -> 0, 72.5 -> 10, 145 -> 20.
    EXPECT_EQ(layout(run("Ad", 0, 0) + run("Fiyat", 72.5, 0) + run("KDV", 145, 0)),
              std::string("Ad") + std::string(8, ' ') + "Fiyat" + std::string(5, ' ') + "KDV");
    // Words of one phrase, whose columns would collide, keep one space between them.
    EXPECT_EQ(layout(run("Kuru", 0, 0) + run("fasulye", 28, 0)), "Kuru fasulye");
    // Lines by line feeds; the first word of a line keeps its column too.
    EXPECT_EQ(layout(run("a", 0, 0) + run("b", 14.5, 20)), "a\n  b");
}

TEST(PdfText, LayoutCountsColumnsInCharactersNotBytes) {
    std::vector<glyph> g;
    double x = 0;
    for (char32_t c : std::u32string(U"şğ")) {
        g.push_back({c, {x, 0, x + 5, 10}, 10});
        x += 5;
    }
    g = g + run("x", 36.25, 0);  // column 5
    EXPECT_EQ(layout(g), "şğ   x");
}

TEST(PdfText, AbsurdCoordinatesGiveSaneText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto g = run("ok", 0, 0) + std::vector<glyph>{{'n', {nan, 0, 1, 10}, 10}, {'i', {0, inf, 1, 10}, 10}};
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
            g.push_back({U'a' + static_cast<char32_t>(i % 26),
                         {i * 6.0 + (i % 10 == 9 ? 5 : 0), line * 12.0, i * 6.0 + 6, line * 12.0 + 10}, 10});
    auto lines = engine::glyphs_to_lines(g);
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
