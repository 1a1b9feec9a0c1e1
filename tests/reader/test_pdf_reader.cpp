// The reader on PDFs written in the tests: text, tables, images, rendering, errors, threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

#include "fixture_pdf.hpp"
#include "reader/pdf.hpp"
#include "temp_dir.hpp"

namespace {

using reader::table_cells;
using cells = std::vector<std::vector<std::optional<std::string>>>;

// GoogleTest builds a new fixture object for each test, so each one gets its own directory and the
// default name cannot clash between tests. Inside one test a second write under the same name goes
// to the same path, which is why a test that needs several files passes names of its own.
struct reader_test : ::testing::Test {
    testsupport::temp_dir dir;
    std::string write(const std::vector<fixture::page>& pages, const std::string& name = "t.pdf") {
        std::string path = dir / name;
        fixture::write_pdf(path, pages);
        return path;
    }
};

// What the tests compare. The tables come from the whole page content, while the two texts come
// from the same list of lines, so a difference between text and layout lies in the spacing step
// and not in how lines were formed.
struct page_result {
    std::vector<table_cells> tables;
    std::string text, layout;
};

// The index counts from zero, and one outside the document throws pdf_error from pdf_read_page.
// Lines are built once and handed to both text functions. Tests that also need the segments, the
// hidden counts or the page size call pdf_read_page themselves, because this result drops them.
page_result read(const reader::pdf_document& doc, int index) {
    reader::page_content c = reader::pdf_read_page(doc, index);
    auto lines = reader::glyphs_to_lines(c.glyphs);
    return {reader::find_tables(c), reader::plain_text(lines), reader::layout_text(lines)};
}

// Opens the file anew on each call. The temporary document lives until the inner read has
// returned, and the result holds its own strings and tables, so nothing in it depends on the
// closed document.
page_result read(const std::string& path, int index = 0) {
    return read(reader::pdf_open(path), index);
}

// Plain strings, as the page writer takes them. The reader's cells are optional strings, so
// expected tables are spelled out again as `cells` and not compared with this list directly.
const std::vector<std::vector<std::string>> price_list = {
    {"Kod", "Ürün", "Fiyat", "Stok"},
    {"A-101", "Çay bardağı", "12,50", "340"},
    {"B-202", "Şekerlik", "1.250,00", "18"},
};

// The rules span x 50 to 450 (80 + 160 + 100 + 60) and y 100 to 160. Words that went into the
// table must still stand in the plain text, with neighbouring columns joined by a single space:
// finding a table takes nothing away from the text.
TEST_F(reader_test, FullyRuledTableComesOutWhole) {
    fixture::page p;
    fixture::add_ruled_table(p, 50, 100, {80, 160, 100, 60}, 20, price_list);
    page_result r = read(write({p}));
    ASSERT_EQ(r.tables.size(), 1u);
    EXPECT_EQ(r.tables[0], (cells{{"Kod", "Ürün", "Fiyat", "Stok"},
                                  {"A-101", "Çay bardağı", "12,50", "340"},
                                  {"B-202", "Şekerlik", "1.250,00", "18"}}));
    EXPECT_EQ(r.text,
              "Kod Ürün Fiyat Stok\nA-101 Çay bardağı 12,50 340\nB-202 Şekerlik 1.250,00 18");
}

// The lower table (y 400) is put on the page first and the upper one (y 100) second, so the
// expected order can only come from position and not from drawing order. Their column counts
// differ, so a swap or a merge shows at once.
TEST_F(reader_test, TwoTablesComeTopToBottom) {
    fixture::page p;
    fixture::add_ruled_table(p, 300, 400, {60, 60}, 20, {{"alt", "1"}, {"tablo", "2"}});
    fixture::add_ruled_table(p, 50, 100, {60, 60, 60}, 20, {{"üst", "a", "b"}, {"c", "d", "e"}});
    page_result r = read(write({p}));
    ASSERT_EQ(r.tables.size(), 2u);
    EXPECT_EQ(r.tables[0], (cells{{"üst", "a", "b"}, {"c", "d", "e"}}));
    EXPECT_EQ(r.tables[1], (cells{{"alt", "1"}, {"tablo", "2"}}));
}

TEST_F(reader_test, SpannedCellLeavesNullsWhereNoCellStarts) {
    // A title row across three columns, then a ruled 2 x 3 body.
    fixture::page p;
    // The inner verticals at x 130 and 210 start at y 120, below the title row, so the band from
    // 100 to 120 is one cell from 50 to 290. Its text belongs to the first grid column; the other
    // two hold nullopt, which is not equal to an empty string, so "no cell starts here" stays
    // distinct from "this cell is empty".
    p.lines = {{50, 100, 290, 100},  {50, 120, 290, 120}, {50, 140, 290, 140},
               {50, 160, 290, 160},  {50, 100, 50, 160},  {290, 100, 290, 160},
               {130, 120, 130, 160}, {210, 120, 210, 160}};
    p.texts = {{52, 113, "Fiyat listesi 2024"},
               {52, 133, "Kod"},
               {132, 133, "Ad"},
               {212, 133, "TL"},
               {52, 153, "7"},
               {132, 153, "Kalem"},
               {212, 153, "5"}};
    page_result r = read(write({p}));
    ASSERT_EQ(r.tables.size(), 1u);
    EXPECT_EQ(r.tables[0], (cells{{"Fiyat listesi 2024", std::nullopt, std::nullopt},
                                  {"Kod", "Ad", "TL"},
                                  {"7", "Kalem", "5"}}));
}

TEST_F(reader_test, FilledRectanglesServeAsRules) {
    // The page has no stroked line at all, so the 2 x 2 grid has to be found from thin filled
    // boxes alone.
    fixture::page p;
    const double xs[] = {50, 150, 250}, ys[] = {100, 120, 140};
    // Each box is half a point thick and centred on its coordinate: for y = 100 it covers 99.75 to
    // 100.25. The horizontal ones are 200.5 long so that they reach the outer edge of the last
    // vertical box, at 250.25.
    for (double y : ys) p.boxes.push_back({50, y - 0.25, 200.5, 0.5, true});
    for (double x : xs) p.boxes.push_back({x - 0.25, 100, 0.5, 40, true});
    p.texts = {{52, 113, "Miktar"}, {152, 113, "Birim"}, {52, 133, "3"}, {152, 133, "adet"}};
    page_result r = read(write({p}));
    ASSERT_EQ(r.tables.size(), 1u);
    EXPECT_EQ(r.tables[0], (cells{{"Miktar", "Birim"}, {"3", "adet"}}));
}

// The layout text cut as the page loop cuts it: at runs of two or more spaces, pieces trimmed.
std::vector<std::vector<std::string>> pieces(const std::string& layout) {
    std::vector<std::vector<std::string>> out;
    size_t start = 0;
    // The `<=` lets an empty layout give one empty row, and a layout that ends in a line feed give
    // an extra empty row at the end. Tests that compare the whole result therefore also hold the
    // layout to having no blank line and no trailing feed.
    while (start <= layout.size()) {
        // Without a further line feed find returns npos; the min turns that into the end of the
        // text, so the last line is cut like the others and start then steps past the end, which
        // stops the loop.
        size_t nl = std::min(layout.find('\n', start), layout.size());
        std::string line = layout.substr(start, nl - start);
        std::vector<std::string> row;
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && line[i] == ' ') ++i;
            size_t j = i;
            // Stops only at a space that another space follows, so single spaces stay inside a
            // piece. In "Elma kg   12,50" j passes the space at 4 and stops at 7, giving "Elma
            // kg"; the next round skips to 10 and takes "12,50".
            while (j < line.size() &&
                   !(line[j] == ' ' && j + 1 < line.size() && line[j + 1] == ' '))
                ++j;
            // A single space at the very end of a line is no cut, so j runs over it and it has to
            // be trimmed off here. A line of spaces only gives an empty piece, which is not
            // stored, so the row stays empty.
            std::string piece = line.substr(i, j - i);
            while (!piece.empty() && piece.back() == ' ') piece.pop_back();
            if (!piece.empty()) row.push_back(piece);
            i = j;
        }
        out.push_back(row);
        start = nl + 1;
    }
    return out;
}

