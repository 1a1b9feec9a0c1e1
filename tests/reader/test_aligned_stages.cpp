// The stages of the finder of tables without rules, fed with short descriptions of lines: each
// string is a line of a monospaced page (one character 6 pt wide, a space as wide, so one space
// joins two words into a phrase and two set them apart; an empty string is a blank line). Each
// case names the rule of docs/decisions.md ("Tables without rules: ...") that it pins; the
// document-family accuracy tests stand above these as sentinels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aligned_stages.hpp"
#include "flat_table.hpp"
#include "table_stages.hpp"

namespace {

namespace aligned = reader::tables::aligned;
using grid = std::vector<std::vector<std::string>>;

// At these sizes consecutive lines leave 2 pt between them: a line from 0 to 10 is followed by one
// starting at 12. One blank row between them widens that gap to 14 pt. The finder sees only such
// distances, so changing a value here changes what each drawn page means.
constexpr double char_width = 6, font_size = 10, line_pitch = 12;

// The lines of `rows`, top to bottom, `pitch` apart; words at their character positions.
std::vector<reader::text_line> lines_of(const std::vector<std::string>& rows,
                                        double pitch = line_pitch) {
    // Blank rows give no line of their own but still count in `r`, so they show up as extra
    // distance. With the default pitch, {"Kod", "", "A-1"} gives two lines whose tops are at 0 and
    // 24. The result can therefore be shorter than `rows`, and its indexes need not match.
    std::vector<reader::text_line> out;
    for (size_t r = 0; r < rows.size(); ++r) {
        reader::text_line line;
        const double y0 = static_cast<double>(r) * pitch, y1 = y0 + font_size;
        // `col` counts characters while `i` counts bytes. They part at the first letter outside
        // ASCII: "Ürün" is six bytes but four columns, 24 pt wide. Placing words by byte would
        // push everything after such a letter to the right and break the alignment that the
        // drawings show.
        size_t col = 0;
        const std::string& s = rows[r];
        for (size_t i = 0; i < s.size();) {
            const auto lead = static_cast<unsigned char>(s[i]);
            // The first byte of a UTF-8 character tells its length: "K" takes one byte, "Ü" two,
            // "═" three. The input has to be valid UTF-8, since the bytes that follow are taken
            // over unchecked.
            const size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // A space only moves the position on. Gaps exist solely as the distance between the
            // boxes of neighbouring words, never as text.
            if (s[i] == ' ') {
                ++col;
                i += bytes;
                continue;
            }
            // Looking at the single byte before is enough, because no byte inside a multi-byte
            // UTF-8 character equals a space. The test on `i` comes first, as `s[i - 1]` would
            // reach before the string at its start.
            if (i == 0 || s[i - 1] == ' ') {
                const double x = static_cast<double>(col) * char_width;
                // The box starts with no width at the word's left edge and grows by one character
                // width with each character added below. A word of five characters at column 7
                // thus ends up spanning 42 to 72 pt.
                line.words.push_back({"", {x, y0, x, y1}, font_size, char_width, 0, true});
            }
            // There is always a word to take here: the first character of a run that is not spaces
            // has just pushed one, and the later characters extend it.
            reader::word& w = line.words.back();
            w.text += s.substr(i, bytes);
            w.box.x1 += char_width;
            ++col;
            i += bytes;
        }
        // This has to come before `front()`, which is undefined on an empty vector. Rows made of
        // spaces alone are dropped here too.
        if (line.words.empty()) continue;
        // Starting from the first word's own box keeps the line as tight as its words. A box of
        // zeros would stretch every line to the page's corner and hide where it begins.
        line.box = line.words.front().box;
        for (const auto& w : line.words) line.box = aligned::unite(line.box, w.box);
        out.push_back(std::move(line));
    }
    return out;
}

// What one run of the finder gave, both lists in the order in which the finder handed them out.
// The comparisons below are of whole vectors, so that order is part of what they pin.
struct found {
    std::vector<grid> tables;
    std::vector<std::string> refusals;
};

found find(const std::vector<std::string>& rows, const std::vector<reader::rect>& frames = {},
           double pitch = line_pitch) {
    found out;
    // The finder fills this through the pointer while it runs, so it is read only after the loop
    // over the tables.
    std::vector<reader::table_candidate> refused;
    for (const auto& t :
         reader::tables::aligned_tables(lines_of(rows, pitch), {}, &refused, frames))
        out.tables.push_back(readertest::flat(t));
    // Only the reason is kept of each refused candidate; its other data takes no part in the
    // comparisons.
    for (const auto& c : refused) out.refusals.push_back(c.reason);
    return out;
}

// ---- Words ----

struct word_case {
    const char* text;
    // The initialisers in the table below follow this order. The flags do not exclude each other:
    // "03.12.2026" is both numeric and dated, "4." both numeric and a list marker.
    bool numeric, dated, list_marker, sentence;
};

// Several cases are near neighbours that mark where a rule stops. "12.34.56" has the dots of a
// date but counts as a plain number, "12345." has the full stop of "4." but is too long for an
// item number, and "Ltd. Şti." ends in a full stop without being a sentence. Code that wants
// amounts but no item numbers has to ask both `numeric` and `list_marker`.
TEST(AlignedStages, WordsAreToldApart) {
    // [precision first] numbers, dates and codes are data; [what is no table] item numbers of a
    // list are not; sentences are prose.
    const word_case cases[] = {
        {"1.268,02", true, false, false, false},
        {"1.268,02 TL", true, false, false, false},
        {"AB-1234", true, false, false, false},
        {"%18", true, false, false, false},
        {"Kalem", false, false, false, false},
        {"1 2 3 4", false, false, false, false},  // four words: a phrase, not an amount
        {"03.12.2026", true, true, false, false},
        {"2026-12", true, true, false, false},
        {"3/19/2014", true, true, false, false},
        {"12.34.56", true, false, false, false},  // no year: a code
        {"2019年05月", true, true, false, false},
        {"4.", true, false, true, false},
        {"12)", true, false, true, false},
        {"12345.", true, false, false, false},
        {"Bu satır bir cümledir.", false, false, false, true},
        {"Ltd. Şti.", false, false, false, false},
    };
    for (const auto& c : cases) {
        // All cases share the four checks below, so a failure could not be told apart by its line;
        // the trace adds the word to the message.
        SCOPED_TRACE(c.text);
        // These checks do not stop at a failure, so one run shows every flag that is wrong for a
        // word.
        EXPECT_EQ(aligned::numeric(c.text), c.numeric);
        EXPECT_EQ(aligned::dated(c.text), c.dated);
        EXPECT_EQ(aligned::list_marker(c.text), c.list_marker);
        EXPECT_EQ(aligned::ends_sentence(c.text), c.sentence);
    }
}

TEST(AlignedStages, RulesTypedWithCharactersOnlySpaceLines) {
    // [what ends a table] a rule of dashes or box strokes separates rows, it is none.
    EXPECT_TRUE(aligned::drawn_rule(lines_of({"----------"})[0]));
    // A rule may be broken by a gap: these are two words of five strokes each, and the line still
    // counts as one.
    EXPECT_TRUE(aligned::drawn_rule(lines_of({"═════  ═════"})[0]));
    // Three strokes are too few for a rule, while the ten above are enough.
    EXPECT_FALSE(aligned::drawn_rule(lines_of({"---"})[0]));
    // Strokes on both sides of a word do not make a rule, otherwise a subtotal line like this one
    // would be lost as mere spacing.
    EXPECT_FALSE(aligned::drawn_rule(lines_of({"--- Toplam ---"})[0]));
}

// ---- Is this data? ----

struct refusal_case {
    // Used only in the trace of a failing case; the finder never sees it.
    const char* rule;
    std::vector<std::vector<const char*>> rows;  // "" an empty cell
    const char* reason;                          // "" data
};

// An empty cell goes in as an empty string, not as a missing value. The `row` helper of the header
// test further down does the opposite and turns "" into `std::nullopt`.
aligned::cell_grid cells_of(const std::vector<std::vector<const char*>>& rows) {
    aligned::cell_grid out;
    for (const auto& r : rows) {
        out.emplace_back();
        for (const char* c : r) out.back().push_back(std::string(c));
    }
    return out;
}

// The reasons are compared word for word, so rewording one in the finder fails its case here. Many
// cases come in pairs around a limit: the same short entries pass with five rows and are refused
// with four, the header counted among them. Four labels with amounts are a totals block, four with
// dates are data. In the case of single cells, five of the seven rows hold just one.
TEST(AlignedStages, OnlyDataIsATable) {
    const refusal_case cases[] = {
        {"precision first: numbers in a column are data",
         {{"Ürün", "Adet", "Tutar"}, {"Kalem", "2", "12,50"}, {"Silgi", "1", "3,75"}},
         ""},
        {"precision first: short entries in three columns and five rows are data",
         {{"Ad", "Şehir", "Bölüm"},
          {"Ali", "Ankara", "Satış"},
          {"Ayşe", "İzmir", "Muhasebe"},
          {"Can", "Bursa", "Depo"},
          {"Ece", "Konya", "Satış"}},
         ""},
        {"precision first: a table has three rows",
         {{"Ürün", "Tutar"}, {"Kalem", "12,50"}},
         "fewer than three rows"},
        {"precision first: short entries need five rows",
         {{"Ad", "Şehir", "Bölüm"},
          {"Ali", "Ankara", "Satış"},
          {"Ayşe", "İzmir", "Muhasebe"},
          {"Can", "Bursa", "Depo"}},
         "no numbers, fewer than five rows"},
        {"precision first: running text in columns is prose",
         {{"bir iki üç dört beş altı", "yedi sekiz dokuz on on bir", "1"},
          {"bir iki üç dört beş altı", "yedi sekiz dokuz on on bir", "2"},
          {"bir iki üç dört beş altı", "yedi sekiz dokuz on on bir", "3"}},
         "prose: columns of long lines"},
        {"precision first: sentences are prose",
         {{"Bu bir cümledir, uzun.", "Bu da öyledir, uzun.", "1"},
          {"Kısa", "Bu da öyledir, uzun.", "2"},
          {"Kısa", "Kısa", "3"}},
         "prose: sentences"},
        {"precision first: label-value forms are no tables",
         {{"Fatura No:", "123", "x"}, {"Tarih:", "03.12.2026", "y"}, {"Vergi No:", "456", "z"}},
         "labels and values"},
        {"precision first: a few scattered rows are no table",
         {{"a", "", "1"}, {"", "b", "2"}, {"c", "", "3"}, {"d", "", "4"}},
         "a few rows with a column half empty"},
        {"what is no table: rows mostly of a single cell (a chart's labels)",
         {{"a", "", ""},
          {"", "b", ""},
          {"", "", "1"},
          {"x", "2", "3"},
          {"", "c", ""},
          {"", "", "4"},
          {"y", "5", "6"}},
         "most rows hold a single cell"},
        {"precision first: two columns of which one runs like prose",
         {{"No", "Metin"},
          {"1", "bir iki üç dört beş altı"},
          {"2", "bir iki üç dört beş altı"},
          {"3", "bir iki üç dört beş altı"},
          {"4", "bir iki üç dört beş altı"}},
         "two columns, one of long lines"},
        {"what is no table: item numbers of a list are no numbers",
         {{"1.", "Açılış"}, {"2.", "Gündem"}, {"3.", "Seçim"}, {"4.", "Kapanış"}},
         "two columns, no numbers"},
        {"what is no table: a single stray number makes no column of numbers",
         {{"Ad", "Yer"}, {"Ali", "Ankara"}, {"Can", "< 0"}, {"Ece", "Konya"}, {"Efe", "Bursa"}},
         "two columns, no numbers"},
        {"what ends a table: a headerless pair of labels and amounts is a totals block",
         {{"Ara Toplam", "100,00"}, {"KDV", "18,00"}, {"Toplam", "118,00"}, {"Ödenen", "118,00"}},
         "two columns, a few labels with amounts"},
        {"what ends a table: entries each with its date are a list",
         {{"Sertifika A", "05.2019"},
          {"Sertifika B", "06.2020"},
          {"Sertifika C", "07.2021"},
          {"Sertifika D", "08.2022"}},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // `not_data` answers with the reason for a refusal, or with nothing when the cells are
        // data.
        const auto reason = aligned::not_data(cells_of(c.rows));
        // The missing reason is turned into "", the mark for data in the table above, so accepted
        // and refused cases go through one comparison.
        EXPECT_EQ(reason.value_or(""), c.reason);
    }
}

// ---- The stages chained, from lines ----

struct chain_case {
    const char* rule;
    std::vector<std::string> lines;
    // In the order the finder gives them: for blocks side by side the left one first, for blocks
    // one under the other the upper one. An empty list means that the lines must give no table.
    std::vector<grid> tables;
    const char* refusal;  // "" none expected
};

// Each case runs the whole way from drawn lines to cell texts, and every cell must match, empty
// ones included. Small changes in the spaces change the meaning: in "1001 Kalem" the code ends at
// 24 pt and the name starts at 30, just one space on, yet the column holds because the narrower
// "Kod" of the header leaves two. The two cases with one blank line differ only in what follows
// it, a new header or a row that keeps the columns.
TEST(AlignedStages, LinesGiveTheirTables) {
    const chain_case cases[] = {
        {"what a column is: a gutter that two lines stand apart across",
         {"Kod    Ürün      Tutar", "A-1    Kalem     12,50", "B-2    Silgi      3,75",
          "C-3    Defter    25,00"},
         {{{"Kod", "Ürün", "Tutar"},
           {"A-1", "Kalem", "12,50"},
           {"B-2", "Silgi", "3,75"},
           {"C-3", "Defter", "25,00"}}},
         ""},
        {"what a column is: a column a single space after full fields of codes",
         {"Kod  Ürün        Tutar", "1001 Kalem       12,50", "1002 Silgi        3,75",
          "1003 Defter      25,00", "1004 Cetvel       8,00"},
         {{{"Kod", "Ürün", "Tutar"},
           {"1001", "Kalem", "12,50"},
           {"1002", "Silgi", "3,75"},
           {"1003", "Defter", "25,00"},
           {"1004", "Cetvel", "8,00"}}},
         ""},
        {"what a column is: the same word a space after each amount is its unit",
         {"Ürün       Tutar", "Kalem      12,50 TL", "Silgi       3,75 TL", "Defter     25,00 TL",
          "Cetvel      8,00 TL"},
         {{{"Ürün", "Tutar"},
           {"Kalem", "12,50 TL"},
           {"Silgi", "3,75 TL"},
           {"Defter", "25,00 TL"},
           {"Cetvel", "8,00 TL"}}},
         ""},
        {"what a column is: the parts of a phone number line up but are one column",
         {"Ad      Telefon", "Ali     0212 555 1234", "Ayşe    0216 444 5678",
          "Can     0312 333 9012", "Ece     0232 222 3456"},
         {{{"Ad", "Telefon"},
           {"Ali", "0212 555 1234"},
           {"Ayşe", "0216 444 5678"},
           {"Can", "0312 333 9012"},
           {"Ece", "0232 222 3456"}}},
         ""},
        {"what a column is: an IBAN's groups line up under a header of two words but are one "
         "column",
         {"Banka      Şube        IBAN NO",
          "Akbank     Merkez      TR12 0004 6001 1234 5678 9012 34",
          "Garanti    Kadıköy     TR56 0006 2000 4321 0000 6789 01",
          "Ziraat     Ulus        TR78 0001 0017 5555 1234 5678 90",
          "Halkbank   Konak       TR34 0001 2009 8765 0000 1111 22"},
         {{{"Banka", "Şube", "IBAN NO"},
           {"Akbank", "Merkez", "TR12 0004 6001 1234 5678 9012 34"},
           {"Garanti", "Kadıköy", "TR56 0006 2000 4321 0000 6789 01"},
           {"Ziraat", "Ulus", "TR78 0001 0017 5555 1234 5678 90"},
           {"Halkbank", "Konak", "TR34 0001 2009 8765 0000 1111 22"}}},
         ""},
        {"what ends a table: a blank line before a header of its own starts the next table",
         {"Kod    Ürün      Tutar", "A-1    Kalem     12,50", "B-2    Silgi      3,75",
          "C-3    Defter    25,00", "", "Ad       Şehir", "Ali      5,00", "Ayşe     6,00",
          "Can      7,00"},
         {{{"Kod", "Ürün", "Tutar"},
           {"A-1", "Kalem", "12,50"},
           {"B-2", "Silgi", "3,75"},
           {"C-3", "Defter", "25,00"}},
          {{"Ad", "Şehir"}, {"Ali", "5,00"}, {"Ayşe", "6,00"}, {"Can", "7,00"}}},
         ""},
        {"what ends a table: a blank line before a row that keeps the columns is a pause",
         {"Kod    Ürün      Tutar", "A-1    Kalem     12,50", "B-2    Silgi      3,75", "",
          "C-3    Defter    25,00", "D-4    Cetvel     8,00"},
         {{{"Kod", "Ürün", "Tutar"},
           {"A-1", "Kalem", "12,50"},
           {"B-2", "Silgi", "3,75"},
           {"C-3", "Defter", "25,00"},
           {"D-4", "Cetvel", "8,00"}}},
         ""},
        {"what ends a table: a rule typed with dashes only spaces the rows",
         {"Kod    Ürün      Tutar", "----------------------", "A-1    Kalem     12,50",
          "B-2    Silgi      3,75", "C-3    Defter    25,00"},
         {{{"Kod", "Ürün", "Tutar"},
           {"A-1", "Kalem", "12,50"},
           {"B-2", "Silgi", "3,75"},
           {"C-3", "Defter", "25,00"}}},
         ""},
        {"what ends a table: a description wrapped onto the next line stays in its cell",
         {"Kod    Açıklama          Tutar", "A-1    Kırmızı tükenmez  12,50", "       kalem",
          "B-2    Silgi              3,75", "C-3    Defter            25,00",
          "D-4    Cetvel             8,00"},
         {{{"Kod", "Açıklama", "Tutar"},
           {"A-1", "Kırmızı tükenmez kalem", "12,50"},
           {"B-2", "Silgi", "3,75"},
           {"C-3", "Defter", "25,00"},
           {"D-4", "Cetvel", "8,00"}}},
         ""},
        {"what ends a table: two tables side by side are cut apart",
         {"Döviz    Alış     Satış     Altın     Alış      Satış",
          "Dolar    32,10    32,20     Gram      2400,00   2410,00",
          "Euro     35,10    35,30     Çeyrek    3900,00   3950,00",
          "Sterlin  41,00    41,20     Yarım     7800,00   7900,00"},
         {{{"Döviz", "Alış", "Satış"},
           {"Dolar", "32,10", "32,20"},
           {"Euro", "35,10", "35,30"},
           {"Sterlin", "41,00", "41,20"}},
          {{"Altın", "Alış", "Satış"},
           {"Gram", "2400,00", "2410,00"},
           {"Çeyrek", "3900,00", "3950,00"},
           {"Yarım", "7800,00", "7900,00"}}},
         ""},
        {"what ends a table: a heading over some of the columns joins the table",
         {"                            Tutar (TL)", "Tarih        Açıklama      Borç       Alacak",
          "01.12.2026   Kira          1.000,00", "02.12.2026   Maaş                     5.000,00",
          "03.12.2026   Fatura        250,00", "04.12.2026   Satış                    700,00"},
         {{{"", "", "Tutar (TL)", ""},
           {"Tarih", "Açıklama", "Borç", "Alacak"},
           {"01.12.2026", "Kira", "1.000,00", ""},
           {"02.12.2026", "Maaş", "", "5.000,00"},
           {"03.12.2026", "Fatura", "250,00", ""},
           {"04.12.2026", "Satış", "", "700,00"}}},
         ""},
        {"what ends a table: a title over the whole table stays out of it",
         {"    AYLIK HESAP ÖZETİ ARALIK 2026 MERKEZ",
          "Tarih        Açıklama      Borç       Alacak", "01.12.2026   Kira          1.000,00",
          "02.12.2026   Maaş                     5.000,00", "03.12.2026   Fatura        250,00",
          "04.12.2026   Satış                    700,00"},
         {{{"Tarih", "Açıklama", "Borç", "Alacak"},
           {"01.12.2026", "Kira", "1.000,00", ""},
           {"02.12.2026", "Maaş", "", "5.000,00"},
           {"03.12.2026", "Fatura", "250,00", ""},
           {"04.12.2026", "Satış", "", "700,00"}}},
         ""},
        {"precision first: a block without numbers of four rows is no table, and says why",
         {"Ad      Şehir     Bölüm", "Ali     Ankara    Satış", "Ayşe    İzmir     Muhasebe",
          "Can     Bursa     Depo"},
         {},
         "no numbers, fewer than five rows"},
        {"blocks side by side: a bill's halves are two tables",
         {"İlk Endeks      18.204,000               Fatura Tarihi       13.10.2026",
          "Son Endeks      18.517,000               Son Ödeme Tarihi    27.10.2026",
          "Tüketim            313,000               Fatura No             KEP20260",
          "Enerji Bedeli      612,40",
          "Diğer Bedeller     106,80               Önceki Borç               0,00",
          "KDV (%20)          203,47               Ödenecek Tutar        1.220,82"},
         {{{"İlk Endeks", "18.204,000"},
           {"Son Endeks", "18.517,000"},
           {"Tüketim", "313,000"},
           {"Enerji Bedeli", "612,40"},
           {"Diğer Bedeller", "106,80"},
           {"KDV (%20)", "203,47"}},
          {{"Fatura Tarihi", "13.10.2026"},
           {"Son Ödeme Tarihi", "27.10.2026"},
           {"Fatura No", "KEP20260"},
           {"Önceki Borç", "0,00"},
           {"Ödenecek Tutar", "1.220,82"}}},
         ""},
        {"blocks side by side: copies of a receipt are read one by one",
         {"No  Ürün          Tutar        No  Ürün          Tutar",
          "1   Kalem         12,50        1   Kalem         12,50",
          "2   Silgi          3,75        2   Silgi          3,75",
          "3   Defter        25,00        3   Defter        25,00",
          "4   Cetvel         8,00        4   Cetvel         8,00", "", "",
          "Nüsha 1                        Nüsha 2"},
         {{{"No", "Ürün", "Tutar"},
           {"1", "Kalem", "12,50"},
           {"2", "Silgi", "3,75"},
           {"3", "Defter", "25,00"},
           {"4", "Cetvel", "8,00"}},
          {{"No", "Ürün", "Tutar"},
           {"1", "Kalem", "12,50"},
           {"2", "Silgi", "3,75"},
           {"3", "Defter", "25,00"},
           {"4", "Cetvel", "8,00"}}},
         ""},
        {"what a column is: one line standing apart makes no column",
         {"Kod    Ürün Tutar", "A-1 Kalem 12,50", "B-2 Silgi 3,75", "C-3 Defter 25,00"},
         {},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // No frames are passed, so these tables have to be found from the positions of the words
        // alone.
        const found f = find(c.lines);
        EXPECT_EQ(f.tables, c.tables);
        // Refusals are looked at only where a case names a reason; a case with "" compares its
        // tables and nothing more.
        if (*c.refusal) {
            // A fatal check, because the next line indexes the vector. When it fails it leaves the
            // whole test, so the cases after it do not run.
            ASSERT_EQ(f.refusals.size(), 1u);
            EXPECT_EQ(f.refusals[0], c.refusal);
        }
    }
}

TEST(AlignedStages, ACellCentredOnItsRowOverTwoLinesStaysInIt) {
    // [what ends a table] an item's name over two lines set in the middle of its row: one line
    // above the row's amounts, one below. Lines half a line apart; "" leaves a half line.
    const std::vector<std::string> lines = {
        "Kod    Açıklama           Tutar",
        "",
        "       Kırmızı tükenmez",
        "A-1                       12,50",
        "       kalem",
        "",
        "       Mavi kurşun",
        "B-2                        3,75",
        "       kalem",
        "",
        "C-3    Defter             25,00",
        "",
        "       Yeşil keçeli",
        "D-4                        8,00",
        "       kalem",
    };
    const found f = find(lines, {}, line_pitch / 2);
    // The two halves of a name are joined in reading order around the line of amounts, with a
    // space. "Defter" has a single line and shows that a plain row between two such items takes
    // nothing from its neighbours.
    const std::vector<grid> want = {{{"Kod", "Açıklama", "Tutar"},
                                     {"A-1", "Kırmızı tükenmez kalem", "12,50"},
                                     {"B-2", "Mavi kurşun kalem", "3,75"},
                                     {"C-3", "Defter", "25,00"},
                                     {"D-4", "Yeşil keçeli kalem", "8,00"}}};
    EXPECT_EQ(f.tables, want);
}

// The two refused cases each break one condition inside the same box. The phone and tax numbers
// are digits but no amounts. In the last case the values all start at column 20, so "1.234,56"
// ends at 168 pt and "500,00" at 156, and their right edges do not line up.
TEST(AlignedStages, ASmallBoxOfLabelsWithAmountsIsATable) {
    // [is this data] each row a label and an amount with its kuruş, flush right, in a drawn box
    // of its own; the same lines with no box are a totals block, and a letterhead's numbers in
    // a box are no amounts.
    const chain_case cases[] = {
        {"three rows",
         {"Önceki Dönem Borcu      1.234,56", "Ödemeler                  500,00",
          "Dönem Borcu             2.104,90"},
         {{{"Önceki Dönem Borcu", "1.234,56"},
           {"Ödemeler", "500,00"},
           {"Dönem Borcu", "2.104,90"}}},
         ""},
        {"four rows, labels of one and two words",
         {"Peşin Ödenen        12.000,00", "Kalan               62.665,76",
          "Taksit Tutarı       31.332,88", "Gecikme Zammı            0,00"},
         {{{"Peşin Ödenen", "12.000,00"},
           {"Kalan", "62.665,76"},
           {"Taksit Tutarı", "31.332,88"},
           {"Gecikme Zammı", "0,00"}}},
         ""},
        {"a date among its amounts",
         {"Dönem Borcu           4.512,30", "Asgari Ödeme          1.804,92",
          "Son Ödeme Tarihi    12.01.2027"},
         {{{"Dönem Borcu", "4.512,30"},
           {"Asgari Ödeme", "1.804,92"},
           {"Son Ödeme Tarihi", "12.01.2027"}}},
         ""},
        {"a letterhead's numbers are no amounts",
         {"Telefon     0212 555 12 34", "Faks        0212 555 12 35", "Vergi No    1234567890"},
         {},
         "two columns, fewer than four rows"},
        {"amounts not flush right",
         {"Önceki Dönem Borcu  1.234,56", "Ödemeler            500,00",
          "Dönem Borcu         2.104,90"},
         {},
         "two columns, fewer than four rows"},
    };
    // One box serves all cases: the widest line is 32 characters, 192 pt, and the last of four
    // rows ends at 46 pt, so every line lies well inside it.
    const std::vector<reader::rect> box = {{-2, -2, 400, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const found f = find(c.lines, box);
        EXPECT_EQ(f.tables, c.tables);
        if (*c.refusal) {
            ASSERT_EQ(f.refusals.size(), 1u);
            EXPECT_EQ(f.refusals[0], c.refusal);
        }
    }
    // The same lines as the first case, this time without the box. Nothing else differs, so it is
    // the frame that makes three labelled amounts a table.
    const found unboxed = find(cases[0].lines);
    EXPECT_TRUE(unboxed.tables.empty());
}

// ---- Single stages ----

TEST(AlignedStages, GuttersTwoLinesStandApartAcrossAreCuts) {
    // [what a column is] the gap after "Kod" only the header stands apart across: no border;
    // the one before "Tutar" all three lines do.
    const auto lines = lines_of({"Kod    Ürün       Tutar",  //
                                 "A-1 Kalem         12,50",  //
                                 "B-2 Silgi          3,75"});
    // The stage is called directly on views of all the lines, without the splitting into blocks
    // that the whole finder does.
    const std::vector<aligned::line_view> views = aligned::views_of(lines, 0, lines.size());
    const std::vector<double> cuts = aligned::gutter_cuts(views, {0, 0, 0});
    // Fatal, since the two checks below read the first cut.
    ASSERT_EQ(cuts.size(), 1u);
    // The cut has to fall in the strip that all three lines leave free: "Ürün" ends at column 11,
    // 66 pt, and "Tutar" starts at column 18, 108 pt. Any place between will do, so the exact
    // position is not pinned.
    EXPECT_GT(cuts[0], 11 * char_width);
    EXPECT_LT(cuts[0], 18 * char_width);
}

// The counterpart of the test above, where only the header stood apart after "Kod". Here the
// header and the first row both leave 18 to 42 pt free. "B-2222" then fills the strip up to 36 pt,
// and the 6 pt that remain before "Silgi" are enough to keep the column.
TEST(AlignedStages, AColumnMayFollowASingleSpaceWhereTwoLinesStoodApart) {
    // [what a column is] a printout's full cell, then one space, then the next column: the
    // space keeps the gutter that lines above stood apart across.
    const auto lines = lines_of({"Kod    Ürün      Tutar",  //
                                 "A-1    Kalem     12,50",  //
                                 "B-2222 Silgi      3,75"});
    const std::vector<aligned::line_view> views = aligned::views_of(lines, 0, lines.size());
    // One cut after the codes and one before the amounts; losing the first would merge the codes
    // with the names.
    EXPECT_EQ(aligned::gutter_cuts(views, {0, 0, 0}).size(), 2u);
}

TEST(AlignedStages, RegionsEndAtAGapWiderThanTheUsualOne) {
    // [what ends a table] a blank line ends a block unless the next row keeps its columns.
    const auto lines = lines_of({"Kod    Ürün      Tutar", "A-1    Kalem     12,50",
                                 "B-2    Silgi      3,75", "", "", "Bir paragraf satırı."});
    std::vector<aligned::line_view> views = aligned::views_of(lines, 0, lines.size());
    // The gaps are set by hand here, before the stage that reads them. They come to 2 pt between
    // the table's rows and 26 pt above the paragraph, from the third row's bottom at 34 to the
    // paragraph's top at 60. The loop relies on one view per line in the same order, and starts at
    // 1 because the first line has none above it.
    for (size_t i = 1; i < views.size(); ++i)
        views[i].gap_above = lines[i].box.y0 - lines[i - 1].box.y1;
    const auto regions = aligned::lines_to_regions(views);
    // The two blank rows made no lines, so there are four views, and the paragraph is number 3.
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].first, 0u);
    EXPECT_EQ(regions[0].last, 3u);
    EXPECT_EQ(regions[1].first, 3u);
}

TEST(AlignedStages, AHeaderOnTwoLinesIsOneRow) {
    // [what ends a table] "Birim" over "Fiyat": text-only lines over the rows, set tight.
    aligned::row_grid g;
    // One cut makes two columns, hence the two cells in each row below.
    g.cuts = {50};
    auto row = [](const char* a, const char* b, double y0) {
        aligned::built_row r;
        // An empty text becomes a missing cell, as the second header line has nothing under
        // "Ürün".
        for (const char* text : {a, b})
            r.cells.push_back(*text ? std::optional<std::string>(text) : std::nullopt);
        // Two entries, as many as the row has cells; a row with more columns would need this list
        // to grow with it.
        r.spanned = {0, 0};
        r.y0 = y0;
        r.y1 = y0 + 10;
        return r;
    };
    // The distances carry the case. The header's lines touch, 0 to 10 and 10 to 20, then 10 pt are
    // free before the first item at 30, and the items follow each other 2 pt apart.
    g.rows = {row("Ürün", "Birim", 0), row("", "Fiyat", 10), row("Kalem", "12,50", 30),
              row("Silgi", "3,75", 42), row("Defter", "25,00", 54)};
    // Works on the grid in place, so the checks below read the same `g`.
    aligned::join_header_rows(g);
    // Five rows become four: the header's two lines are joined and the three items stay apart.
    ASSERT_EQ(g.rows.size(), 4u);
    // The parts are joined by a line break, upper line first, so the header still shows how it was
    // set.
    EXPECT_EQ(g.rows[0].cells[1].value_or(""), "Birim\nFiyat");
}

}  // namespace
