// Our own business documents scanned as an office scanner does (200 dpi, grey, JPEG), read
// back with the real Tesseract: each must give the sheets its digital page gives, named and
// shaped alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extraction/extract.hpp"
#include "fixture_pdf.hpp"
#include "ocr/ocr.hpp"
#include "platform/platform.hpp"
#include "temp_dir.hpp"

namespace {

// The first page of `source` rendered at `dpi` and stored as a grey JPEG of quality 85.
fixture::page grey_scan(const std::string& source, int dpi) {
    return fixture::through_convert(fixture::scanned_page(source, 0, dpi),
                                    {"-colorspace", "Gray", "-quality", "85"});
}

// Each sheet as its name and shape, "S1-T1 9x2".
std::vector<std::string> shapes(const std::vector<cells::sheet>& sheets) {
    std::vector<std::string> out;
    for (const auto& s : sheets) {
        size_t cols = 0;
        for (const auto& r : s.rows) cols = std::max(cols, r.size());
        out.push_back(s.name + " " + std::to_string(s.rows.size()) + "x" + std::to_string(cols));
    }
    return out;
}

}  // namespace

TEST(OcrDocumentScan, ScannedDocumentsGiveTheSheetsOfTheirDigitalPages) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    struct scan_case {
        std::string name, shows;
    };
    const scan_case cases[] = {
        // Blocks of labels and values side by side, their lines at heights of their own, one
        // label's "Ö" read as a dot over an "O".
        {"bill_elektrik", "label and value blocks side by side"},
        // Boxes of labels with amounts set flush right, one word's box cut inside its last
        // letter.
        {"card_summary", "summary boxes with amounts flush right"},
        // Three copies of a receipt side by side, each item table's header row boxed in rules
        // no taller than the row.
        {"earsiv_plain_copies", "a header row boxed with short rules down"},
        // A bank table without rules in a typewriter face: its IBANs' groups stand a letter's
        // width apart, as its bank names' words do.
        {"einvoice_karadeniz", "a typewriter face's spaces within cells"},
        // Two boxes side by side, the right one's text a point higher on the digital page.
        {"slip_muhtasar", "boxes side by side read left to right"},
    };
    testsupport::temp_dir dir;
    for (const auto& c : cases) {
        const std::string digital =
            VARNEKO_SOURCE_DIR "/tests/documents/" + c.name + "_chromium.pdf";
        fixture::write_pdf(dir / "scan.pdf", {grey_scan(digital, 200)});
        const auto twin = extraction::extract_pdf(digital);
        const auto scan = extraction::extract_pdf(dir / "scan.pdf");
        EXPECT_EQ(shapes(scan.sheets), shapes(twin.sheets)) << c.name << ": " << c.shows;
    }
}

TEST(OcrDocumentScan, ShadedBoxOfLabelsWithAmountsIsATableAsOnItsDigitalPage) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    // Side by side under a title: a box ruled round its labels with amounts, and one shaded
    // light grey with no rule at all; each holds three labels with amounts set flush right.
    fixture::page src;
    src.texts.push_back({60, 60, "Ödeme Özeti", 10});
    const std::vector<std::pair<std::string, std::string>> left = {{"Ödenecek Vergi", "256.891,02"},
                                                                   {"Damga Vergisi", "443,90"},
                                                                   {"Gecikme Faizi", "0,00"}},
                                                           right = {{"Devreden KDV", "1.204,00"},
                                                                    {"Önceki Dönemden", "310,45"},
                                                                    {"İade Edilecek", "0,00"}};
    src.boxes.push_back({56, 80, 220, 62});
    src.boxes.push_back({316, 80, 220, 62, true, 0.8, 0.9});
    for (size_t i = 0; i < left.size(); ++i) {
        const double y = 100 + 16.0 * static_cast<double>(i);
        src.texts.push_back({62, y, left[i].first, 9});
        src.texts.push_back({270 - fixture::text_width(left[i].second, 9), y, left[i].second, 9});
        src.texts.push_back({322, y, right[i].first, 9});
        src.texts.push_back({530 - fixture::text_width(right[i].second, 9), y, right[i].second, 9});
    }
    testsupport::temp_dir dir;
    fixture::write_pdf(dir / "src.pdf", {src});
    const auto twin = extraction::extract_pdf(dir / "src.pdf");
    ASSERT_EQ(shapes(twin.sheets), (std::vector<std::string>{"S1-T1 3x2", "S1-T2 3x2"}));
    // At 300 dpi the JPEG's ringing round the letters lifts the shade beside them over the
    // band's own.
    for (const int dpi : {200, 300}) {
        fixture::write_pdf(dir / "scan.pdf", {grey_scan(dir / "src.pdf", dpi)});
        const auto scan = extraction::extract_pdf(dir / "scan.pdf");
        EXPECT_EQ(shapes(scan.sheets), shapes(twin.sheets)) << dpi << " dpi";
    }
}