TEST_F(reader_test, TwoColumnsShareLinesAndKeepTheirDistanceInTheLayout) {
    fixture::page p;
    p.texts = {{50, 100, "Elma kg"}, {360, 100, "12,50"}, {50, 115, "Armut"}, {360, 115, "9,75"}};
    page_result r = read(write({p}));
    // Two lines of two columns are too little for a table without rules; the four-row list of
    // dates in a later test is one. The words must then survive in both texts.
    EXPECT_TRUE(r.tables.empty());
    EXPECT_EQ(r.text, "Elma kg 12,50\nArmut 9,75");
    EXPECT_EQ(pieces(r.layout),
              (std::vector<std::vector<std::string>>{{"Elma kg", "12,50"}, {"Armut", "9,75"}}));
    // Both columns start at one character position on both lines, as far in as on the page.
    const size_t nl = r.layout.find('\n');
    // Everything up to the second column is ASCII on both lines, so the byte offsets that find
    // returns are also character positions. With Turkish letters before a column the comparison
    // would be off by the extra UTF-8 bytes.
    const std::string first = r.layout.substr(0, nl), second = r.layout.substr(nl + 1);
    EXPECT_EQ(first.find("Elma"), second.find("Armut"));
    EXPECT_EQ(first.find("12,50"), second.find("9,75"));
    EXPECT_GT(first.find("Elma"), 5u);
    // On the page the second column starts 7.2 times as far in as the first (360 against 50).
    // Asking for more than five times leaves room for rounding to whole characters, yet fails if
    // the left margin or the gutter collapses.
    EXPECT_GT(first.find("12,50"), 5 * first.find("Elma"));
}

TEST_F(reader_test, AFewEntriesEachWithItsDateAreATable) {
    // Certificates and when they were earned: dates are no amounts, so no totals block.
    fixture::page p;
    const std::vector<std::vector<std::string>> rows = {
        {"Muhasebe sertifikası", "05.2019"},
        {"Dış ticaret eğitimi", "11.2019"},
        {"Bilgisayar işletmenliği", "12.2019"},
        {"İleri Excel kursu", "02.2020"},
    };
    // The entries stand 16 points apart with no rule between them, so the columns have to be found
    // from the alignment of the text at x 60 and x 300.
    for (size_t r = 0; r < rows.size(); ++r) {
        p.texts.push_back({60, 100 + 16.0 * r, rows[r][0], 10});
        p.texts.push_back({300, 100 + 16.0 * r, rows[r][1], 10});
    }
    page_result got = read(write({p}));
    ASSERT_EQ(got.tables.size(), 1u);
    // The expected rows are copied cell by cell because the reader's cells are optional strings, a
    // different type from the plain strings put on the page.
    cells want;
    for (const auto& row : rows) want.push_back({row[0], row[1]});
    EXPECT_EQ(got.tables[0], want);
}

TEST_F(reader_test, TitleOverTheHeaderLeavesTheColumnsItCovers) {
    // A title and its date over a member list, a little apart from the header: the title runs
    // over the gutter between "Adres" and "İlçe", which the rows keep open.
    fixture::page p;
    // The title lines stand at y 60 and 71, the header at 90 and the rows every 11 points after
    // it. The expected table has only the header and its six rows, so the title must neither
    // become a row nor close the gutter at x 330 that it crosses.
    p.texts.push_back({230, 60, "KOOPERATİF ÜYE LİSTESİ", 9});
    p.texts.push_back({480, 60, "03.12.2026", 9});
    p.texts.push_back({240, 71, "MERKEZ ŞUBESİ", 9});
    const double xs[] = {40, 80, 200, 330, 420};
    const std::vector<std::vector<std::string>> rows = {
        {"No", "Ad Soyad", "Adres", "İlçe", "Telefon"},
        {"101", "Ayşe Demir", "Atatürk Cad. 12", "Merkez", "0312 444 10 20"},
        {"102", "Mehmet Kaya", "Gazi Mah. 45/3", "Yenimahalle", "0312 444 11 21"},
        {"103", "Fatma Şahin", "İnönü Sok. 7", "Çankaya", "0312 444 12 22"},
        {"104", "Ali Yıldız", "Cumhuriyet Blv. 88", "Keçiören", "0312 444 13 23"},
        {"105", "Zeynep Arslan", "Bahçe Sok. 3", "Etimesgut", "0312 444 14 24"},
        {"106", "Mustafa Çelik", "Park Cad. 19", "Sincan", "0312 444 15 25"},
    };
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < 5; ++c) p.texts.push_back({xs[c], 90 + 11.0 * r, rows[r][c], 9});
    page_result got = read(write({p}));
    ASSERT_EQ(got.tables.size(), 1u);
    cells want;
    for (const auto& row : rows) want.push_back({row[0], row[1], row[2], row[3], row[4]});
    EXPECT_EQ(got.tables[0], want);
}

