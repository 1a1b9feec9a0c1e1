// Photographed pages: the paper found against its background, lit evenly, and phone photos of
// receipts read through the whole pass with the real Tesseract.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <sstream>

#include "extraction/extract.hpp"
#include "fixture_photo.hpp"
#include "ocr/ocr.hpp"
#include "photo_stages.hpp"
#include "temp_dir.hpp"

using cells::grid;

namespace {

// A grey, speckled table with a white quadrilateral of paper on it.
reader::pixmap paper_on_table(const ocr::quad& q, int w, int h) {
    reader::pixmap p{w, h, std::vector<unsigned char>(static_cast<size_t>(w) * h * 3)};
    // A fixed seed gives the same speckle on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    // A point is on the paper when no edge has it on its outer side. With y growing downwards the
    // corners must run clockwise as seen: for the edge (130, 90) to (610, 120), the point (360,
    // 500) gives 480 * 410 - 30 * 230 = 189900, which is not negative. The other order would leave
    // nothing inside.
    const auto inside = [&](double x, double y) {
        for (size_t k = 0; k < 4; ++k) {
            const auto a = q[k], b = q[(k + 1) % 4];
            if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0) return false;
        }
        return true;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Tested at the pixel's centre. Paper gets 235 to 244 and table 110 to 139, drawn anew
            // for each channel, so the two ranges stay apart.
            const bool on = inside(x + 0.5, y + 0.5);
            for (int k = 0; k < 3; ++k)
                p.rgb[(static_cast<size_t>(y) * w + x) * 3 + k] =
                    static_cast<unsigned char>(on ? 235 + rng() % 10 : 110 + rng() % 30);
        }
    return p;
}

// Each part must equal a whole cell, wherever it stands in the row, and further cells do no harm.
// A line broken over two rows does not count, as all parts are looked for in one row.
bool holds_row(const std::vector<grid>& sheets, const std::vector<std::string>& parts) {
    for (const auto& g : sheets)
        for (const auto& row : g) {
            bool all = true;
            for (const auto& p : parts)
                all = all && std::find(row.begin(), row.end(), p) != row.end();
            if (all) return true;
        }
    return false;
}

}  // namespace

TEST(PhotoPaper, CornersAreFoundAndAPageWithoutBackgroundHasNone) {
    const ocr::quad q{{{130, 90}, {610, 120}, {590, 900}, {110, 860}}};
    const auto found = ocr::find_paper(paper_on_table(q, 720, 1000));
    ASSERT_TRUE(found);
    for (size_t k = 0; k < 4; ++k) {
        // Within a block and a half of the map the paper is found on, moved inwards.
        EXPECT_NEAR((*found)[k].x, q[k].x, 8) << k;
        EXPECT_NEAR((*found)[k].y, q[k].y, 8) << k;
    }
    // Corners 5 pixels outside the 720 x 1000 picture put every pixel on the paper, so no table is
    // left to tell it from.
    const ocr::quad whole{{{-5, -5}, {725, -5}, {725, 1005}, {-5, 1005}}};
    EXPECT_FALSE(ocr::find_paper(paper_on_table(whole, 720, 1000)));
}

TEST(PhotoPaper, StraighteningMapsTheCornersToTheRectangle) {
    const ocr::quad q{{{130, 90}, {610, 120}, {590, 900}, {110, 860}}};
    reader::pixmap p = paper_on_table(q, 720, 1000);
    // A dark mark near each corner of the paper.
    const auto mark = [&](double x, double y) {
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx)
                for (int k = 0; k < 3; ++k)
                    p.rgb[(static_cast<size_t>(y + dy) * p.width + static_cast<size_t>(x + dx)) *
                              3 +
                          k] = 0;
    };
    // Each mark is centred 30 pixels from its corner towards the middle of the picture, both ways:
    // (130, 90) gives (160, 120) and (590, 900) gives (560, 870).
    for (const auto& c : q) mark(c.x + (c.x < 360 ? 30 : -30), c.y + (c.y < 500 ? 30 : -30));
    const reader::pixmap flat = ocr::straighten(p, q);
    // The expected size comes from the lengths of the paper's edges: top and bottom are about 481
    // and 482 pixels, left and right about 770 and 780, with 775 between them.
    EXPECT_NEAR(flat.width, 480, 6);
    EXPECT_NEAR(flat.height, 775, 8);
    const auto dark = [&](int x, int y) {
        return flat.rgb[(static_cast<size_t>(y) * flat.width + x) * 3] < 60;
    };
    const int w = flat.width, h = flat.height;
    EXPECT_TRUE(dark(30, 30) && dark(w - 31, 30) && dark(w - 31, h - 31) && dark(30, h - 31));
}

