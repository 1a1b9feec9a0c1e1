// A photographed page made ready for the reading of a scan: paper alone, straight, evenly lit,
// its letters at the height Tesseract reads best.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cells/limits.hpp"
#include "photo_stages.hpp"

namespace ocr {

namespace limits = cells::limits;

namespace {

// Letters are brought to about this many pixels high (a 9 pt face at 300 dpi), and the page then
// counts as 300 dpi: of 20 to 34 pixels, 24 to 26 read receipts' lines best (bench/ocr).
constexpr double LETTER_PX = 26;
constexpr int PAGE_DPI = 300;
// A photo is not blown up beyond this, nor shrunk below it: past that the letters were misjudged.
constexpr double MAX_GROW = 3, MAX_SHRINK = 0.2;
// Ink pieces of these heights can be letters; dots, rules and logos are not.
constexpr int MIN_LETTER = 6, MAX_LETTER = 400;
constexpr int MIN_PIECE = 3;
constexpr int INK = 128;

// A scan whose paper is at least this light reads well as it is; a greyer one (recycled paper,
// a dim scanner lamp) is lit evenly first.
constexpr int WHITE_PAPER = 225;
// The paper's shade: the lightness below which this share of the picture lies.
constexpr double PAPER_SHARE = 0.9;

int paper_level(const pixmap& p) {
    std::vector<long> hist(256, 0);
    const size_t n = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
    for (size_t i = 0; i < n; ++i)
        ++hist[(p.rgb[i * 3] * 299u + p.rgb[i * 3 + 1] * 587u + p.rgb[i * 3 + 2] * 114u) / 1000];
    long below = 0;
    for (int v = 0; v < 256; ++v)
        if ((below += hist[static_cast<size_t>(v)]) >= static_cast<long>(PAPER_SHARE * n)) return v;
    return 255;
}

}  // namespace

std::vector<ink_piece> ink_pieces(const gray_image& img) {
    std::vector<bool> seen(img.px.size());
    std::vector<ink_piece> out;
    std::vector<size_t> stack;
    for (size_t start = 0; start < img.px.size(); ++start) {
        if (seen[start] || img.px[start] >= INK) continue;
        ink_piece piece{{img.width, img.height, 0, 0}, 0};
        pixel_box& b = piece.box;
        stack.assign(1, start);
        seen[start] = true;
        while (!stack.empty()) {
            const size_t i = stack.back();
            stack.pop_back();
            const int x = static_cast<int>(i % img.width), y = static_cast<int>(i / img.width);
            b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x + 1);
            b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y + 1);
            ++piece.pixels;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= img.width || ny >= img.height) continue;
                    const size_t n = static_cast<size_t>(ny) * img.width + nx;
                    if (!seen[n] && img.px[n] < INK) seen[n] = true, stack.push_back(n);
                }
        }
        // Specks of a pixel or two are neither letters nor anything else worth keeping.
        if (std::max(b.x1 - b.x0, b.y1 - b.y0) >= MIN_PIECE) out.push_back(piece);
    }
    return out;
}

double letter_height(const std::vector<ink_piece>& pieces, bool sideways) {
    std::vector<int> heights;
    for (const auto& p : pieces) {
        const int across = p.box.x1 - p.box.x0, along = p.box.y1 - p.box.y0;
        const int h = sideways ? across : along, w = sideways ? along : across;
        if (h >= MIN_LETTER && h <= MAX_LETTER && w <= 2 * h && p.pixels * 10 >= h)
            heights.push_back(h);
    }
    if (heights.empty()) return 0;
    std::nth_element(heights.begin(), heights.begin() + static_cast<long>(heights.size() / 2),
                     heights.end());
    return heights[heights.size() / 2];
}

double letter_height(const gray_image& img) { return letter_height(ink_pieces(img), false); }

gray_image resized(const gray_image& img, double scale) {
    gray_image out;
    out.width = std::max(1, static_cast<int>(img.width * scale));
    out.height = std::max(1, static_cast<int>(img.height * scale));
    out.px.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            double v = 0;
            if (scale < 1) {
                // The mean of the source pixels the target pixel covers.
                const int sx0 = static_cast<int>(x / scale), sy0 = static_cast<int>(y / scale);
                const int sx1 =
                    std::min(img.width, std::max(sx0 + 1, static_cast<int>((x + 1) / scale)));
                const int sy1 =
                    std::min(img.height, std::max(sy0 + 1, static_cast<int>((y + 1) / scale)));
                long sum = 0;
                for (int sy = sy0; sy < sy1; ++sy)
                    for (int sx = sx0; sx < sx1; ++sx) sum += img.at(sx, sy);
                v = static_cast<double>(sum) / ((sx1 - sx0) * (sy1 - sy0));
            } else {
                const double sx = std::clamp((x + 0.5) / scale - 0.5, 0.0, img.width - 1.0),
                             sy = std::clamp((y + 0.5) / scale - 0.5, 0.0, img.height - 1.0);
                const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
                const int x1 = std::min(x0 + 1, img.width - 1),
                          y1 = std::min(y0 + 1, img.height - 1);
                const double fx = sx - x0, fy = sy - y0;
                v = (img.at(x0, y0) * (1 - fx) + img.at(x1, y0) * fx) * (1 - fy) +
                    (img.at(x0, y1) * (1 - fx) + img.at(x1, y1) * fx) * fy;
            }
            out.px[static_cast<size_t>(y) * out.width + x] =
                static_cast<unsigned char>(std::lround(v));
        }
    return out;
}

std::optional<gray_image> photo_to_page(const pixmap& photo, int& dpi, bool& framed) {
    const std::optional<quad> corners = find_paper(photo);
    framed = corners.has_value();
    if (!corners && paper_level(photo) >= WHITE_PAPER) return std::nullopt;
    gray_image page = even_light(corners ? straighten(photo, *corners) : photo);
    // Lines running down the page: a photo stored sideways without its tag, or paper lying turned
    // a quarter. Turned clockwise; one that then stands upside down is turned round below.
    double letters = 0;
    {
        const std::vector<ink_piece> pieces = ink_pieces(page);
        const bool sideways = lines_run_down(pieces);
        letters = letter_height(pieces, sideways);
        if (sideways) page = turned(page, 1);
    }
    double scale = letters > 0 ? std::clamp(LETTER_PX / letters, MAX_SHRINK, MAX_GROW) : 1;
    const double pixels = static_cast<double>(page.width) * page.height * scale * scale;
    if (pixels > limits::MAX_OCR_PIXELS) scale *= std::sqrt(limits::MAX_OCR_PIXELS / pixels);
    if (std::abs(scale - 1) > 0.05) page = resized(page, scale);
    if (reads_upside_down(page)) page = turned(page, 2);
    dpi = PAGE_DPI;
    return page;
}

}  // namespace ocr