TEST_F(reader_test, HeaderOverFinerColumnsJoinsItsRowsAcrossABlankLine) {
    // A score sheet: "Hakem puanları" stands over five columns of marks, and a blank line or so
    // parts the two-line header from the rows.
    fixture::page p;
    // Takes the page by reference and fixes the size at 8, so header and rows differ only in
    // position and the reader gets no help from the font.
    auto put = [&](double x, double y, const std::string& s) { p.texts.push_back({x, y, s, 8}); };
    put(40, 100, "#");
    put(60, 100, "Hareket");
    put(160, 100, "Taban");
    put(240, 100, "Hakem puanları");
    put(400, 100, "Toplam");
    put(60, 109, "Adı");
    put(160, 109, "Değer");
    put(240, 109, "(rastgele)");
    put(400, 109, "Puan");
    const std::vector<std::vector<std::string>> rows = {
        {"1", "Döner", "6.50", "0", "1", "-1", "2", "1", "7.07"},
        {"2", "Adım", "5.00", "-1", "0", "1", "1", "0", "4.50"},
        {"3", "Kaldırış", "6.00", "2", "1", "0", "-1", "1", "5.57"},
        {"4", "Dönüş", "3.00", "1", "1", "1", "0", "-2", "2.64"},
        {"5", "Pas", "4.00", "0", "-1", "1", "1", "1", "4.50"},
    };
    // Nine columns, of which the five from 240 to 360 share one header text at 240. The header
    // therefore has only five texts per line at most, and cannot be matched to the rows by
    // counting.
    const double xs[] = {40, 60, 160, 240, 270, 300, 330, 360, 400};
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < 9; ++c) put(xs[c], 128 + 10.0 * r, rows[r][c]);
    page_result got = read(write({p}));
    ASSERT_EQ(got.tables.size(), 1u);
    const auto& t = got.tables[0];
    // Two header lines and five rows make seven. The step from header to rows is 19 points (109 to
    // 128) against 10 between rows, so a reader that ends a table at a wider gap would lose the
    // header. The size is asserted because the checks below index into the rows.
    ASSERT_EQ(t.size(), rows.size() + 2);
    EXPECT_EQ(t[0][1], "Hareket");
    EXPECT_EQ(t[1][1], "Adı");
    EXPECT_EQ(t[0][2], "Taban");
    // "Puan" must land in column 8, the last of the nine, although it is only the fourth text on
    // its line: the header is set on the finer columns of the rows below it.
    EXPECT_EQ(t[1][8], "Puan");
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < 9; ++c) EXPECT_EQ(t[r + 2][c], rows[r][c]) << r << " " << c;
}

TEST_F(reader_test, StatementRowsOfASmallFontGiveOnePiecePerColumn) {
    // 8 pt body text, 15 pt between date and description: the fixed 7.25 pt grid merged them.
    fixture::page p;
    const double xs[] = {40, 105.5, 300, 380};
    const std::vector<std::vector<std::string>> rows = {
        {"01.12.2026", "SGK PRİM ÖDEMESİ", "-732,58", "47.518,17"},
        {"02.12.2026", "HAVALE AHMET YILMAZ", "1.250,00", "48.768,17"},
        {"03.12.2026", "POS SATIŞ İADE", "-45,00", "48.723,17"},
    };
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < 4; ++c) p.texts.push_back({xs[c], 100 + 11.0 * r, rows[r][c], 8});
    page_result got = read(write({p}));
    // A piece such as "SGK PRİM ÖDEMESİ" keeps its single spaces while each column gap must come
    // out as two or more, so the whole list matches only if word spaces and gutters are told apart
    // at this font size.
    EXPECT_EQ(pieces(got.layout), rows);
}

TEST_F(reader_test, MonospacedPrintoutsWithRunsOfSpacesGiveOnePiecePerColumn) {
    // An accounting program's printout: one text per line, columns padded with spaces.
    fixture::page p;
    const std::vector<std::string> lines = {
        "STOK KODU  STOK ADI              BIRIM     FIYAT   KDV",
        "100234567  AKÜ 60 AH             ADET   1.234,50   %20",
        "100234568  AKÜ 72 AH DAYANIKLI   ADET   1.456,00   %20",
        "100234569  ŞARJ CİHAZI 12V       ADET     389,90   %20",
    };
    // Each line is one text with real space characters in it, so the gaps between columns come
    // from the characters and not from separate positions. "STOK KODU" and "STOK ADI" are parted
    // by two spaces, the smallest run that pieces() cuts at.
    for (size_t i = 0; i < lines.size(); ++i)
        p.texts.push_back({30, 100 + 10.0 * i, lines[i], 8, "mono"});
    page_result got = read(write({p}));
    EXPECT_EQ(pieces(got.layout),
              (std::vector<std::vector<std::string>>{
                  {"STOK KODU", "STOK ADI", "BIRIM", "FIYAT", "KDV"},
                  {"100234567", "AKÜ 60 AH", "ADET", "1.234,50", "%20"},
                  {"100234568", "AKÜ 72 AH DAYANIKLI", "ADET", "1.456,00", "%20"},
                  {"100234569", "ŞARJ CİHAZI 12V", "ADET", "389,90", "%20"}}));
    // Monospaced text keeps its own columns: each line as the program printed it.
    const size_t nl = got.layout.find('\n');
    const std::string first = got.layout.substr(0, nl);
    // Only a left margin may come before "STOK". From there on the line must match the printed one
    // space for space, a stricter check than pieces(), which accepts any run of two or more.
    EXPECT_EQ(first.substr(first.find("STOK")), lines[0]);
}

TEST_F(reader_test, LetterSpacedTitleStaysOnePiece) {
    fixture::page p;
    // The last value adds 2.5 points after each letter of the title. Those gaps must not be taken
    // for spaces in the plain text, and the wider gaps between its words must not grow into a
    // double space in the layout, where pieces() would cut the title up.
    p.texts = {{60, 80, "ŞAHİN TOPTAN GIDA — BAYİ FİYAT LİSTESİ", 16, "bold", 2.5},
               {60, 110, "Kod", 9},
               {200, 110, "Ürün", 9}};
    page_result got = read(write({p}));
    EXPECT_EQ(got.text, "ŞAHİN TOPTAN GIDA — BAYİ FİYAT LİSTESİ\nKod Ürün");
    EXPECT_EQ(pieces(got.layout),
              (std::vector<std::vector<std::string>>{{"ŞAHİN TOPTAN GIDA — BAYİ FİYAT LİSTESİ"},
                                                     {"Kod", "Ürün"}}));
}

TEST_F(reader_test, SmallFontPlacedWordByWordStillSplits) {
    // Words set one by one, a space's width apart, with no space character between them.
    fixture::page p;
    double x = 50;
    for (std::string w : {"HIGHLAND,", "IN", "46322"}) {
        p.texts.push_back({x, 100, w, 7});
        // The next word starts after the width of this one plus one space at the same size. The
        // gap is there on the page but no space character is, so the reader has to add the space
        // from the distance alone, at a size where that distance is small.
        x += fixture::text_width(w + " ", 7);
    }
    page_result got = read(write({p}));
    EXPECT_EQ(got.text, "HIGHLAND, IN 46322");
}

TEST_F(reader_test, CellWithTwoLinesKeepsItsLineFeed) {
    fixture::page p;
    // The row is 30 points high to hold two lines of text. They must come back as one cell with a
    // line feed inside, neither as two table rows nor joined by a space.
    fixture::add_ruled_table(p, 50, 100, {120, 80}, 30,
                             {{"Açıklama\nikinci satır", "Tutar"}, {"x", "y"}});
    page_result r = read(write({p}));
    ASSERT_EQ(r.tables.size(), 1u);
    EXPECT_EQ(r.tables[0], (cells{{"Açıklama\nikinci satır", "Tutar"}, {"x", "y"}}));
}

TEST_F(reader_test, TurkishLettersSurviveAnEmbeddedFont) {
    fixture::page p;
    // The sample holds all four forms of the letter i, "Iıİi", which a careless case mapping would
    // fold together, along with circumflex letters, curly quotes and the lira sign. Only the
    // ligature may change on the way: it comes back as the two letters f and i.
    const std::string s = "İĞÜŞÖÇ ığüşöç Iıİi ÂâÎî ‘fi ﬁ’ 1.234,56 ₺";
    p.texts = {{50, 100, s, 12}};
    page_result r = read(write({p}));
    EXPECT_EQ(r.text, "İĞÜŞÖÇ ığüşöç Iıİi ÂâÎî ‘fi fi’ 1.234,56 ₺");  // the ligature opens up
}

