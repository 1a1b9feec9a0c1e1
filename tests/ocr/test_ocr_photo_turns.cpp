// Photos whose paper or text lies turned: the paper's corners found however far it is turned,
// lines running down the page told from lines running across, and a page upside down told by
// the real Tesseract.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "fixture_photo.hpp"
#include "ocr/ocr.hpp"
#include "photo_stages.hpp"
#include "reader/pdf.hpp"
#include "temp_dir.hpp"

namespace {

constexpr double PI = 3.14159265358979323846;

// A grey, speckled table with a light rectangle of paper turned `degrees` about the middle.
reader::pixmap turned_paper(double degrees, ocr::quad& corners) {
    constexpr int W = 1000, H = 1000;
    const double t = degrees * PI / 180, half_w = 150, half_h = 260;
    const double local[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (size_t k = 0; k < 4; ++k) {
        const double x = local[k][0] * half_w, y = local[k][1] * half_h;
        corners[k] = {W / 2.0 + x * std::cos(t) - y * std::sin(t),
                      H / 2.0 + x * std::sin(t) + y * std::cos(t)};
    }
    reader::pixmap p{W, H, std::vector<unsigned char>(static_cast<size_t>(W) * H * 3)};
    std::mt19937 rng(3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The point in the paper's own frame.
            const double dx = x + 0.5 - W / 2.0, dy = y + 0.5 - H / 2.0;
            const double u = dx * std::cos(t) + dy * std::sin(t),
                         v = -dx * std::sin(t) + dy * std::cos(t);
            const bool on = std::abs(u) < half_w && std::abs(v) < half_h;
            for (int k = 0; k < 3; ++k)
                p.rgb[(static_cast<size_t>(y) * W + x) * 3 + k] =
                    static_cast<unsigned char>(on ? 235 + rng() % 10 : 110 + rng() % 30);
        }
    return p;
}

// Rows of letter-sized marks a letter's width apart, lines further apart than letters are tall.
ocr::gray_image lines_of_letters() {
    ocr::gray_image g{600, 500, std::vector<unsigned char>(600 * 500, 255)};
    for (int line = 0; line < 10; ++line)
        for (int i = 0; i < 24; ++i)
            for (int y = 20 + 45 * line; y < 42 + 45 * line; ++y)
                for (int x = 10 + 22 * i; x < 24 + 22 * i; ++x)
                    g.px[static_cast<size_t>(y) * 600 + x] = 0;
    return g;
}

}  // namespace

TEST(PhotoTurns, PaperTurnedFarHasItsCornersFoundInItsOwnOrder) {
    for (const double degrees : {0.0, 12.0, -25.0, 40.0}) {
        SCOPED_TRACE(degrees);
        ocr::quad expected;
        const reader::pixmap photo = turned_paper(degrees, expected);
        const auto found = ocr::find_paper(photo);
        ASSERT_TRUE(found);
        for (size_t k = 0; k < 4; ++k) {
            // Within a block and a half of the map the paper is found on, moved inwards.
            EXPECT_NEAR((*found)[k].x, expected[k].x, 9) << k;
            EXPECT_NEAR((*found)[k].y, expected[k].y, 9) << k;
        }
    }
}

TEST(PhotoTurns, QuarterTurnsMovePixelsAsTheyShow) {
    ocr::gray_image g{3, 2, {1, 2, 3, 4, 5, 6}};  // rows "1 2 3" and "4 5 6"
    const std::pair<int, std::vector<unsigned char>> cases[] = {
        {0, {1, 2, 3, 4, 5, 6}}, {1, {4, 1, 5, 2, 6, 3}}, {2, {6, 5, 4, 3, 2, 1}},
        {3, {3, 6, 2, 5, 1, 4}}, {4, {1, 2, 3, 4, 5, 6}}, {-1, {3, 6, 2, 5, 1, 4}}};
    for (const auto& [quarters, px] : cases) {
        const ocr::gray_image t = ocr::turned(g, quarters);
        EXPECT_EQ(t.px, px) << quarters;
        EXPECT_EQ(t.width, quarters % 2 ? 2 : 3) << quarters;
    }
}

TEST(PhotoTurns, LinesRunningDownThePageAreTold) {
    const ocr::gray_image page = lines_of_letters();
    EXPECT_FALSE(ocr::lines_run_down(ocr::ink_pieces(page)));
    EXPECT_TRUE(ocr::lines_run_down(ocr::ink_pieces(ocr::turned(page, 1))));
    EXPECT_TRUE(ocr::lines_run_down(ocr::ink_pieces(ocr::turned(page, 3))));
    // Their letters' height is measured across the picture when they lie sideways.
    const auto sideways = ocr::ink_pieces(ocr::turned(page, 1));
    EXPECT_EQ(ocr::letter_height(sideways, true), 22);
    // A few marks say nothing.
    ocr::gray_image few{200, 200, std::vector<unsigned char>(200 * 200, 255)};
    for (int y = 20; y < 180; ++y)
        for (int x = 90; x < 104; ++x) few.px[static_cast<size_t>(y) * 200 + x] = 0;
    EXPECT_FALSE(ocr::lines_run_down(ocr::ink_pieces(few)));
}

TEST(PhotoTurns, AReceiptUpsideDownIsToldByTesseract) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    testsupport::temp_dir dir;
    fixture::write_pdf(dir / "r.pdf", {fixture::receipt_page(fixture::make_receipt(4))});
    const ocr::gray_image page =
        ocr::to_gray(reader::pdf_render_rgb(reader::pdf_open(dir / "r.pdf"), 0, 300 / 72.0));
    EXPECT_FALSE(ocr::reads_upside_down(page));
    EXPECT_TRUE(ocr::reads_upside_down(ocr::turned(page, 2)));
}
