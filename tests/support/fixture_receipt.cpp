// Receipts of an invented shop, as a thermal printer lays them out.
#include <algorithm>
#include <cstdlib>
#include <random>

#include "fixture_photo.hpp"

namespace fixture {

namespace {

// Twenty names, more than the eight items a receipt can hold, so a shuffled order gives each line
// a different one.
const char* const GOODS[] = {"EKMEK",         "SÜT 1 LT",     "YUMURTA 10LU",  "DOMATES KG",
                             "PEYNIR BEYAZ",  "ZEYTIN 500 G", "ÇAY 1000 G",    "ŞEKER 1 KG",
                             "MAKARNA 500 G", "DETERJAN",     "KAHVE 100 G",   "SU 5 LT",
                             "PİRİNÇ 1 KG",   "UN 2 KG",      "TAVUK BUT KG",  "ELMA KG",
                             "YOĞURT 1 KG",   "SALÇA 830 G",  "MERCIMEK 1 KG", "BİSKÜVİ"};
const char* const RATES[] = {"%1", "%8", "%18"};
// Kept in step with RATES: one index picks the printed rate and the number the VAT is worked out
// from.
const int RATE_VALUES[] = {1, 8, 18};

// "1.234,56" from kuruş.
std::string lira(long kurus) {
    // Takes amounts of zero or more; a negative remainder would not give digits below. For 123456,
    // `whole` is "1234"; a dot goes in before the "2", where three digits remain, and the
    // remainder 56 follows the comma: "1.234,56".
    const std::string whole = std::to_string(kurus / 100);
    std::string out;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) out.push_back('.');
        out.push_back(whole[i]);
    }
    out.push_back(',');
    out.push_back(static_cast<char>('0' + kurus % 100 / 10));
    out.push_back(static_cast<char>('0' + kurus % 10));
    return out;
}

// A QR code's look: 21 × 21 modules, the three finder squares in its corners, the rest drawn
// at random from `seed`, its top-left corner at (x, y).
void draw_qr_code(page& p, double x, double y, unsigned seed) {
    constexpr int MODULES = 21;
    constexpr double MODULE = 2.4;  // points: a code about 50 pt, 18 mm, across
    std::mt19937 rng(seed * 7919u + 13u);
    const auto finder = [](int i, int j) {
        const int d = std::max(std::abs(i - 3), std::abs(j - 3));
        return d <= 3 ? d != 2 : false;
    };
    for (int r = 0; r < MODULES; ++r)
        for (int c = 0; c < MODULES; ++c) {
            bool dark;
            if (r < 8 && c < 8)
                dark = finder(r, c);
            else if (r < 8 && c >= MODULES - 8)
                dark = finder(r, c - (MODULES - 7));
            else if (r >= MODULES - 8 && c < 8)
                dark = finder(r - (MODULES - 7), c);
            else
                dark = rng() % 2 == 0;
            if (dark) p.boxes.push_back({x + c * MODULE, y + r * MODULE, MODULE, MODULE, true});
        }
}

}  // namespace

receipt make_receipt(unsigned seed) {
    std::mt19937 rng(seed);
    receipt r;
    // Drawn minute first: the receipts the tests and bench were measured on stay as they were.
    const unsigned minute = rng() % 10, day = rng() % 10, number = 10 + rng() % 90;
    r.heading = {"KARDELEN GIDA PAZARI", "ATATÜRK CAD. NO: 12 KONAK", "İZMİR",
                 std::string("TARİH: 1")
                     .append(std::to_string(day))
                     .append(".11.2026  SAAT: 18:4")
                     .append(std::to_string(minute)),
                 std::string("FİŞ NO: 00").append(std::to_string(number))};
    const int n = 5 + static_cast<int>(rng() % 4);
    std::vector<int> order(std::size(GOODS));
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::shuffle(order.begin(), order.end(), rng);
    long total = 0, vat = 0;
    for (int i = 0; i < n; ++i) {
        const int k = static_cast<int>(rng() % 3);
        const long price = 500 + static_cast<long>(rng() % 30000);
        total += price;
        vat += price * RATE_VALUES[k] / (100 + RATE_VALUES[k]);
        r.items.push_back(
            {GOODS[order[static_cast<size_t>(i)]], RATES[k], std::string("*").append(lira(price))});
    }
    const long cash = (total / 10000 + 1) * 10000;
    r.totals = {{"TOPKDV", std::string("*").append(lira(vat))},
                {"TOPLAM", std::string("*").append(lira(total))},
                {"NAKİT", std::string("*").append(lira(cash))},
                {"PARA ÜSTÜ", std::string("*").append(lira(cash - total))}};
    // Every other receipt an e-receipt with its QR code (decided after every draw above, so the
    // receipts' lines stay as they were).
    if (seed % 2 == 0) r.qr_code = seed;
    return r;
}

page receipt_page(const receipt& r) {
    // 80 mm paper; 9 pt characters of a monospace face, as thermal printers set them.
    constexpr double WIDTH = 227, LEFT = 14, RIGHT = 213, SIZE = 9, LINE = 13;
    constexpr double RATE_AT = 132;
    page p;
    p.width = WIDTH;
    double y = 30;
    for (const auto& h : r.heading) {
        const double w = text_width(h, SIZE, "mono");
        p.texts.push_back({(WIDTH - w) / 2, y, h, SIZE, "mono"});
        y += LINE;
    }
    y += LINE / 2;
    const auto right = [&](const std::string& s, double at_y) {
        p.texts.push_back({RIGHT - text_width(s, SIZE, "mono"), at_y, s, SIZE, "mono"});
    };
    for (const auto& it : r.items) {
        p.texts.push_back({LEFT, y, it.name, SIZE, "mono"});
        p.texts.push_back({RATE_AT, y, it.rate, SIZE, "mono"});
        right(it.amount, y);
        y += LINE;
    }
    p.lines.push_back({LEFT, y - LINE / 2, RIGHT, y - LINE / 2, 0.6});
    y += LINE / 2;
    for (const auto& [label, amount] : r.totals) {
        p.texts.push_back({LEFT, y, label, SIZE, "mono"});
        right(amount, y);
        y += LINE;
    }
    y += LINE;
    const std::string thanks = "TEŞEKKÜR EDERİZ";
    p.texts.push_back({(WIDTH - text_width(thanks, SIZE, "mono")) / 2, y, thanks, SIZE, "mono"});
    if (r.qr_code) {
        constexpr double QR_SIDE = 21 * 2.4;
        draw_qr_code(p, (WIDTH - QR_SIDE) / 2, y + LINE, r.qr_code);
        y += LINE + QR_SIDE;
    }
    p.height = y + 30;
    return p;
}

}  // namespace fixture