TEST_F(reader_test, RotatedPageIsReadAsDisplayed) {
    // /Rotate 90 turns the page clockwise: columns become rows, rows become columns from the right.
    fixture::page p;
    p.rotate = 90;
    // A point (x, y) of the upright page is shown at (842 - y, x). Cell "a" at y 100 to 140 goes
    // to x 702 to 742 and "d" at y 140 to 180 to x 662 to 702, both at height 100 to 140, so the
    // first row reads "d", "a".
    fixture::add_ruled_table(p, 100, 100, {40, 40, 40}, 40, {{"a", "b", "c"}, {"d", "e", "f"}}, 12);
    std::string path = write({p});
    reader::pdf_document doc = reader::pdf_open(path);
    reader::page_content c = reader::pdf_read_page(doc, 0);
    EXPECT_EQ(c.width, 842);
    EXPECT_EQ(c.height, 595);
    EXPECT_EQ(reader::find_tables(c),
              (std::vector<table_cells>{{{"d", "a"}, {"e", "b"}, {"f", "c"}}}));
    for (const auto& s : c.segments) {
        EXPECT_GE(std::min(s.x0, s.x1), 0);
        EXPECT_LE(std::max(s.y0, s.y1), 595);
    }
}

TEST_F(reader_test, TableBoxesLieOnTheRulesOfTheRenderedPage) {
    // Upright and turned by /Rotate: the box of a ruled table, scaled by the zoom, falls on its
    // rules in the rendered image (dark), and a few pixels outside it is paper (white).
    for (int rotate : {0, 90, 270}) {
        fixture::page p;
        p.rotate = rotate;
        fixture::add_ruled_table(p, 100, 150, {80, 80, 80}, 30, {{"a", "b", "c"}, {"d", "e", "f"}},
                                 10);
        // At zoom 2 a rule two points wide covers four pixels, two on either side of its centre.
        // An edge at x 100 maps to pixel 200 while the rule covers 198 to 201, so rounding a
        // coordinate down still hits ink.
        for (auto& l : p.lines) l.width = 2;
        reader::pdf_document doc =
            reader::pdf_open(write({p}, "rot" + std::to_string(rotate) + ".pdf"));
        auto tables = reader::page_tables(reader::pdf_read_page(doc, 0));
        ASSERT_EQ(tables.size(), 1u) << rotate;
        const reader::rect b = tables[0].box;
        const double zoom = 2;
        reader::pixmap px = reader::pdf_render_rgb(doc, 0, zoom);
        // Takes points on the page and reads only the red byte, which is enough on a page drawn in
        // black on white. There is no range check: the probed points must lie on the page, as they
        // do with the table this far from its edges.
        auto dark = [&](double x, double y) {
            int ix = static_cast<int>(x * zoom), iy = static_cast<int>(y * zoom);
            return px.rgb[(static_cast<size_t>(iy) * static_cast<size_t>(px.width) +
                           static_cast<size_t>(ix)) *
                          3] < 128;
        };
        // Upright, the box is 100 to 340 by 150 to 210. mx = 220 falls in the middle column, clear
        // of the inner rules at 180 and 260. my = 180 is the inner rule itself, but that ends at
        // the frame, so the probes four points outside still meet paper.
        const double mx = (b.x0 + b.x1) / 2, my = (b.y0 + b.y1) / 2;
        EXPECT_TRUE(dark(b.x0, my) && dark(b.x1, my) && dark(mx, b.y0) && dark(mx, b.y1)) << rotate;
        EXPECT_FALSE(dark(b.x0 - 4, my) || dark(b.x1 + 4, my) || dark(mx, b.y0 - 4) ||
                     dark(mx, b.y1 + 4))
            << rotate;
    }
}

TEST_F(reader_test, ImagesAreListedOnceByObjectAndExtractedAsStored) {
    const std::string jpeg = fixture::jpeg_bytes(64, 48);
    const std::string png = fixture::png_bytes(40, 30);
    fixture::page only_image;
    only_image.images = {{100, 100, 200, 150, jpeg, "logo"}};
    fixture::page two;
    two.images = {{100, 100, 200, 150, jpeg, "logo"}, {100, 400, 80, 60, png, ""}};
    std::string path = write({only_image, two});
    reader::pdf_document doc = reader::pdf_open(path);

    page_result r = read(doc, 0);
    EXPECT_TRUE(r.tables.empty());
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(r.layout, "");

    std::vector<int> first = reader::pdf_page_images(doc, 0);
    std::vector<int> second = reader::pdf_page_images(doc, 1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 2u);
    // The picture placed on both pages must carry one and the same object number. Callers can then
    // recognise a repeated logo by its number without comparing bytes.
    EXPECT_NE(std::find(second.begin(), second.end(), first[0]), second.end());
    EXPECT_EQ(reader::pdf_page_images(doc, 1), second);  // stable

    auto logo = reader::pdf_extract_image(doc, first[0]);
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->ext, "jpeg");
    EXPECT_EQ(logo->bytes, jpeg);
    EXPECT_EQ(logo->width, 64);
    EXPECT_EQ(logo->height, 48);
    EXPECT_EQ(reader::pdf_image_info(doc, first[0]), (reader::image_info{64, 48, "jpeg"}));

    // The order of the two numbers on the page is not assumed; whichever is not the logo must be
    // the PNG.
    int other = second[0] == first[0] ? second[1] : second[0];
    auto pic = reader::pdf_extract_image(doc, other);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->ext, "png");
    // A JPEG can sit in a PDF unchanged, so its bytes are compared whole above. A PDF has no
    // filter that holds a PNG file as it is, so this one is written anew and only its eight-byte
    // signature and its size are compared.
    EXPECT_EQ(pic->bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(pic->width, 40);
    EXPECT_EQ(pic->height, 30);
    EXPECT_EQ(reader::pdf_image_info(doc, other), (reader::image_info{40, 30, "png"}));

    // An object number that names no image gives nothing.
    EXPECT_FALSE(reader::pdf_extract_image(doc, 1'000'000));
    // Object 0 heads the free list of a PDF's cross-reference table and is no real object. Zero, a
    // negative number and one far past the end must all give an empty result, not an exception.
    EXPECT_FALSE(reader::pdf_extract_image(doc, 0));
    EXPECT_FALSE(reader::pdf_image_info(doc, -5));
}

