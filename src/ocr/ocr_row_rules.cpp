// Rules down too short for the page's rule finder: a row boxed on its own (a receipt's header
// row between two rules, its cells parted by short strokes) has rules down only a row tall.
// Left on the image, Tesseract reads them as "|" and the row as one tall line of strange marks.
#include <algorithm>
#include <cstdlib>

#include "ocr_stages.hpp"

namespace ocr {

namespace {

// Rules across nearer than this, in points, hold no row of text between them: a double rule.
constexpr double LEAST_ROW_PT = 6;
// A row boxed on its own is at most this tall, in points; taller rows have rules down long
// enough for the page's rule finder.
constexpr double TALLEST_ROW_PT = 24;
// Rows within this many pixels of a rule's centre are taken up by its thickness and blur.
constexpr int RULE_EDGE = 2;
// Beside a stroke of a rule lies paper: less than this share of it dark.
constexpr double MOSTLY = 0.5;

// Whether column x is dark from y0 to y1 save for gaps of a pixel or two.
bool dark_down(const gray_image& img, int x, int y0, int y1, int below) {
    int gap = 0;
    for (int y = y0; y < y1; ++y) {
        gap = img.at(x, y) < below ? 0 : gap + 1;
        if (gap > 2) return false;
    }
    return true;
}

// Whether a rule down already stands at x over the rows from y0 to y1.
bool ruled_already(const std::vector<rule_line>& vertical, int x, int y0, int y1, int tol) {
    return std::any_of(vertical.begin(), vertical.end(), [&](const rule_line& v) {
        return std::abs(v.at - x) <= v.thick / 2 + tol && v.from <= y0 + tol && v.to >= y1 - tol;
    });
}

// Whether the columns beside [x0, x1) between y0 and y1 are paper for the most part: a stroke
// of a rule, not the white between letters set in white on a dark band.
bool paper_beside(const gray_image& img, int x0, int x1, int y0, int y1, int width, int below) {
    const auto dark_share = [&](int from, int to) {
        from = std::max(0, from), to = std::min(img.width, to);
        long dark = 0, all = 0;
        for (int x = from; x < to; ++x)
            for (int y = y0; y < y1; ++y) dark += img.at(x, y) < below, ++all;
        return all ? static_cast<double>(dark) / static_cast<double>(all) : 1.0;
    };
    return dark_share(x0 - width, x0) < MOSTLY && dark_share(x1, x1 + width) < MOSTLY;
}

// The runs of dark columns between two rules across, from x0 to x1, added as rules down where
// no rule down stands yet.
void strokes_between(const gray_image& img, const rule_line& upper, const rule_line& lower, int x0,
                     int x1, int dpi, int below, std::vector<rule_line>& vertical) {
    const int y0 = upper.at + upper.thick / 2 + RULE_EDGE,
              y1 = lower.at - lower.thick / 2 - RULE_EDGE;
    const int max_thick = std::max(3, dpi / RULE_DPI_PER_PIXEL), tol = std::max(2, dpi / 100);
    int start = -1;
    for (int x = x0; x <= x1; ++x) {
        const bool d = x < x1 && dark_down(img, x, y0, y1, below);
        if (d && start < 0) start = x;
        if (d || start < 0) continue;
        const int thick = x - start, at = (start + x - 1) / 2;
        const rule_line r{at, upper.at - upper.thick / 2, lower.at + lower.thick / 2 + 1, thick};
        if (thick <= max_thick && paper_beside(img, start, x, y0, y1, max_thick, below) &&
            !ruled_already(vertical, at, r.from, r.to, tol))
            vertical.push_back(r);
        start = -1;
    }
}

}  // namespace

void add_row_rules(const gray_image& img, rule_lines& rules, int dpi, int below) {
    const double px = dpi / 72.0;
    const int least = static_cast<int>(LEAST_ROW_PT * px),
              tallest = static_cast<int>(TALLEST_ROW_PT * px);
    for (const auto& upper : rules.horizontal)
        for (const auto& lower : rules.horizontal) {
            const int height = lower.at - upper.at;
            const int x0 = std::max({0, upper.from, lower.from}),
                      x1 = std::min({img.width, upper.to, lower.to});
            if (height >= least && height <= tallest && x1 - x0 >= least)
                strokes_between(img, upper, lower, x0, x1, dpi, below, rules.vertical);
        }
}

}  // namespace ocr
