// Rates and amounts in the faces offices print with, at the resolutions scanners use, read by
// the real Tesseract: each "%", "₺" and "TL" must come back where the page shows it.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "ocr_stages.hpp"
#include "platform/platform.hpp"

namespace {

// Arial's, Times' and Calibri's metrics (Liberation, Carlito), and DejaVu Sans, the wide sans
// that stands for Verdana too.
const char* const FACES[] = {"Liberation-Sans", "Liberation-Serif", "Carlito", "DejaVu-Sans"};
const int DPIS[] = {150, 200, 300};

const std::vector<std::vector<std::string>> ROWS = {
    {"Oran", "Tutar"},  {"%20,00", "1.234,56 ₺"}, {"% 20", "12,50 TL"},     {"%8", "426,20 ₺"},
    {"%1", "89,90 TL"}, {"%10", "-45,00 ₺"},      {"%18,50", "7.005,10 TL"}};

std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Whether ImageMagick draws the text in the face at all: faces without a glyph draw nothing.
bool face_draws(const std::string& face, const std::string& text) {
    const auto r = platform::run_capture(
        {"convert", "-size", "80x80", "xc:white", "-font", face, "-pointsize", "48", "-draw",
         "text 10,60 '" + escaped(text) + "'", "-format", "%[fx:mean<1]", "info:"},
        "");
    return r.exit_code == 0 && r.out == "1";
}

// A small ruled table of the rows in `face` at `dpi`, blurred a little as a scanner does; its
// text in `ink` (ImageMagick's colour names) at `size` points.
ocr::gray_image scan(const std::string& face, int dpi,
                     const std::vector<std::vector<std::string>>& rows,
                     const std::string& ink = "black", double size = 10) {
    const double k = dpi / 72.0, row_h = 24, x0 = 20, y0 = 20;
    const double widths[] = {80, 110};
    std::ostringstream mvg;
    mvg << "font '" << face << "'\nfont-size " << size * k << "\nfill " << ink
        << "\ntext-anchor end\n";
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < 2; ++c) {
            const double right = x0 + widths[0] + (c ? widths[1] : 0) - 6;
            mvg << "text " << right * k << "," << (y0 + row_h * static_cast<double>(r) + 16) * k
                << " '" << escaped(rows[r][c]) << "'\n";
        }
    const double bottom = y0 + row_h * static_cast<double>(rows.size()),
                 right = x0 + widths[0] + widths[1];
    mvg << "stroke black\nstroke-width " << 0.8 * k << "\nfill none\n";
    for (size_t r = 0; r <= rows.size(); ++r) {
        const double y = (y0 + row_h * static_cast<double>(r)) * k;
        mvg << "line " << x0 * k << "," << y << " " << right * k << "," << y << "\n";
    }
    for (double x : {x0, x0 + widths[0], right})
        mvg << "line " << x * k << "," << y0 * k << " " << x * k << "," << bottom * k << "\n";
    const int w = static_cast<int>((right + x0) * k), h = static_cast<int>((bottom + y0) * k);
    const auto r = platform::run_capture(
        {"convert", "-size", std::to_string(w) + "x" + std::to_string(h), "xc:white", "-draw",
         mvg.str(), "-blur", "0x0.5", "-colorspace", "Gray", "-depth", "8", "pgm:-"},
        "");
    // A binary PGM: "P5 width height 255" and one byte a pixel.
    std::istringstream in(r.out);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    if (r.exit_code != 0 || magic != "P5" || maxval != 255)
        throw std::runtime_error("convert failed");
    ocr::gray_image img{width, height, {}};
    img.px.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    in.read(reinterpret_cast<char*>(img.px.data()), static_cast<std::streamsize>(img.px.size()));
    return img;
}

}  // namespace

TEST(OcrFaces, RatesAndAmountsKeepTheirSignsInOfficeFaces) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    for (const char* face : FACES) {
        // A face with no "₺" cannot print it: its amounts are drawn and expected without one.
        const bool lira = face_draws(face, "₺");
        if (!face_draws(face, "%")) {
            ADD_FAILURE() << face << " is not installed (scripts/setup.sh --tests)";
            continue;
        }
        auto rows = ROWS;
        if (!lira)
            for (auto& row : rows)
                if (row[1].ends_with(" ₺")) row[1].resize(row[1].size() - std::string(" ₺").size());
        for (int dpi : DPIS) {
            const ocr::ocr_reading read = ocr::ocr_image_page(scan(face, dpi, rows), dpi);
            ASSERT_EQ(read.tables.size(), 1u) << face << " at " << dpi << " dpi";
            const auto& cells = read.tables[0].cells;
            ASSERT_EQ(cells.size(), rows.size()) << face << " at " << dpi << " dpi";
            for (size_t r = 0; r < rows.size(); ++r)
                for (size_t c = 0; c < 2; ++c)
                    EXPECT_EQ(cells[r].at(c).value_or(""), rows[r][c])
                        << face << " at " << dpi << " dpi" << (lira ? "" : " (no ₺ glyph)");
        }
    }
}

// An e-invoice printed straight to an image sets its cells in grey, small: at the usual ink
// level its glyphs come apart, and a "%" seems a word apart from its rate ("% 0,17").
TEST(OcrFaces, GreyPrintKeepsItsSignsAndWords) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    const std::vector<std::vector<std::string>> rows = {
        {"Tip", "Oran"}, {"SATIS", "%20,00"}, {"TICARIFATURA", "%0,17"}, {"YAPILMASI", "%10,00"}};
    // A scanned page is drawn at 300 dpi whatever the scanner's resolution.
    const ocr::ocr_reading read =
        ocr::ocr_image_page(scan("Liberation-Sans", 300, rows, "gray45", 8), 300);
    ASSERT_EQ(read.tables.size(), 1u);
    const auto& cells = read.tables[0].cells;
    ASSERT_EQ(cells.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < 2; ++c) EXPECT_EQ(cells[r].at(c).value_or(""), rows[r][c]);
}