TEST_F(reader_test, RendersRgbAtTheGivenZoom) {
    fixture::page p;
    p.width = 200;
    p.height = 100;
    // The box fills the left half of the page, points 0 to 100, which at zoom 2 is pixels 0 to 199
    // of 400. The two samples at x 50 and 350 lie well inside either half, away from smoothed
    // edges.
    p.boxes = {{0, 0, 100, 100, true}};
    reader::pdf_document doc = reader::pdf_open(write({p}));
    reader::pixmap px = reader::pdf_render_rgb(doc, 0, 2.0);
    ASSERT_EQ(px.width, 400);
    ASSERT_EQ(px.height, 200);
    ASSERT_EQ(px.rgb.size(), 400u * 200 * 3);
    // Reads the red byte, with the row length fixed at 400. That holds only because the width and
    // the buffer size were asserted before it.
    auto at = [&](int x, int y) { return px.rgb[(static_cast<size_t>(y) * 400 + x) * 3]; };
    EXPECT_EQ(at(50, 100), 0);     // inside the black box
    EXPECT_EQ(at(350, 100), 255);  // white paper
    // A zoom of zero would give an image without pixels and one of a million an image too large to
    // hold; both must be reported as pdf_error.
    EXPECT_THROW(reader::pdf_render_rgb(doc, 0, 0), reader::pdf_error);
    EXPECT_THROW(reader::pdf_render_rgb(doc, 0, 1e6), reader::pdf_error);
}

TEST_F(reader_test, UnreadableFilesFailWithTurkishMessages) {
    testsupport::write_file(dir / "notes.pdf", "Bu bir metin dosyası, PDF değil.\n");
    testsupport::write_file(dir / "empty.pdf", "");
    // The catalog points at object 9, which the file does not contain, so there is no page tree to
    // follow.
    testsupport::write_file(dir / "broken.pdf",
                            "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 9 0 R >>\n");
    struct row {
        std::string file, message;
    };
    for (const row& r :
         {row{"notes.pdf", "Dosya bir PDF değil."}, row{"empty.pdf", "Dosya boş; bir PDF değil."},
          row{"missing.pdf", "Dosya bulunamadı."}, row{"broken.pdf", "PDF dosyası bozuk"}}) {
        try {
            // The error may come from opening or from reading a page, so both stand in the try
            // block. A file that opened with no pages at all would skip the loop and still reach
            // the failure below.
            reader::pdf_document doc = reader::pdf_open(dir / r.file);
            // MuPDF repairs what it can; a file it cannot make sense of has no readable page.
            for (int i = 0; i < reader::pdf_page_count(doc); ++i) read(doc, i);
            ADD_FAILURE() << r.file << " opened";
        } catch (const reader::pdf_error& e) {
            // Only the start of the message is compared, as long as the expected text: the
            // sentence for the user is fixed, and details may follow it, as with the broken file.
            EXPECT_EQ(std::string(e.what()).substr(0, r.message.size()), r.message) << r.file;
        }
    }
}

TEST_F(reader_test, PagesOutOfRangeAreErrors) {
    reader::pdf_document doc = reader::pdf_open(write({fixture::page{}}));
    EXPECT_EQ(reader::pdf_page_count(doc), 1);
    // Index 1 is the first one past the end of a one-page document. The blank page itself still
    // counts as a page.
    EXPECT_THROW(reader::pdf_read_page(doc, 1), reader::pdf_error);
    EXPECT_THROW(reader::pdf_read_page(doc, -1), reader::pdf_error);
    EXPECT_THROW(reader::pdf_page_images(doc, 7), reader::pdf_error);
}

TEST_F(reader_test, ThreadsReadSideBySide) {
    fixture::page p;
    fixture::add_ruled_table(p, 50, 100, {80, 160, 100, 60}, 20, price_list);
    p.images = {{300, 500, 100, 100, fixture::png_bytes(50, 50), ""}};
    std::string path = write({p, p, p});
    // All three pages have the same content, so the result of one, read before any thread starts,
    // serves as the reference for each page in each thread.
    page_result expected = read(path, 2);
    // One counter per thread: no two threads write the same element, so no lock is needed. The
    // threads only count, and the comparison is made once, by the main thread, after they are
    // done.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                // Each round opens a document of its own, so what runs side by side is opening,
                // reading, image extraction and rendering on separate documents of the same file.
                // No document is shared between threads.
                reader::pdf_document doc = reader::pdf_open(path);
                for (int i = 0; i < reader::pdf_page_count(doc); ++i) {
                    page_result r = read(doc, i);
                    if (r.tables != expected.tables || r.text != expected.text) ++failures[t];
                    for (int xref : reader::pdf_page_images(doc, i))
                        if (!reader::pdf_extract_image(doc, xref)) ++failures[t];
                }
                if (reader::pdf_render_rgb(doc, 0, 0.5).rgb.empty()) ++failures[t];
            }
        });
    // The joins must come before the counters are read, and before the vector is destroyed, since
    // destroying a thread that is still joinable ends the program.
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST_F(reader_test, InspectPrintsEveryPageAsJson) {
    fixture::page table_page;
    fixture::add_ruled_table(table_page, 50, 100, {60, 60}, 20, {{"a", "b"}, {"c", ""}});
    fixture::page image_page;
    image_page.images = {{100, 100, 50, 50, fixture::jpeg_bytes(33, 32), ""}};
    std::string path = write({table_page, image_page});
    std::string out_path = dir / "out.json";
    std::string cmd = std::string(VARNEKO_INSPECT) + " '" + path + "' > '" + out_path + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    using nlohmann::json;
    json got = json::parse(testsupport::read_file(out_path));
    // The object number is up to the PDF writer, so it is asked from the reader and not written
    // down here.
    int xref = reader::pdf_page_images(reader::pdf_open(path), 1).at(0);
    // The exact spaces of the layout are not fixed in this test. They are taken from the reader
    // and checked only by pieces(), so the comparison below shows that the tool prints what the
    // library returns.
    const std::string layout = read(path, 0).layout;
    EXPECT_EQ(pieces(layout), (std::vector<std::vector<std::string>>{{"a", "b"}, {"c"}}));
    // The box follows from the drawing: 50 + 60 + 60 = 170 across and 100 + 2 x 20 = 140 down. The
    // rows need json::array because a braced list of two-string lists would be taken for an object
    // with keys "a" and "c". The cell without text is printed as an empty string.
    json table = {{"kind", "ruled"},
                  {"box", {50, 100, 170, 140}},
                  {"rows", json::array({json::array({"a", "b"}), json::array({"c", ""})})}};
    // Width and height are the stored pixels, 33 x 32, not the 50 x 50 points at which the picture
    // is placed.
    json image = {{"xref", xref}, {"width", 33}, {"height", 32}, {"ext", "jpeg"}};
    json none = {{"covered", 0}, {"clipped", 0}, {"invisible", 0}, {"background", 0}};
    json expected = {{"pages", json::array({
                                   {{"width", 595},
                                    {"height", 842},
                                    {"tables", json::array({table})},
                                    {"refused", json::array()},
                                    {"text", "a b\nc"},
                                    {"layout", layout},
                                    {"images", json::array()},
                                    {"hidden", none}},
                                   {{"width", 595},
                                    {"height", 842},
                                    {"tables", json::array()},
                                    {"refused", json::array()},
                                    {"text", ""},
                                    {"layout", ""},
                                    {"images", json::array({image})},
                                    {"hidden", none}},
                               })}};
    EXPECT_EQ(got, expected);

    std::string bad = dir / "bad.pdf";
    testsupport::write_file(bad, "no pdf");
    EXPECT_NE(std::system((std::string(VARNEKO_INSPECT) + " '" + bad + "' 2>/dev/null").c_str()),
              0);

    // A page tree that holds itself: the user's sentence, then MuPDF's own reason.
    std::string cycle = dir / "cycle.pdf";
    testsupport::write_file(cycle,
                            "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                            "2 0 obj << /Type /Pages /Kids [2 0 R] /Count 1 >> endobj\n"
                            "trailer << /Root 1 0 R >>\n");
    std::string err_path = dir / "err.txt";
    EXPECT_NE(std::system((std::string(VARNEKO_INSPECT) + " '" + cycle + "' >/dev/null 2>'" +
                           err_path + "'")
                              .c_str()),
              0);
    // The whole of the error output is compared, so the tool may print nothing else there. The
    // page number in the message counts from one, while the library's index counts from zero.
    EXPECT_EQ(testsupport::read_file(err_path), "Sayfa 1 okunamadı.\nMuPDF: cycle in page tree\n");
}

}  // namespace

