// Logos, QR and bar codes and signatures on a scanned page give no cells: the table beside them
// comes back as its digital twin gives it, with the real Tesseract.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <stdexcept>

#include "extraction/extract.hpp"
#include "fixture_pdf.hpp"
#include "ocr/ocr.hpp"
#include "ocr_stages.hpp"
#include "platform/platform.hpp"
#include "temp_dir.hpp"

namespace {

constexpr int DPI = 200;
constexpr double K = DPI / 72.0;  // pixels a point

// A QR code's look: a random matrix of square modules with the three finder squares, `n`
// modules of `module` points from (x, y).
std::string qr_code(double x, double y, int n, double module, unsigned seed) {
    std::mt19937 rng(seed);
    std::ostringstream mvg;
    auto square = [&](int col, int row, int size) {
        mvg << "rectangle " << (x + col * module) * K << "," << (y + row * module) * K << " "
            << (x + (col + size) * module) * K - 1 << "," << (y + (row + size) * module) * K - 1
            << "\n";
    };
    auto finder = [&](int col, int row) {
        mvg << "fill black\n";
        square(col, row, 7);
        mvg << "fill white\n";
        square(col + 1, row + 1, 5);
        mvg << "fill black\n";
        square(col + 2, row + 2, 3);
    };
    mvg << "fill black\n";
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const bool in_finder =
                (r < 8 && c < 8) || (r < 8 && c >= n - 8) || (r >= n - 8 && c < 8);
            if (!in_finder && rng() % 2) square(c, r, 1);
        }
    finder(0, 0);
    finder(n - 7, 0);
    finder(0, n - 7);
    return mvg.str();
}

// Bars of one to three units wide, white between them of one or two.
std::string bar_code(double x, double y, double height, unsigned seed) {
    std::mt19937 rng(seed);
    std::ostringstream mvg;
    mvg << "fill black\n";
    const double unit = 1.1;
    for (int i = 0; i < 60; ++i) {
        const double w = unit * static_cast<double>(1 + rng() % 3);
        mvg << "rectangle " << x * K << "," << y * K << " " << (x + w) * K << ","
            << (y + height) * K << "\n";
        x += w + unit * static_cast<double>(1 + rng() % 2);
    }
    return mvg.str();
}

// A scribbled signature and a round logo with a bar across it.
std::string signature_and_logo() {
    std::ostringstream mvg;
    mvg << "fill none\nstroke black\nstroke-width " << 1.4 * K << "\n";
    mvg << "path 'M " << 380 * K << "," << 700 * K << " C " << 400 * K << "," << 650 * K << " "
        << 420 * K << "," << 740 * K << " " << 440 * K << "," << 690 * K << " S " << 470 * K << ","
        << 640 * K << " " << 490 * K << "," << 710 * K << " S " << 520 * K << "," << 660 * K << " "
        << 540 * K << "," << 695 * K << "'\n";
    mvg << "stroke none\nfill black\n";
    mvg << "circle " << 90 * K << "," << 70 * K << " " << 90 * K << "," << 40 * K << "\n";
    mvg << "fill white\nrectangle " << 65 * K << "," << 62 * K << " " << 115 * K << "," << 76 * K
        << "\n";
    return mvg.str();
}

// The page scanned at DPI with the figures drawn over it.
fixture::page scanned_with_figures(const std::string& source, int index) {
    fixture::page scan = fixture::scanned_page(source, index, DPI);
    const std::string mvg = qr_code(440, 30, 29, 2.6, 7 + static_cast<unsigned>(index)) +
                            bar_code(60, 330, 40, 11) + signature_and_logo();
    const auto r = platform::run_capture({"convert", "png:-", "-draw", mvg, "-blur", "0x0.5",
                                          "-colorspace", "Gray", "-quality", "80", "jpeg:-"},
                                         scan.images.at(0).bytes);
    if (r.exit_code != 0 || r.out.empty()) throw std::runtime_error("convert failed: " + r.err);
    scan.images.at(0).bytes = r.out;
    return scan;
}

}  // namespace

TEST(OcrFigures, LogosCodesAndSignaturesGiveNoCells) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    testsupport::temp_dir dir;
    // A table beside the figures, and text among them: noise read from a figure would be a
    // cell of the table or of the page's text sheet.
    fixture::page table_page, text_page;
    table_page.texts.push_back({160, 75, "Satış Faturası", 14});
    fixture::add_ruled_table(table_page, 60, 150, {70, 190, 90, 90}, 24,
                             {{"Kod", "Ürün Adı", "Miktar", "Tutar"},
                              {"A-100", "Çelik vida 4x40", "12", "1.234,50"},
                              {"B-200", "Şerit metre 5 m", "3", "89,90"},
                              {"C-300", "Ağır iş eldiveni", "20", "450,00"},
                              {"D-400", "Gül kurusu çay", "7", "426,20"}},
                             10);
    const char* const lines[] = {"Demir Ticaret Ltd.", "Atatürk Cad. No: 12 Konak",
                                 "Vergi No: 1234567890", "Ödeme vadesi 30 gündür.",
                                 "Teslim alan: Ahmet Kaya"};
    for (size_t i = 0; i < std::size(lines); ++i)
        text_page.texts.push_back({150, 120 + 40.0 * static_cast<double>(i), lines[i], 11});
    fixture::write_pdf(dir / "src.pdf", {table_page, text_page});
    const auto twin = extraction::extract_pdf(dir / "src.pdf");
    ASSERT_EQ(twin.sheets.size(), 2u);

    fixture::write_pdf(dir / "scan.pdf", {scanned_with_figures(dir / "src.pdf", 0),
                                          scanned_with_figures(dir / "src.pdf", 1)});
    const auto got = extraction::extract_pdf(dir / "scan.pdf");
    ASSERT_EQ(got.sheets.size(), twin.sheets.size());
    for (size_t i = 0; i < twin.sheets.size(); ++i)
        EXPECT_EQ(got.sheets[i].name, twin.sheets[i].name);
    EXPECT_EQ(got.sheets[0].rows, twin.sheets[0].rows);
    // The text sheet: its lines alone, one cell each (a letter's mark may go unread in text
    // outside tables; noise would be rows and cells of its own).
    ASSERT_EQ(got.sheets[1].rows.size(), twin.sheets[1].rows.size());
    for (size_t r = 0; r < twin.sheets[1].rows.size(); ++r)
        EXPECT_EQ(got.sheets[1].rows[r].size(), twin.sheets[1].rows[r].size()) << r;
    EXPECT_EQ(got.sheets[1].rows[2], twin.sheets[1].rows[2]);  // "Vergi No: 1234567890"
}

// What erasing leaves of a box's heavy frame, a line as tall as the box and a stroke wide, is no
// figure: the bank names set against it would go with it. Bars side by side are a bar code.
TEST(OcrFigures, ALoneLineIsNoFigureButBarsSideBySideAre) {
    const int w = 600, h = 800, word = 20;  // pixels
    ocr::ink_map ink{w, h, std::vector<bool>(static_cast<size_t>(w) * h, false)};
    auto paint = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) ink.dark[static_cast<size_t>(y * w + x)] = true;
    };
    paint(40, 50, 46, 650);                                          // the frame's remnant
    for (int y = 60; y < 640; y += 40) paint(48, y, 120, y + word);  // names against it
    EXPECT_TRUE(ocr::find_figures(ink, word).empty());
    for (int x = 300; x < 420; x += 8) paint(x, 100, x + 3, 180);  // a bar code's bars
    const auto figures = ocr::find_figures(ink, word);
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_GE(figures[0].x0, 300);
}
