// A known supplier's price list, end to end: the profile pass replaces every sheet.
#include <gtest/gtest.h>

#include "extraction/extract.hpp"
#include "fixture_pdf.hpp"
#include "ocr/ocr.hpp"
#include "profiles/profiles.hpp"
#include "temp_dir.hpp"

using cells::grid;

namespace {

// The first row of each supplier sheet expected below. Cells are compared by position, not by
// meaning: in a four-cell row the price "3.450,00" stays fourth, under "CCA (-18°C)", not under
// "Fiyat (KDV Dahil)".
const std::vector<std::string> HEADINGS = {
    "ETN Kodu", "AutoPower No", "Amper (Ah)",        "CCA (-18°C)", "Uzunluk",
    "Genişlik", "Yükseklik",    "Kutu Tabanı",       "Kutup Başı",  "Akü Ağırlığı",
    "Düzen",    "Kutu Tipi",    "Fiyat (KDV Dahil)", "Depozito"};

// Takes the row by value, so the caller's copy stays short. resize fills up with empty strings, so
// a four-cell row gains ten to reach the fourteen headings; a longer row would be cut off without
// notice.
std::vector<std::string> padded(std::vector<std::string> row) {
    row.resize(HEADINGS.size());
    return row;
}

cells::extraction_result extract(const std::string& path) {
    return extraction::extract_pdf(path, profiles::profile_pass);
}

}  // namespace

TEST(ProfilePass, RuledPriceListBecomesOneSheetUnderTheSuppliersHeadings) {
    testsupport::temp_dir dir;
    fixture::page p;
    p.texts.push_back({60, 60, "AutoPower Akü Fiyat Listesi 2026", 14});
    // Codes come solid, spaced and dashed. The expected grid keeps the first two as written, and
    // holds neither the dashed row, nor "EFB AUTOPOWER", nor the table's own heading row.
    fixture::add_ruled_table(p, 40, 100, {110, 60, 60, 80}, 20,
                             {{"ETN", "No", "Ah", "Fiyat"},
                              {"AUTOPOWER 12 Volt", "", "", ""},
                              {"600123456", "AP60", "60", "3.450,00"},
                              {"600 123 457", "AP62", "62", "3.600,00"},
                              {"EFB AUTOPOWER", "", "", ""},
                              {"600-123-458", "AP70", "70", "4.100,00"}});
    fixture::write_pdf(dir / "liste.pdf", {p});
    const auto r = extract(dir / "liste.pdf");
    EXPECT_EQ(r.profile, "AutoPower Akü");
    // ASSERT rather than EXPECT, since the next checks index sheets[0].
    ASSERT_EQ(r.sheets.size(), 1u);
    EXPECT_EQ(r.sheets[0].name, "AutoPower Akü");
    EXPECT_EQ(r.sheets[0].kind, "profil");
    EXPECT_EQ(r.sheets[0].rows, (grid{HEADINGS, padded({"AUTOPOWER 12 Volt"}),
                                      padded({"600123456", "AP60", "60", "3.450,00"}),
                                      padded({"600 123 457", "AP62", "62", "3.600,00"})}));
    EXPECT_FALSE(r.scanned);
}

TEST(ProfilePass, TextRowsAreGatheredToo) {
    testsupport::temp_dir dir;
    fixture::page p;
    p.texts.push_back({60, 60, "AUTOPOWER AGM SERİSİ"});
    // Three separate texts on one baseline, with no rules around them, must come back as one row
    // of three cells. No capacity is printed, so the price moves up to the third cell.
    p.texts.push_back({60, 90, "600 123 456"});
    p.texts.push_back({200, 90, "AP60"});
    p.texts.push_back({300, 90, "3.450,00"});
    fixture::write_pdf(dir / "liste.pdf", {p});
    const auto r = extract(dir / "liste.pdf");
    ASSERT_EQ(r.profile, "AutoPower Akü");
    EXPECT_EQ(r.sheets[0].rows, (grid{HEADINGS, padded({"AUTOPOWER AGM SERİSİ"}),
                                      padded({"600 123 456", "AP60", "3.450,00"})}));
}