namespace {

TEST_F(reader_test, AbsurdPagesGiveSaneResults) {
    // Huge coordinates, 100,000 tiny strokes, and a page of a million characters.
    fixture::page huge;
    // The first two strokes cross the page with ends about 1e20 points outside it; the third is a
    // short one moved that far away. None of it bounds a cell, so no table may come out.
    huge.raw =
        "0.5 w 100000000000000000000 400 m -100000000000000000000 400 l S "
        "300 99999999999999999999 m 300 -99999999999999999999 l S "
        "1 0 0 1 99999999999999999999 0 cm 0 0 m 10 10 l S\n";
    fixture::page dust;
    for (int i = 0; i < 100'000; ++i) {
        char op[64];
        // Strokes one point long, end to end, 590 to a row and rows 5 points apart. After 168 rows
        // y is back at 0, so the last 880 strokes lie exactly on earlier ones.
        std::snprintf(op, sizeof op, "%d %d m %d %d l S\n", i % 590, (i / 590) * 5 % 840,
                      i % 590 + 1, (i / 590) * 5 % 840);
        dust.raw += op;
    }
    // Under AddressSanitizer every realloc copies, and MuPDF grows a text span step by step: a
    // tenth of the characters keeps that build's run short.
#if defined(__SANITIZE_ADDRESS__)
    const int rows = 100;
#else
    const int rows = 1000;
#endif
    fixture::page crowded;
    const std::string row(1000, 'x');
    for (int line = 0; line < rows; ++line) crowded.texts.push_back({1, 1 + line * 0.8, row, 0.5});
    std::string path = write({huge, dust, crowded});
    reader::pdf_document doc = reader::pdf_open(path);

    reader::page_content c = reader::pdf_read_page(doc, 0);
    EXPECT_TRUE(reader::find_tables(c).empty());

    c = reader::pdf_read_page(doc, 1);
    // One segment per stroke: pieces that touch or repeat are not merged or dropped while the page
    // is read.
    EXPECT_EQ(c.segments.size(), 100'000u);
    // The result is left open; the search only has to come to an end on this many segments.
    reader::find_tables(c);

    c = reader::pdf_read_page(doc, 2);
    // One glyph for each character drawn. With 1000 rows that is a million.
    EXPECT_EQ(c.glyphs.size(), rows * 1000u);
    auto lines = reader::glyphs_to_lines(c.glyphs);
    EXPECT_GT(lines.size(), rows / 10u);
    // With n lines there are n - 1 line feeds, and what remains must be exactly the characters
    // drawn. This holds however the crowded rows were grouped, and it also shows that no space was
    // put in between letters.
    EXPECT_EQ(reader::plain_text(lines).size() - (lines.size() - 1), rows * 1000u)
        << "every character once, lines joined by line feeds";
}

}  // namespace

namespace {

// A PDF written out by hand: numbered objects, then a cross-reference table that points at them.
std::string hand_made_pdf(const std::vector<std::string>& objects) {
    // An object's number is its place in the list, counted from one. The references inside the
    // strings, such as "5 0 R", rely on this, so inserting an object means renumbering the ones
    // after it.
    return fixture::raw_pdf(objects);
}

std::string stream(const std::string& dict, const std::string& data) {
    // /Length counts only the data, not the line feed put before "endstream". It is a byte count,
    // so binary data such as a JPEG 2000 file passes through unchanged.
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

TEST_F(reader_test, ImagesInsideFormsAreListedOnceEach) {
    const std::string pixel = stream(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8",
        "A");
    // The page uses image 5 and form 4; the form uses image 6, image 5 again, and itself.
    std::string pdf = hand_made_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 7 0 R "
        "/Resources << /XObject << /Im1 5 0 R /Fm1 4 0 R >> >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] "
               "/Resources << /XObject << /Im2 6 0 R /Im1 5 0 R /Fm1 4 0 R >> >>",
               "q 10 0 0 10 0 0 cm /Im2 Do Q"),
        pixel,
        pixel,
        stream("", "q 20 0 0 20 50 50 cm /Im1 Do Q /Fm1 Do"),
    });
    std::string path = dir / "forms.pdf";
    testsupport::write_file(path, pdf);
    reader::pdf_document doc = reader::pdf_open(path);
    // Image 5 is reached from the page and again from the form, yet is listed once. The form names
    // itself in its own resources, so the walk has to remember what it has visited or it would not
    // end.
    EXPECT_EQ(reader::pdf_page_images(doc, 0), (std::vector<int>{5, 6}));
    auto image = reader::pdf_extract_image(doc, 6);
    ASSERT_TRUE(image);
    // The samples are stored without any filter and so have no file format of their own; they are
    // handed out as a PNG.
    EXPECT_EQ(image->ext, "png");
    EXPECT_EQ(image->width, 1);
    // A form is no image.
    EXPECT_FALSE(reader::pdf_extract_image(doc, 4));
    EXPECT_EQ(read(doc, 0).text, "");
}

TEST_F(reader_test, JpegTwoThousandImagesComeOutAsStored) {
    std::string jp2_path = dir / "red.jp2";
    // The picture is made by ImageMagick's convert, which must be installed with JPEG 2000
    // support; otherwise this assertion ends the test.
    ASSERT_EQ(std::system(("convert -size 40x30 xc:red '" + jp2_path + "'").c_str()), 0);
    std::string jp2 = testsupport::read_file(jp2_path);
    std::string pdf = hand_made_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R "
        "/Resources << /XObject << /Im1 4 0 R >> >> >>",
        stream("/Type /XObject /Subtype /Image /Width 40 /Height 30 /Filter /JPXDecode", jp2),
        stream("", "q 40 0 0 30 10 10 cm /Im1 Do Q"),
    });
    std::string path = dir / "jpx.pdf";
    testsupport::write_file(path, pdf);
    reader::pdf_document doc = reader::pdf_open(path);
    EXPECT_EQ(reader::pdf_page_images(doc, 0), (std::vector<int>{4}));
    auto image = reader::pdf_extract_image(doc, 4);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->ext, "jpx");
    EXPECT_EQ(image->bytes, jp2);
    EXPECT_EQ(image->width, 40);
    EXPECT_EQ(image->height, 30);
    EXPECT_EQ(reader::pdf_image_info(doc, 4), (reader::image_info{40, 30, "jpx"}));
}

}  // namespace