TEST(PhotoLight, UnevenLightAndACastLeaveWhitePaperAndBlackInk) {
    reader::pixmap p{400, 300, std::vector<unsigned char>(400 * 300 * 3)};
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const bool ink = (x / 20) % 3 == 1 && (y / 10) % 3 == 1;  // letter-sized marks
            // The light rises from 0.55 at the left to almost 1 at the right. With the cast, paper
            // runs from 103 (250 * 0.55 * 0.75, third channel) to 249 (first channel at the
            // right), while ink stays below 30.
            const double light = 0.55 + 0.45 * x / 400.0;
            const double cast[3] = {1.0, 0.9, 0.75};
            for (int k = 0; k < 3; ++k)
                p.rgb[(static_cast<size_t>(y) * 400 + x) * 3 + k] =
                    static_cast<unsigned char>((ink ? 30 : 250) * light * cast[k]);
        }
    const ocr::gray_image g = ocr::even_light(p);
    // The darkest paper pixel and the lightest ink pixel are kept, so a single bad pixel, even at
    // the edge of a mark, fails the test.
    int paper_min = 255, ink_max = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const bool ink = (x / 20) % 3 == 1 && (y / 10) % 3 == 1;
            if (ink)
                ink_max = std::max<int>(ink_max, g.at(x, y));
            else
                paper_min = std::min<int>(paper_min, g.at(x, y));
        }
    EXPECT_GE(paper_min, 235);
    EXPECT_LE(ink_max, 60);
}

TEST(PhotoLight, LettersAreMeasured) {
    ocr::gray_image g{300, 100, std::vector<unsigned char>(300 * 100, 255)};
    for (int i = 0; i < 10; ++i)
        for (int y = 30; y < 52; ++y)
            for (int x = 10 + 25 * i; x < 24 + 25 * i; ++x)
                g.px[static_cast<size_t>(y) * 300 + x] = 0;
    EXPECT_EQ(ocr::letter_height(g), 22);
}

namespace {

// How well a receipt came back: item lines whole (name, rate and amount in one row), totals
// whole (label and amount), rows sharing no word with the receipt; and what was read.
struct receipt_score {
    size_t items = 0, totals = 0, junk = 0;
    std::string read;
};

std::set<std::string> printed_words(const fixture::receipt& r) {
    std::set<std::string> out{"TEŞEKKÜR", "EDERİZ"};  // the receipt's last line
    const auto add = [&](const std::string& s) {
        std::istringstream in(s);
        for (std::string w; in >> w;) out.insert(w);
    };
    for (const auto& line : r.heading) add(line);
    for (const auto& it : r.items) add(it.name + " " + it.rate + " " + it.amount);
    for (const auto& t : r.totals) add(t[0] + " " + t[1]);
    return out;
}

// The digital PDF is written first because the photo is made from that file. Both file names are
// fixed, so calls that share a folder must run one after another.
receipt_score read_receipt(const testsupport::temp_dir& dir, const fixture::receipt& r,
                           const fixture::photo_setup& setup) {
    fixture::write_pdf(dir / "digital.pdf", {fixture::receipt_page(r)});
    fixture::write_pdf(dir / "photo.pdf", {fixture::photo_page(dir / "digital.pdf", setup)});
    const auto result = extraction::extract_pdf(dir / "photo.pdf");
    receipt_score out;
    std::vector<grid> sheets;
    const std::set<std::string> printed = printed_words(r);
    for (const auto& s : result.sheets) {
        EXPECT_EQ(s.kind, "ocr");
        sheets.push_back(s.rows);
        out.read += s.name + "\n";
        for (const auto& row : s.rows) {
            // One whole word that matches a printed one makes the row known, so a partly misread
            // line is not junk. A row with no words at all is.
            bool known = false;
            for (const auto& cell : row) {
                out.read += "[" + cell + "]";
                std::istringstream in(cell);
                for (std::string w; in >> w;) known = known || printed.count(w) > 0;
            }
            out.read += known ? "\n" : "  <- junk\n";
            out.junk += !known;
        }
    }
    for (const auto& it : r.items) out.items += holds_row(sheets, {it.name, it.rate, it.amount});
    for (const auto& [label, amount] : r.totals) out.totals += holds_row(sheets, {label, amount});
    return out;
}

}  // namespace

