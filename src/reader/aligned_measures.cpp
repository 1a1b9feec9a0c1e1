// Measures that several stages of the aligned-table finder take: medians, overlaps, extents.

#include <algorithm>
#include <cmath>
#include <limits>

#include "aligned_stages.hpp"

namespace reader::tables::aligned {

// Taken by value because the selection below reorders it; admit and too_far pass a region's own
// gaps, which must keep their order.
double median(std::vector<double> v, double if_empty) {
    if (v.empty()) return if_empty;
    // Index size / 2 counts from zero: of 1, 2, 3, 10 it is index 2, so the result is 3.
    auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

double overlap(double a0, double a1, double b0, double b1) {
    // Negative when the intervals lie apart, by the width between them: 0 to 10 against 14 to 20
    // gives 10 - 14 = -4.
    return std::min(a1, b1) - std::max(a0, b0);
}

rect unite(const rect& a, const rect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

double height(const text_line& l) { return l.box.y1 - l.box.y0; }

double centre(const word& w) { return (w.box.x0 + w.box.x1) / 2; }

double font_size(const text_line& l) {
    double s = 0;
    for (const word& w : l.words) s = std::max(s, w.size);
    return s;
}

bool gutter::inner() const { return std::isfinite(lo) && std::isfinite(hi); }

std::vector<line_view> views_of(const std::vector<text_line>& lines, size_t first, size_t last) {
    std::vector<line_view> views;
    // Each view points into `lines`, which must outlive the views and not be resized meanwhile.
    for (size_t i = first; i < last; ++i) views.push_back({&lines[i], line_chunks(lines[i])});
    return views;
}

extent extent_of(const std::vector<line_view>& views, size_t first, size_t last) {
    // Starts inside out so the first line sets both ends; an empty range returns these infinities.
    extent e{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (size_t k = first; k < last; ++k) {
        e.left = std::min(e.left, views[k].line->box.x0);
        e.right = std::max(e.right, views[k].line->box.x1);
    }
    return e;
}

}  // namespace reader::tables::aligned