// A font whose ToUnicode maps its glyphs to noncharacters (U+FFFE, U+FFFF, U+FDD0): the reader
// gives U+FFFD for them, as for any character that no workbook can hold.
TEST_F(reader_test, NoncharactersFromAFontComeOutAsReplacementCharacters) {
    // The codes 41, 42 and 43 (hex), the letters A to C in the content, are mapped to
    // noncharacters, while 44 keeps its plain "D". That last letter shows that the map is in use
    // and that ordinary characters pass through.
    const std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n"
        "4 beginbfchar <41> <FFFE> <42> <FFFF> <43> <FDD0> <44> <0044> endbfchar\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    const std::string content = "BT /F1 12 Tf 72 700 Td (ABCD) Tj ET\n";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>",
        "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "endstream",
    };
    testsupport::write_file(dir / "nonchar.pdf", fixture::raw_pdf(objects));

    const auto page = read(dir / "nonchar.pdf");
    // Three times the UTF-8 bytes of U+FFFD, then the letter. The "D" has to stand in a string of
    // its own: it is a hex digit, and written directly after \xBD it would become part of that
    // escape.
    EXPECT_EQ(page.text,
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
              "D");
}

// A one-page PDF in Helvetica drawn from `content`, for text the document writer would not hide.
std::string helvetica_page(const std::string& content) {
    // "endstream" follows the content directly, so the content should end in a line feed, which is
    // also counted in /Length.
    return fixture::raw_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    });
}