// A receipt photographed on wood, held in a hand and stored sideways, stored sideways without
// its EXIF tag, and lying turned far on a table comes back as rows of name, rate and amount, its
// totals as label and amount, and nothing of what lies around it (its QR code included).
TEST(PhotoReceipt, ItemLinesAndTotalsComeBackWithoutJunkRows) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    fixture::photo_setup wood, sideways, untagged, turned;
    wood.seed = 6;
    sideways.back = fixture::backdrop::hand;
    sideways.seed = 11;
    sideways.sideways = true;
    sideways.cast = {0.85, 0.95, 1.0};
    untagged.back = fixture::backdrop::grey_table;
    untagged.seed = 10;
    untagged.sideways = true;
    untagged.exif = false;
    untagged.clockwise = true;
    turned.seed = 14;
    turned.turn = -35;
    const std::pair<const char*, fixture::photo_setup> cases[] = {
        {"wood", wood},
        {"hand, stored sideways", sideways},
        {"grey table, stored sideways without its tag", untagged},
        {"paper turned 35 degrees", turned}};
    testsupport::temp_dir dir;
    for (const auto& [name, setup] : cases) {
        SCOPED_TRACE(name);
        const fixture::receipt r = fixture::make_receipt(setup.seed);
        const receipt_score got = read_receipt(dir, r, setup);
        SCOPED_TRACE(got.read);
        EXPECT_GE(got.items * 10, r.items.size() * 8) << got.items << " of " << r.items.size();
        EXPECT_GE(got.totals + 1, r.totals.size());
        EXPECT_EQ(got.junk, 0u);
    }
}

// An office scan at 150 dpi on grey, unevenly lit paper reads as well as the same scan on white.
TEST(PhotoReceipt, AGreyScanReadsAsWellAsAWhiteOne) {
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    fixture::photo_setup white;
    white.back = fixture::backdrop::none;
    white.dpi = 150;
    white.cast = {1, 1, 1};
    white.light_low = 1;
    white.glare = false;
    // Copied once the white setup is complete, so the two scans differ only in cast and light.
    fixture::photo_setup grey = white;
    grey.cast = {0.8, 0.8, 0.8};
    grey.light_low = 0.85;
    testsupport::temp_dir dir;
    const fixture::receipt r = fixture::make_receipt(5);
    const receipt_score clean = read_receipt(dir, r, white), dull = read_receipt(dir, r, grey);
    SCOPED_TRACE("white:\n" + clean.read + "grey:\n" + dull.read);
    EXPECT_GE(dull.items, clean.items);
    EXPECT_GE(dull.totals, clean.totals);
    // Without this floor the comparisons above would also pass if neither scan gave a single item.
    EXPECT_GE(clean.items * 10, r.items.size() * 8);
    EXPECT_EQ(dull.junk, 0u);
}
