// Recognised words as the reader's page content, so a scanned page's tables are found by the
// same rules as a digital page's: its ruled grids from the rules seen on the image, its tables
// without rules from how its words line up.
#include <algorithm>
#include <cmath>

#include "cells/cells.hpp"
#include "cells/utf8.hpp"
#include "ocr_stages.hpp"

namespace engine {

namespace {

// Words whose centres lie closer than this share a row, in heights of a typical word: lines of
// text stand a whole line height apart, words of one line a few pixels at most.
constexpr double SAME_ROW = 0.45;
// A word's ink runs from the top of its capitals to the foot of its descenders: about this
// much of its font size. The glyph boxes made here span the size the way a font's do.
constexpr double INK_PER_SIZE = 0.9;
constexpr double BOX_PER_SIZE = 1.15;
// The width of a space in the faces offices print with, in sizes.
constexpr double SPACE_PER_SIZE = 0.28;

double median_height(const std::vector<ocr_word>& words) {
    std::vector<int> h;
    for (const auto& w : words) h.push_back(w.height);
    if (h.empty()) return 1;
    std::nth_element(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(h.size() / 2), h.end());
    return std::max(1, h[h.size() / 2]);
}

// The words in rows: sorted by their centres, a word joins the row above while its centre
// lies within SAME_ROW heights of that row's first word.
std::vector<std::vector<const ocr_word*>> rows_of(const std::vector<ocr_word>& words) {
    std::vector<const ocr_word*> order;
    for (const auto& w : words)
        if (!trim(w.text).empty() && w.width > 0 && w.height > 0) order.push_back(&w);
    auto centre = [](const ocr_word* w) { return w->top + w->height / 2.0; };
    std::stable_sort(order.begin(), order.end(),
                     [&](const ocr_word* a, const ocr_word* b) { return centre(a) < centre(b); });
    const double reach = SAME_ROW * median_height(words);
    std::vector<std::vector<const ocr_word*>> rows;
    for (const ocr_word* w : order) {
        if (rows.empty() || centre(w) - centre(rows.back().front()) > reach) rows.emplace_back();
        rows.back().push_back(w);
    }
    for (auto& r : rows)
        std::stable_sort(r.begin(), r.end(),
                         [](const ocr_word* a, const ocr_word* b) { return a->left < b->left; });
    return rows;
}

}  // namespace

page_content _words_to_page(const std::vector<ocr_word>& words, const rule_lines& rules,
                            int width_px, int height_px, int dpi) {
    const double pt = 72.0 / dpi;
    page_content page;
    page.width = width_px * pt;
    page.height = height_px * pt;
    for (const auto& row : rows_of(words)) {
        // One size and one band for the whole row, as a line of one font has on a digital page.
        int top = row.front()->top, bottom = top, tallest = 0;
        for (const ocr_word* w : row) {
            top = std::min(top, w->top);
            bottom = std::max(bottom, w->top + w->height);
            tallest = std::max(tallest, w->height);
        }
        const double size = tallest * pt / INK_PER_SIZE;
        const double middle = (top + bottom) / 2.0 * pt;
        const double y0 = middle - size * BOX_PER_SIZE / 2, y1 = middle + size * BOX_PER_SIZE / 2;
        for (const ocr_word* w : row) {
            std::vector<char32_t> cps;
            const std::string text = trim(w->text);
            for (size_t i = 0; i < text.size();) {
                const utf8::decoded d = utf8::decode(text, i);
                cps.push_back(d.cp == utf8::INVALID ? U'?' : d.cp);
                i += d.len;
            }
            const double x0 = w->left * pt, step = w->width * pt / static_cast<double>(cps.size());
            // A space before every word: the reader then cuts words where Tesseract did.
            if (w != row.front())
                page.glyphs.push_back({U' ', {x0 - size * SPACE_PER_SIZE, y0, x0, y1}, size,
                                       size * SPACE_PER_SIZE, true});
            for (size_t k = 0; k < cps.size(); ++k)
                page.glyphs.push_back({cps[k],
                                       {x0 + step * static_cast<double>(k), y0,
                                        x0 + step * static_cast<double>(k + 1), y1},
                                       size, size * SPACE_PER_SIZE, true});
        }
    }
    for (const auto& r : rules.horizontal)
        page.segments.push_back({r.from * pt, r.at * pt, r.to * pt, r.at * pt});
    for (const auto& r : rules.vertical)
        page.segments.push_back({r.at * pt, r.from * pt, r.at * pt, r.to * pt});
    return page;
}

}  // namespace engine