TEST(OcrDocumentScan, SmallGreyCellsOfARuledTableAreReadAt150Dpi) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    // A ruled item table printed in grey (#666) at 6.5 pt, scanned at 150 dpi: its row numbers
    // and rates keep only a few pixels under the usual ink level.
    fixture::page src;
    const std::vector<std::vector<std::string>> cells = {
        {"Sıra", "Mal Hizmet", "Miktar", "KDV Oranı", "Tutar"},
        {"1", "SOĞUK HADDE FAZ-2", "1,0 Adet", "%20,00", "0,00 TL"},
        {"2", "BORU KESİM İŞÇİLİĞİ", "3,0 Adet", "%10,00", "425,00 TL"},
        {"3", "SAC BÜKÜM", "12,5 Kg", "%20,00", "1.210,40 TL"},
    };
    fixture::add_ruled_table(src, 40, 80, {40, 170, 80, 80, 90}, 16, cells, 6.5);
    testsupport::temp_dir dir;
    fixture::write_pdf(dir / "src.pdf", {src});
    fixture::write_pdf(dir / "scan.pdf",
                       {fixture::through_convert(
                           fixture::scanned_page(dir / "src.pdf", 0, 150),
                           {"-colorspace", "Gray", "+level", "40%,100%", "-quality", "85"})});
    const auto scan = extraction::extract_pdf(dir / "scan.pdf");
    ASSERT_EQ(scan.sheets.size(), 1u);
    const auto& rows = scan.sheets[0].rows;
    ASSERT_EQ(rows.size(), cells.size());
    for (size_t r = 1; r < cells.size(); ++r) {
        ASSERT_EQ(rows[r].size(), cells[r].size());
        EXPECT_EQ(rows[r][0], cells[r][0]) << "row " << r;
        EXPECT_EQ(rows[r][3], cells[r][3]) << "row " << r;
    }
}

TEST(OcrDocumentScan, AmountsInNoTableOfAScannedPageAreToldAsOnItsDigitalPage) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    // A sender's lines, a ruled table, and under it a line with an amount that no table holds.
    fixture::page src;
    const char* const sender[] = {"Mavi Liman Gıda Ticaret Limited Şirketi",
                                  "Kordon Boyu Caddesi No:5 Alsancak Konak",
                                  "Vergi Dairesi Kordon ve Vergi Numarası 6120047781"};
    for (size_t i = 0; i < 3; ++i) src.texts.push_back({60, 60 + 14.0 * i, sender[i], 10});
    fixture::add_ruled_table(src, 60, 120, {200, 120}, 20,
                             {{"Açıklama", "Tutar"}, {"Kira", "12.000,00"}, {"Aidat", "850,00"}});
    src.texts.push_back({60, 300, "Önceki dönemden devreden 18.402,55", 10});
    testsupport::temp_dir dir;
    fixture::write_pdf(dir / "src.pdf", {src});
    fixture::write_pdf(dir / "scan.pdf", {grey_scan(dir / "src.pdf", 200)});
    const auto twin = extraction::extract_pdf(dir / "src.pdf");
    const auto scan = extraction::extract_pdf(dir / "scan.pdf");
    const auto amount_row = [](const cells::extraction_result& r) {
        for (const auto& o : r.outside)
            for (const auto& row : o.rows)
                for (const auto& c : row)
                    if (c.find("18.402,55") != std::string::npos) return row;
        return std::vector<std::string>{};
    };
    ASSERT_EQ(twin.outside.size(), 1u);
    ASSERT_EQ(scan.outside.size(), 1u);
    EXPECT_EQ(scan.outside[0].page, 1);
    EXPECT_EQ(scan.outside[0].amounts, twin.outside[0].amounts);
    EXPECT_EQ(amount_row(scan), amount_row(twin));
}