TEST_F(reader_test, TextThePageDoesNotShowIsNotRead) {
    // A form that prints a word, paints a box over it and prints the title in its place; text
    // clipped away; text in render mode 3 (kept over a scan's picture: it is the scan's text);
    // white text on the white page (seen on a dark band).
    const std::string grey_pixels = "BI /W 2 /H 2 /CS /G /BPC 8 /F /AHx ID 80808080> EI";
    // The counts in `hidden` stand in the order covered, clipped, invisible, background, in
    // characters. A value left out is zero, so an empty list says that nothing on the page may be
    // counted as hidden.
    struct row {
        std::string name, content, text;
        reader::hidden_text hidden;
    };
    // Each count is the length of the lost word: 12 for ISLEMLERIMIZ under the later box, 6 for
    // KIRPIK, drawn at x 300 while the clip ends at 150, 8 for GORUNMEZ and 5 for BEYAZ. The other
    // cases are near misses, where a box, a picture or white paint is present but the text must be
    // kept.
    const std::vector<row> rows = {
        {"covered by a later box",
         "BT /F1 12 Tf 50 700 Td (ISLEMLERIMIZ) Tj ET 1 1 1 rg 45 690 200 25 re f "
         "0 g BT /F1 12 Tf 50 700 Td (DIGER ISLEMLER) Tj ET",
         "DIGER ISLEMLER",
         {12, 0, 0, 0}},
        {"box painted before the text",
         "0.9 g 45 690 200 25 re f 0 g BT /F1 12 Tf 50 700 Td (TOPLAM) Tj ET",
         "TOPLAM",
         {}},
        {"half-transparent box",
         "BT /F1 12 Tf 50 700 Td (KDV) Tj ET /G1 gs 0 g 45 690 200 25 re f",
         "KDV",
         {}},
        {"clipped out",
         "q 50 600 100 20 re W n BT /F1 12 Tf 300 605 Td (KIRPIK) Tj ET "
         "BT /F1 12 Tf 60 605 Td (KESIK) Tj ET Q",
         "KESIK",
         {0, 6, 0, 0}},
        {"render mode 3",
         "BT 3 Tr /F1 12 Tf 50 500 Td (GORUNMEZ) Tj ET BT 0 Tr /F1 12 Tf 50 480 Td (Tutar) Tj ET",
         "Tutar",
         {0, 0, 8, 0}},
        {"render mode 3 over a scan",
         "q 300 0 0 100 40 450 cm " + grey_pixels +
             " Q BT 3 Tr /F1 12 Tf 50 500 Td (TARANMIS) Tj ET",
         "TARANMIS",
         {}},
        {"white on white",
         "1 g BT /F1 12 Tf 50 400 Td (BEYAZ) Tj ET 0 g BT /F1 12 Tf 50 380 Td (Ad) Tj ET",
         "Ad",
         {0, 0, 0, 5}},
        {"white on a dark band",
         "0.2 0.2 0.6 rg 45 290 200 25 re f 1 g BT /F1 12 Tf 50 300 Td (KOYU ZEMIN) Tj ET",
         "KOYU ZEMIN",
         {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::string content = r.content + "\n";
        std::string pdf = helvetica_page(content);
        // One case sets a graphics state by name, and the common page has no such resource. Its
        // page is built here with the same objects plus /G1, whose fill opacity of 0.3 lets the
        // covered word show through.
        if (r.content.find("/G1") != std::string::npos) {
            // The half-transparent box needs its graphics state.
            const std::string from = "/Font << /F1 5 0 R >>";
            pdf = fixture::raw_pdf({
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                "/Resources << " +
                    from + " /ExtGState << /G1 << /ca 0.3 >> >> >> >>",
                "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                    "endstream",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
            });
        }
        testsupport::write_file(dir / "hidden.pdf", pdf);
        const auto doc = reader::pdf_open(dir / "hidden.pdf");
        const reader::page_content c = reader::pdf_read_page(doc, 0);
        EXPECT_EQ(reader::plain_text(reader::glyphs_to_lines(c.glyphs)), r.text);
        // The counts are compared one by one so that a failure tells which reason was wrong, for
        // instance a word counted as clipped that was in fact covered.
        EXPECT_EQ(c.hidden.covered, r.hidden.covered);
        EXPECT_EQ(c.hidden.clipped, r.hidden.clipped);
        EXPECT_EQ(c.hidden.invisible, r.hidden.invisible);
        EXPECT_EQ(c.hidden.background, r.hidden.background);
    }
}

TEST_F(reader_test, TextBlocksSideBySideAreReadApart) {
    // A bill: reading details on the left, dates and the amount due on the right, a title and a
    // note across the page. No line of the result holds both blocks.
    fixture::page bill;
    bill.texts = {{200, 60, "ELEKTRİK FATURASI", 14, "bold"}};
    const std::vector<std::pair<std::string, std::string>> left = {{"İlk Endeks", "12.345"},
                                                                   {"Son Endeks", "12.890"},
                                                                   {"Diğer Bedeller", "106,80"},
                                                                   {"Enerji Bedeli", "1.234,50"},
                                                                   {"KDV", "246,90"}};
    const std::vector<std::pair<std::string, std::string>> right = {
        {"Fatura Tarihi", "13.10.2025"},
        {"Son Ödeme Tarihi", "23.10.2025"},
        {"Ödenecek Tutar", "1.588,20"}};
    // Both blocks start at y 100 with the same step of 15, so the first three lines of the page
    // each hold a left and a right entry. Splitting by line alone cannot part them.
    for (size_t i = 0; i < left.size(); ++i) {
        bill.texts.push_back({40, 100 + 15.0 * i, left[i].first, 9});
        bill.texts.push_back({180, 100 + 15.0 * i, left[i].second, 9});
    }
    for (size_t i = 0; i < right.size(); ++i) {
        bill.texts.push_back({330, 100 + 15.0 * i, right[i].first, 9});
        bill.texts.push_back({470, 100 + 15.0 * i, right[i].second, 9});
    }
    bill.texts.push_back(
        {40, 200, "Bu fatura elektronik ortamda düzenlenmiştir ve tüm bedeller dahildir.", 9});

    // The rows of a table fill both sides: they stay whole.
    fixture::page table = bill;
    // Keeps only the title; the rows added next use the same four x positions as the bill. The two
    // pages thus differ in whether the right side is filled on each row, not in where the columns
    // stand.
    table.texts.resize(1);
    for (int i = 0; i < 5; ++i)
        for (double x : {40.0, 180.0, 330.0, 470.0})
            table.texts.push_back({x, 100 + 15.0 * i,
                                   std::string("h")
                                       .append(std::to_string(i))
                                       .append("x")
                                       .append(std::to_string(int(x))),
                                   9});

    const auto doc = reader::pdf_open(write({bill, table}));
    const auto bill_lines = reader::glyphs_to_lines(reader::pdf_read_page(doc, 0).glyphs);
    const std::string text = reader::layout_text_apart(bill_lines);
    std::vector<std::string> rows;
    for (size_t at = 0; at <= text.size();) {
        size_t nl = std::min(text.find('\n', at), text.size());
        rows.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    // One title, five lines of the left block, three of the right and one note make ten. The count
    // is asserted because the checks below reach the right block at index 6, which is 1 + 5.
    ASSERT_EQ(rows.size(), 10u) << text;
    EXPECT_NE(rows.front().find("ELEKTRİK FATURASI"), std::string::npos);
    for (size_t i = 0; i < left.size(); ++i) {
        EXPECT_NE(rows[1 + i].find(left[i].first), std::string::npos) << rows[1 + i];
        EXPECT_NE(rows[1 + i].find(left[i].second), std::string::npos) << rows[1 + i];
        // "Tarih" occurs in two labels of the right block and nowhere in the left one, so finding
        // it here would mean that the two blocks still share a line.
        EXPECT_EQ(rows[1 + i].find("Tarih"), std::string::npos) << rows[1 + i];
    }
    for (size_t i = 0; i < right.size(); ++i) {
        EXPECT_NE(rows[6 + i].find(right[i].first), std::string::npos) << rows[6 + i];
        EXPECT_NE(rows[6 + i].find(right[i].second), std::string::npos) << rows[6 + i];
    }
    EXPECT_NE(rows.back().find("Bu fatura"), std::string::npos);

    const auto table_lines = reader::glyphs_to_lines(reader::pdf_read_page(doc, 1).glyphs);
    // For a page that is a table the result must equal the ordinary layout exactly, so reading
    // apart may not touch its spacing either.
    EXPECT_EQ(reader::layout_text_apart(table_lines), reader::layout_text(table_lines));
}

TEST_F(reader_test, AnAddressBesideLabelsWithValuesIsReadApart) {
    // An invoice's buyer (lines of one phrase) beside its data (labels with their values) across
    // a wide gutter; the same lines with a narrow gutter, and labels under a single line of text,
    // stay as they are.
    const std::vector<std::string> buyer = {"SAYIN", "ÖRNEK YAPI MALZEMELERİ LTD. ŞTİ.",
                                            "Cumhuriyet Mah. Atatürk Cad. No:12",
                                            "Çankaya / ANKARA", "VKN: 1234567890"};
    const std::vector<std::pair<std::string, std::string>> data = {
        {"Senaryo:", "TEMELFATURA"},
        {"Fatura Tipi:", "SATIS"},
        {"Fatura No:", "ABC2026000000012"},
        {"Fatura Tarihi:", "04-01-2027"}};
    // The labels start at label_x and their values 60 points further on. Only this distance from
    // the buyer's lines changes between the two pages, 330 against 205, so a different result can
    // come only from the width of the gutter.
    auto page_with = [&](double label_x) {
        fixture::page p;
        for (size_t i = 0; i < buyer.size(); ++i)
            p.texts.push_back({40, 100 + 12.0 * i, buyer[i], 8});
        for (size_t i = 0; i < data.size(); ++i) {
            p.texts.push_back({label_x, 100 + 12.0 * i, data[i].first, 8});
            p.texts.push_back({label_x + 60, 100 + 12.0 * i, data[i].second, 8});
        }
        return p;
    };
    const auto doc = reader::pdf_open(write({page_with(330), page_with(205)}));
    const auto wide = reader::glyphs_to_lines(reader::pdf_read_page(doc, 0).glyphs);
    const std::string text = reader::layout_text_apart(wide);
    for (const auto& [label, value] : data) {
        const size_t at = text.find(label);
        ASSERT_NE(at, std::string::npos) << text;
        // On the first line rfind gives npos, and adding one wraps it to 0, the start of the text.
        // On the last line line_end is npos, and the length passed to substr then reaches to the
        // end.
        const size_t line_start = text.rfind('\n', at) + 1, line_end = text.find('\n', at);
        const std::string line = text.substr(line_start, line_end - line_start);
        EXPECT_NE(line.find(value), std::string::npos) << line;
        // The label and its value must stay together on a line that holds none of the buyer's
        // phrases.
        for (const std::string& b : buyer) EXPECT_EQ(line.find(b), std::string::npos) << line;
    }
    const auto narrow = reader::glyphs_to_lines(reader::pdf_read_page(doc, 1).glyphs);
    EXPECT_EQ(reader::layout_text_apart(narrow), reader::layout_text(narrow));
}

// Pages whose image would be just over the render limits are refused before any allocation.
TEST_F(reader_test, RenderingJustOverItsLimitsIsRefused) {
    // At zoom 1 a point is a pixel. The first box has 268,468,225 pixels; the second has only
    // 131,072 but is 65,536 wide, so it has to be refused for the length of its side and not for
    // its area.
    for (const std::string box : {"0 0 16385 16385", "0 0 65536 2"}) {
        SCOPED_TRACE(box);
        testsupport::write_file(
            dir / "buyuk.pdf",
            fixture::raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] >>"}));
        const auto doc = reader::pdf_open(dir / "buyuk.pdf");
        try {
            reader::pdf_render_rgb(doc, 0, 1.0);
            ADD_FAILURE() << "rendered";
        } catch (const reader::pdf_error& e) {
            // The whole message is compared, so a failure for another reason, such as running out
            // of memory, would not pass as a refusal. The page is index 0 and is named as page 1.
            EXPECT_EQ(std::string(e.what()), "Sayfa 1 görüntüye çevrilemedi. Sayfa çok büyük.");
        }
    }
}
