// Phone photos of receipts and pages, drawn in the tests: a digital page rendered, laid on a
// table (wood grain, a grey top, a hand at its edge), tilted in perspective, crumpled, lit
// unevenly with a colour cast and a glare, and stored as a JPEG (turned, with or without an EXIF
// tag, when asked) in a PDF of one image, as phones and scanning apps save them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "fixture_pdf.hpp"

namespace fixture {

// One item line of a receipt: name, VAT rate ("%8") and amount ("*138,00").
struct receipt_item {
    std::string name, rate, amount;
};
// A shop receipt: its item lines, and its totals as label and amount ("TOPLAM", "*412,35").
struct receipt {
    std::vector<receipt_item> items;
    std::vector<std::array<std::string, 2>> totals;
    std::vector<std::string> heading;  // shop, address, date and receipt number lines
    unsigned qr_code = 0;  // when not 0, an e-receipt's QR code under its last line, drawn from it
};

// A receipt of an invented shop, its items and prices drawn from `seed`.
receipt make_receipt(unsigned seed);
// The receipt as a thermal printer prints it: a narrow page in a monospace face.
page receipt_page(const receipt& r);

// `none`: no table around the paper, as a scanner gives a page (grey when `cast` says so).
enum class backdrop { wood, grey_table, hand, none };
struct photo_setup {
    backdrop back = backdrop::wood;
    unsigned seed = 1;
    int dpi = 200;           // the paper's resolution in the photo
    double tilt = 0.06;      // how far each corner strays, as a share of the paper's width
    double turn = 3;         // degrees the paper lies turned
    double crumple = 2.5;    // pixels the creases move the paper by
    double light_low = 0.7;  // the light in the darkest corner (1 in the lightest)
    std::array<double, 3> cast{1.0, 0.93, 0.8};  // red, green, blue multipliers
    bool glare = true;
    int jpeg_quality = 80;
    // Stored a quarter turned anticlockwise, with an EXIF orientation to undo it, as phones
    // save a photo taken with the phone turned.
    bool sideways = false;
    // Sideways without the tag, as some apps and messengers send a photo on: the page then shows
    // it turned. `clockwise` stores it turned the other way.
    bool exif = true;
    bool clockwise = false;
};

// Page `index` of `source_pdf` photographed as described: a page holding only the JPEG (its
// bytes in images[0], for running Tesseract on the photo itself).
page photo_page(const std::string& source_pdf, const photo_setup& setup, int index = 0);

}  // namespace fixture
