// Accuracy of the OCR pass on scans made here: Turkish tables drawn as images in several
// fonts (ruled with a spanning title and wrapped names, or borderless), skewed, blurred,
// noised and JPEG-compressed, wrapped in image-only PDFs and read back through extract_pdf.
// Prints per scan and overall: cells exact, cell character error rate, rows out of order, and
// pages that did not come back as the one sheet their digital twin gives.
// Usage: ocr_accuracy [FIRST_SEED] [COUNT] [KEEP_DIR]   (defaults 1, 8)
// Environment: VARNEKO_OCR_FONT=<font> draws every scan in that face (amounts without "₺" where
// the face has no such glyph); SHOW=1 prints each grid read, MISSES=1 each cell read wrong.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cells/grid.hpp"
#include "cells/utf8.hpp"
#include "extraction/extract.hpp"
#include "fixture_pdf.hpp"
#include "platform/platform.hpp"
#include "temp_dir.hpp"

using cells::grid;

namespace {

const char* const FONTS[] = {"DejaVu-Sans", "DejaVu-Serif", "DejaVu-Sans-Mono",
                             "DejaVu-Sans-Condensed"};
const char* const NAMES[] = {"Çelik vida 4x40",    "Şerit metre 5 m",       "Gül kurusu çay 500 g",
                             "Ayçiçek yağı 5 L",   "Pirinç baldo 1 kg",     "Kırmızı mercimek",
                             "Ağır iş eldiveni",   "Gösterge paneli ışığı", "Bakır boru 18 mm",
                             "Süzme bal 850 g",    "Çift taraflı bant",     "Öğütülmüş kahve 250 g",
                             "İnce bulgur 2,5 kg", "Şekerli lokum 1 kg",    "Yeşil zeytin 700 g",
                             "Kağıt havlu 12'li",  "Ütü masası örtüsü",     "Sıvı sabun 3,5 L"};
const char* const UNITS[] = {"Adet", "Kg", "Koli", "Paket", "Metre"};

std::string amount(std::mt19937& rng, bool negative_ok) {
    const long cents = std::uniform_int_distribution<long>(100, 2'500'000)(rng);
    std::string whole = std::to_string(cents / 100);
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(static_cast<size_t>(i), 1, '.');
    char dec[8];
    std::snprintf(dec, sizeof dec, ",%02ld", cents % 100);
    const bool neg = negative_ok && std::uniform_int_distribution<int>(0, 3)(rng) == 0;
    return (neg ? "-" : "") + whole + dec;
}

std::string date(std::mt19937& rng) {
    char s[16];
    std::snprintf(s, sizeof s, "%02d.%02d.2024", std::uniform_int_distribution<int>(1, 28)(rng),
                  std::uniform_int_distribution<int>(1, 12)(rng));
    return s;
}

// One table: its cells (a "\n" wraps a cell onto a second line) and column widths in points.
struct table {
    std::string title;
    std::vector<std::vector<std::string>> cells;
    std::vector<double> widths;
    bool ruled = true;
};

table make_table(std::mt19937& rng, int seed) {
    table t;
    t.ruled = seed % 2 == 1;
    const int rows = std::uniform_int_distribution<int>(8, 14)(rng);
    if ((seed / 2) % 2 == 0) {
        t.title = "Fiyat Listesi - Mart 2024";
        t.cells.push_back({"Kod", "Ürün Adı", "Birim", "Fiyat", "KDV"});
        t.widths = {60, 170, 55, 95, 45};
        for (int r = 0; r < rows; ++r) {
            std::string name = NAMES[std::uniform_int_distribution<int>(0, 17)(rng)];
            // Wrapped names only where a rule keeps the lines together.
            if (t.ruled && r % 3 == 1) name += "\nparti " + std::to_string(r * 7 + 3);
            t.cells.push_back({"A-" + std::to_string(1000 + r * 37 + seed), name,
                               UNITS[std::uniform_int_distribution<int>(0, 4)(rng)],
                               amount(rng, false) + (r % 2 ? " ₺" : " TL"),
                               std::string("%").append(std::to_string(
                                   std::array<int, 3>{1, 10, 20}[static_cast<size_t>(r % 3)]))});
        }
    } else {
        t.title = "Cari Hesap Ekstresi";
        t.cells.push_back({"Tarih", "Açıklama", "Borç", "Alacak", "Bakiye"});
        t.widths = {70, 160, 80, 80, 90};
        for (int r = 0; r < rows; ++r) {
            const bool debit = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
            t.cells.push_back(
                {date(rng),
                 std::string(debit ? "Fatura " : "Ödeme ") + std::to_string(4000 + r * 13),
                 debit ? amount(rng, false) : "", debit ? "" : amount(rng, false),
                 amount(rng, true)});
        }
    }
    return t;
}

// Whether ImageMagick draws "₺" in the face: faces without the glyph (Liberation's, Carlito)
// draw nothing, and a page printed in them shows the amount alone.
bool draws_lira(const std::string& font) {
    const auto r =
        platform::run_capture({"convert", "-size", "80x80", "xc:white", "-font", font, "-pointsize",
                               "48", "-draw", "text 10,60 '₺'", "-format", "%[fx:mean<1]", "info:"},
                              "");
    return r.exit_code == 0 && r.out == "1";
}

std::string escape_mvg(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Draw commands for ImageMagick at `dpi`, and the grid a reader should give back.
std::string draw(const table& t, int dpi, const std::string& font, grid& expected) {
    const double k = dpi / 72.0, size = 10;
    const double x0 = 50, y0 = 110, row_h = 30;
    std::ostringstream mvg;
    mvg << "font '" << font << "'\nfont-size " << size * k << "\nfill black\n";
    mvg << "text " << x0 * k << "," << 80 * k << " '" << escape_mvg(t.title) << "'\n";
    const size_t ncol = t.widths.size();
    // A digital page gives the title as the table's first row only where its ruled box closes
    // it onto the table; over a borderless table it is a heading, no row of the table.
    if (t.ruled) {
        expected.push_back(std::vector<std::string>(ncol));
        expected.back()[0] = t.title;
    }
    double total = 0;
    for (double w : t.widths) total += w;
    for (size_t r = 0; r < t.cells.size(); ++r) {
        double x = x0;
        std::vector<std::string> row;
        for (size_t c = 0; c < ncol; ++c) {
            std::string s = t.cells[r][c];
            const auto nl = s.find('\n');
            const double y = y0 + row_h * static_cast<double>(r);
            const bool right = c >= 3;
            auto put = [&](const std::string& text, double base) {
                if (right) mvg << "text-anchor end\n";
                mvg << "text " << (right ? x + t.widths[c] - 5 : x + 5) * k << "," << base * k
                    << " '" << escape_mvg(text) << "'\n";
                if (right) mvg << "text-anchor start\n";
            };
            if (nl == std::string::npos) {
                put(s, y + 19);
            } else {
                put(s.substr(0, nl), y + 13);
                put(s.substr(nl + 1), y + 25);
                s[nl] = ' ';
            }
            row.push_back(s);
            x += t.widths[c];
        }
        expected.push_back(row);
    }
    if (t.ruled) {
        const double y1 = y0 + row_h * static_cast<double>(t.cells.size());
        mvg << "stroke black\nstroke-width " << 0.8 * k << "\nfill none\n";
        for (size_t r = 0; r <= t.cells.size(); ++r) {
            const double y = (y0 + row_h * static_cast<double>(r)) * k;
            mvg << "line " << x0 * k << "," << y << " " << (x0 + total) * k << "," << y << "\n";
        }
        double x = x0;
        for (size_t c = 0; c <= ncol; ++c) {
            mvg << "line " << x * k << "," << y0 * k << " " << x * k << "," << y1 * k << "\n";
            if (c < ncol) x += t.widths[c];
        }
        // The title spans the table in a ruled box of its own.
        mvg << "line " << x0 * k << "," << 62 * k << " " << (x0 + total) * k << "," << 62 * k
            << "\n";
        mvg << "line " << x0 * k << "," << 62 * k << " " << x0 * k << "," << y0 * k << "\n";
        mvg << "line " << (x0 + total) * k << "," << 62 * k << " " << (x0 + total) * k << ","
            << y0 * k << "\n";
    }
    return mvg.str();
}

size_t edit_distance(const std::u32string& a, const std::u32string& b) {
    std::vector<size_t> d(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) d[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = d[0];
        d[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = d[j];
            d[j] = std::min({d[j] + 1, d[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return d[b.size()];
}

std::u32string u32(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        out += cp;
        i += static_cast<size_t>(n);
    }
    return out;
}

struct score {
    size_t cells = 0, exact = 0, chars = 0, errors = 0, swapped = 0;
};

// Cells compared by position; a missing row or column counts every expected cell in it wrong.
score compare(const grid& expected, const grid& got) {
    score s;
    for (size_t r = 0; r < expected.size(); ++r) {
        for (size_t c = 0; c < expected[r].size(); ++c) {
            const std::string want = expected[r][c];
            const std::string have = r < got.size() && c < got[r].size() ? got[r][c] : "";
            const auto a = u32(want), b = u32(have);
            ++s.cells;
            s.exact += a == b;
            s.chars += std::max<size_t>(a.size(), 1);
            s.errors += edit_distance(a, b);
        }
    }
    // A row out of order: its first cell is found exactly in another row's place.
    for (size_t r = 0; r < expected.size(); ++r) {
        for (size_t q = 0; q < got.size(); ++q) {
            if (q != r && !got[q].empty() && !expected[r][0].empty() &&
                got[q][0] == expected[r][0] &&
                (r >= got.size() || got[r].empty() || got[r][0] != expected[r][0]) &&
                std::abs(static_cast<long>(q) - static_cast<long>(r)) == 1) {
                ++s.swapped;
                break;
            }
        }
    }
    return s;
}

std::string shown(const grid& g) {
    std::string out;
    for (const auto& row : g) {
        for (size_t c = 0; c < row.size(); ++c) out += (c ? " | " : "  ") + row[c];
        out += "\n";
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each page as it is read
    const int first = argc > 1 ? std::atoi(argv[1]) : 1;
    const int count = argc > 2 ? std::atoi(argv[2]) : 8;
    const char* keep = argc > 3 ? argv[3] : nullptr;
    testsupport::temp_dir dir;
    score all;
    int garbled = 0, extra_sheets = 0, title_rows = 0;
    for (int seed = first; seed < first + count; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed) * 7919u);
        table t = make_table(rng, seed);
        const int dpi = seed % 3 == 0 ? 200 : 300;
        // Kind, font, resolution and skew vary independently of one another.
        // VARNEKO_OCR_FONT names another face for every scan (any font ImageMagick knows), to
        // see how the pass does on letters it was not developed with.
        const char* other = std::getenv("VARNEKO_OCR_FONT");
        const std::string font = other && *other ? other : FONTS[(seed / 4) % 4];
        if (!draws_lira(font))
            for (auto& row : t.cells)
                for (auto& cell : row)
                    if (cell.ends_with(" ₺")) cell.resize(cell.size() - std::string(" ₺").size());
        const double skew = (0.3 + 0.4 * ((seed / 3) % 4)) * ((seed / 5) % 2 ? 1 : -1);
        grid expected;
        const std::string mvg = draw(t, dpi, font, expected);
        const int w = static_cast<int>(595 * dpi / 72.0), h = static_cast<int>(842 * dpi / 72.0);
        char geometry[32], angle[16];
        std::snprintf(geometry, sizeof geometry, "%dx%d", w, h);
        std::snprintf(angle, sizeof angle, "%.2f", skew);
        const auto r = platform::run_capture(
            {"convert",     "-size",  geometry,  "xc:white", "-draw",       mvg,
             "-background", "white",  "-rotate", angle,      "-gravity",    "center",
             "-extent",     geometry, "-blur",   "0x0.6",    "-seed",       std::to_string(seed),
             "-attenuate",  "0.3",    "+noise",  "Gaussian", "-colorspace", "Gray",
             "-quality",    "70",     "jpeg:-"},
            "");
        if (r.exit_code != 0 || r.out.empty()) {
            std::fprintf(stderr, "convert failed for seed %d\n", seed);
            return 1;
        }
        fixture::page p;
        p.images.push_back({0, 0, p.width, p.height, r.out, ""});
        const std::string pdf = dir / ("scan" + std::to_string(seed) + ".pdf");
        fixture::write_pdf(pdf, {p});
        if (keep)
            fixture::write_pdf(std::string(keep) + "/scan" + std::to_string(seed) + ".pdf", {p});
        const auto result = extraction::extract_pdf(pdf);
        // The sheet of the table: the largest the page gave.
        grid got;
        for (const auto& sh : result.sheets)
            if (sh.rows.size() * (sh.rows.empty() ? 0 : sh.rows[0].size()) >
                got.size() * (got.empty() ? 0 : got[0].size()))
                got = sh.rows;
        if (result.sheets.size() != 1) ++extra_sheets;
        expected = cells::clean_grid(expected);
        // A title set at the rows' own pitch over their first column may come back as a row of
        // the table (it lines up as one): such a row is counted apart, not as every row shifted.
        score s = compare(expected, got);
        if (!t.ruled && got.size() == expected.size() + 1) {
            const score shifted = compare(expected, grid(got.begin() + 1, got.end()));
            if (shifted.exact > s.exact) {
                s = shifted;
                ++title_rows;
            }
        }
        const double exact = 100.0 * static_cast<double>(s.exact) / static_cast<double>(s.cells);
        const double cer = static_cast<double>(s.errors) / static_cast<double>(s.chars);
        if (exact < 50) ++garbled;
        std::printf(
            "seed %d: %s %s %d dpi skew %.1f: %zux%zu got %zux%zu, %.1f%% exact, CER %.3f, %zu "
            "swapped\n",
            seed, t.ruled ? "ruled" : "borderless", font.c_str(), dpi, skew, expected.size(),
            expected.empty() ? 0 : expected[0].size(), got.size(), got.empty() ? 0 : got[0].size(),
            exact, cer, s.swapped);
        if (std::getenv("SHOW")) std::printf("%s", shown(got).c_str());
        if (std::getenv("MISSES")) {
            for (size_t i = 0; i < expected.size(); ++i) {
                for (size_t c = 0; c < expected[i].size(); ++c) {
                    const std::string have = i < got.size() && c < got[i].size() ? got[i][c] : "";
                    if (have != expected[i][c])
                        std::printf("    %zu,%zu: want \"%s\" got \"%s\"\n", i, c,
                                    expected[i][c].c_str(), have.c_str());
                }
            }
        }
        all.cells += s.cells;
        all.exact += s.exact;
        all.chars += s.chars;
        all.errors += s.errors;
        all.swapped += s.swapped;
    }
    std::printf(
        "overall: %.1f%% of %zu cells exact, CER %.3f, %d pages garbled, %zu rows swapped, %d "
        "pages not one sheet, %d titles read as a row\n",
        100.0 * static_cast<double>(all.exact) / static_cast<double>(all.cells), all.cells,
        static_cast<double>(all.errors) / static_cast<double>(all.chars), garbled, all.swapped,
        extra_sheets, title_rows);
    return 0;
}