TEST(ProfilePass, SignatureWithoutQualifyingRowsChangesNothing) {
    testsupport::temp_dir dir;
    fixture::page p;
    // The supplier's name is in the text, but the table's only code is "12". With no row to
    // gather, the profile stays unset and the ordinary sheet "S1" survives.
    p.texts.push_back({60, 60, "autopower bayi duyurusu"});
    fixture::add_ruled_table(p, 40, 100, {100, 100}, 20, {{"Kod", "Ad"}, {"12", "Akü"}});
    fixture::write_pdf(dir / "a.pdf", {p});
    const auto r = extract(dir / "a.pdf");
    EXPECT_FALSE(r.profile);
    ASSERT_EQ(r.sheets.size(), 1u);
    EXPECT_EQ(r.sheets[0].name, "S1");
}

TEST(ProfilePass, OcrWordsNeverSelectButOcrRowsAreGathered) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    testsupport::temp_dir dir;
    fixture::page src;
    src.texts.push_back({60, 100, "AUTOPOWER", 24});
    src.texts.push_back({60, 160, "600123456", 24});
    src.texts.push_back({360, 160, "AP60", 24});
    fixture::write_pdf(dir / "src.pdf", {src});
    // The same image serves both documents below, so the only difference between them is the cover
    // page with its real text.
    const auto scan = fixture::scanned_page(dir / "src.pdf", 0, 200);

    fixture::write_pdf(dir / "scan_only.pdf", {scan});
    const auto scanned = extract(dir / "scan_only.pdf");
    EXPECT_FALSE(scanned.profile);
    ASSERT_EQ(scanned.sheets.size(), 1u);
    EXPECT_EQ(scanned.sheets[0].kind, "ocr");

    // The cover's text layer selects the supplier, then the scanned page supplies the row. Neither
    // the cover line nor the large "AUTOPOWER" above the code is expected in the sheet.
    fixture::page cover;
    cover.texts.push_back({60, 60, "AutoPower fiyat listesi"});
    fixture::write_pdf(dir / "mixed.pdf", {cover, scan});
    const auto mixed = extract(dir / "mixed.pdf");
    EXPECT_EQ(mixed.profile, "AutoPower Akü");
    EXPECT_TRUE(mixed.ocr_used);  // kept although no "ocr" sheet remains
    ASSERT_EQ(mixed.sheets.size(), 1u);
    EXPECT_EQ(mixed.sheets[0].rows, (grid{HEADINGS, padded({"600123456", "AP60"})}));
}

TEST(ProfilePass, BorderlessPriceListKeepsEveryDataRow) {
    // Codes of nine digits in groups of three, a gap of a few points to the next column, small
    // print, section headings in the code column: every data row reaches the supplier's sheet.
    testsupport::temp_dir dir;
    fixture::page p;
    p.texts.push_back({40, 50, "AutoPower Akü Bayi Fiyat Listesi", 14, "bold"});
    grid expected{HEADINGS};
    double y = 80;
    // Draws one line and moves y down by 10, so the order of calls is the order on the page.
    auto row = [&](const std::vector<std::string>& cells) {
        const double xs[] = {40, 95, 140, 180};
        for (size_t k = 0; k < cells.size(); ++k) {
            double x = xs[k];
            // Columns 2 and 3 end at 170 and 210 whatever the width of their text.
            if (k >= 2) x += 30 - fixture::text_width(cells[k], 7.5);  // right-aligned
            if (!cells[k].empty()) p.texts.push_back({x, y, cells[k], 7.5});
        }
        y += 10;
    };
    // Drawn but not added to expected: HEADINGS stands in for it.
    row({"ETN Kodu", "AutoPower No", "Ah", "Fiyat"});
    for (int s = 0; s < 2; ++s) {
        const std::string section =
            s == 0 ? "AUTOPOWER 12 Volt STANDART" : "AUTOPOWER EFB START-STOP";
        row({section});
        expected.push_back(padded({section}));
        for (int i = 0; i < 6; ++i) {
            // Codes run from "600 100 450" to "600 115 455" without repeating, while "AP60" to
            // "AP65" and the prices recur in both sections. Rows alike in all but the code must
            // therefore both survive.
            const std::vector<std::string> cells = {
                "600 " + std::to_string(100 + 10 * s + i) + " 45" + std::to_string(i),
                "AP" + std::to_string(60 + i), std::to_string(60 + i),
                std::to_string(3 + i) + ".450,00"};
            row(cells);
            expected.push_back(padded(cells));
        }
    }
    fixture::write_pdf(dir / "liste.pdf", {p});
    const auto r = extract(dir / "liste.pdf");
    ASSERT_EQ(r.profile, "AutoPower Akü");
    // Compares the whole grid, so a lost, merged or reordered row fails: the headings, two
    // sections and twelve data rows.
    EXPECT_EQ(r.sheets[0].rows, expected);
}
