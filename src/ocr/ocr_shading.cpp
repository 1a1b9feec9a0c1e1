// Light shading behind text lifted to white: a table's header band or banded rows printed in
// grey. On a scan of 150 dpi the counters and the gaps of bold letters on such a band blur to
// darker than the threshold Tesseract picks for the whole page, and it drops the band's words
// (a statement's "Tarih Açıklama Tutar" header); on white they read as the rows under them do.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "ocr_stages.hpp"

namespace ocr {

namespace {

// The paper under the ink is found as the brightest shade within this reach of each pixel and
// then shrunk back as far (a closing): wider than half a bold stroke of body text (so letters
// do not count as paper), narrower than half a header band is tall (so the band does).
constexpr double SHADE_REACH_PT = 2.5;
// Paper found darker than this is no shading but a filled box, a heading in white on black or
// a figure: left as it is.
constexpr int SHADE_FLOOR = 150;
// What is ink is left as it is.
constexpr int INK = INK_LEVEL;
// Paper found less than this much darker than the sheet's own shade is the sheet, unevenly lit
// or scanned, which clean_background whitens: stretched, it would fade the faint print and
// typed dashes that the pass looks for between the ink threshold and the paper.
constexpr int SHADE_DEPTH = 20;
// A shaded box grows from its paper found that much darker through paper found at least half as
// much darker: JPEG rings round letters on a light band, and the lightest shade near them comes
// out a few levels over the band's (a band of 227 printed at 300 dpi rises to 236 beside its
// text, and its box came apart into a piece too ragged to be one).
constexpr int SHADE_GROW_DEPTH = SHADE_DEPTH / 2;
// A shaded box that the reader takes as a frame round its text, as it takes a digital page's
// filled rectangle: a line of text tall at least, half an inch wide, and filling this share of
// its bounding box (a logo's or a photo's grey seldom does).
constexpr double BOX_LEAST_HEIGHT_PT = 8;
constexpr double BOX_LEAST_WIDTH_PT = 36;
constexpr double BOX_FILLED = 0.9;

// The sheet's own shade: the commonest one lighter than the ink threshold.
int sheet_shade(const gray_image& img) {
    std::vector<long> hist(256, 0);
    for (unsigned char v : img.px) ++hist[v];
    int best = 255;
    for (int v = INK; v < 256; ++v)
        if (hist[static_cast<size_t>(v)] > hist[static_cast<size_t>(best)]) best = v;
    return best;
}

// Each row's values replaced by the lightest (`lightest`) or darkest within `r` pixels along it,
// in time independent of `r` (van Herk, Gil and Werman: running extremes of blocks as wide as
// the window, forwards and backwards). Beyond the row's ends counts as neutral.
void along_rows(gray_image& img, int r, bool lightest) {
    const size_t w = static_cast<size_t>(img.width), win = 2 * static_cast<size_t>(r) + 1;
    const size_t m = (w + win - 1 + 2 * static_cast<size_t>(r)) / win * win;
    const unsigned char neutral = lightest ? 0 : 255;
    auto pick = [lightest](unsigned char a, unsigned char b) {
        return lightest ? std::max(a, b) : std::min(a, b);
    };
    std::vector<unsigned char> pad(m), fwd(m), back(m);
    for (size_t y = 0; y < static_cast<size_t>(img.height); ++y) {
        unsigned char* row = img.px.data() + y * w;
        std::fill(pad.begin(), pad.end(), neutral);
        std::copy(row, row + w, pad.begin() + r);
        for (size_t b = 0; b < m; b += win) {
            fwd[b] = pad[b];
            for (size_t i = b + 1; i < b + win; ++i) fwd[i] = pick(fwd[i - 1], pad[i]);
            back[b + win - 1] = pad[b + win - 1];
            for (size_t i = b + win - 1; i-- > b;) back[i] = pick(back[i + 1], pad[i]);
        }
        // The window of value x is pad[x, x + 2r]: the end of one block, the start of the next.
        for (size_t x = 0; x < w; ++x) row[x] = pick(back[x], fwd[x + 2 * static_cast<size_t>(r)]);
    }
}

gray_image transposed(const gray_image& img) {
    gray_image out{img.height, img.width, std::vector<unsigned char>(img.px.size())};
    const size_t w = static_cast<size_t>(img.width), h = static_cast<size_t>(img.height);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) out.px[x * h + y] = img.px[y * w + x];
    return out;
}

// The paper under the page: the lightest shade within `r` of each pixel, then the darkest of
// that within `r` (a closing), so that letters vanish and a band keeps its edges. Across the
// page and then down it, down on the image turned over its diagonal.
gray_image paper_under(const gray_image& img, int r) {
    gray_image paper = img;
    along_rows(paper, r, true);
    paper = transposed(paper);
    along_rows(paper, r, true);
    along_rows(paper, r, false);
    paper = transposed(paper);
    along_rows(paper, r, false);
    return paper;
}

// The boxes of the pieces of shaded paper (seeded where `is_shaded` of the paper's shade, grown
// where `grows`) that fill their bounding box as a printed rectangle does, and are a line of
// text tall and half an inch wide or more.
std::vector<pixel_box> shaded_boxes(const gray_image& paper, int dpi,
                                    const std::function<bool(int)>& is_shaded,
                                    const std::function<bool(int)>& grows) {
    const int w = paper.width, h = paper.height;
    const int least_h = static_cast<int>(BOX_LEAST_HEIGHT_PT * dpi / 72.0),
              least_w = static_cast<int>(BOX_LEAST_WIDTH_PT * dpi / 72.0);
    std::vector<char> seen(paper.px.size(), 0);
    std::vector<pixel_box> out;
    std::vector<std::pair<int, int>> stack;
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            const size_t i0 = static_cast<size_t>(y0) * static_cast<size_t>(w) + x0;
            if (seen[i0] || !is_shaded(paper.px[i0])) continue;
            seen[i0] = 1;
            stack.assign(1, {x0, y0});
            pixel_box b{x0, y0, x0 + 1, y0 + 1};
            long n = 0;
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                ++n;
                b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x + 1),
                     std::max(b.y1, y + 1)};
                const std::pair<int, int> next[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
                for (const auto& [nx, ny] : next) {
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const size_t k = static_cast<size_t>(ny) * static_cast<size_t>(w) + nx;
                    if (seen[k] || !grows(paper.px[k])) continue;
                    seen[k] = 1;
                    stack.push_back({nx, ny});
                }
            }
            const double area = static_cast<double>(b.x1 - b.x0) * (b.y1 - b.y0);
            if (b.y1 - b.y0 >= least_h && b.x1 - b.x0 >= least_w &&
                static_cast<double>(n) >= BOX_FILLED * area)
                out.push_back(b);
        }
    return out;
}

}  // namespace

std::vector<pixel_box> lift_shading(gray_image& img, int dpi) {
    if (img.width <= 0 || img.height <= 0) return {};
    const int r = std::max(1, static_cast<int>(std::lround(SHADE_REACH_PT * dpi / 72.0)));
    const int shaded = sheet_shade(img) - SHADE_DEPTH;
    if (shaded < SHADE_FLOOR) return {};
    const gray_image paper = paper_under(img, r);
    const int grown = shaded + SHADE_DEPTH - SHADE_GROW_DEPTH;
    std::vector<pixel_box> boxes = shaded_boxes(
        paper, dpi, [shaded](int bg) { return bg >= SHADE_FLOOR && bg <= shaded; },
        [grown](int bg) { return bg >= SHADE_FLOOR && bg <= grown; });
    for (size_t i = 0; i < img.px.size(); ++i) {
        const int bg = paper.px[i], v = img.px[i];
        if (bg < SHADE_FLOOR || bg > shaded || v < INK) continue;
        // Shades between the ink threshold and the paper stretched to reach white; ink keeps its
        // shade, so a rule or a letter found dark on the band is found as before.
        img.px[i] =
            static_cast<unsigned char>(v >= bg ? 255 : INK + (v - INK) * (255 - INK) / (bg - INK));
    }
    return boxes;
}

void add_box_outlines(rule_lines& rules, const std::vector<pixel_box>& boxes) {
    for (const auto& b : boxes) {
        rules.horizontal.push_back({b.y0, b.x0, b.x1, 1});
        rules.horizontal.push_back({b.y1 - 1, b.x0, b.x1, 1});
        rules.vertical.push_back({b.x0, b.y0, b.y1, 1});
        rules.vertical.push_back({b.x1 - 1, b.y0, b.y1, 1});
    }
}

}  // namespace ocr
