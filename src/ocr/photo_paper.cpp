// Finding the paper in a photo and straightening it: a phone photo holds the table or the hand
// around the receipt, and every line of it read as text is a junk row.
#include <algorithm>
#include <cmath>
#include <vector>

#include "photo_stages.hpp"

namespace ocr {

namespace {

// The paper is looked for on a map of block averages this many blocks along the long side:
// enough to place its corners within a few pixels, small enough to label in no time.
constexpr int MAP_SIDE = 400;
// Saturation costs a block this much of its lightness: paper stays light under a colour cast,
// wood and skin are both darker and more coloured.
constexpr double SATURATION_WEIGHT = 1.5;
// A region smaller than this share of the map is no paper.
constexpr double MIN_PAPER_SHARE = 0.08;
// A region that reaches every side of the picture is the page itself (a scan, or a photo
// already cropped to its paper), however much of it the text's blocks leave out.
// Paper must stand this much lighter (in score) than what lies around it: less is the noise of
// one sheet split in two, not paper on a table.
constexpr double MIN_CONTRAST = 40;
// Corners are moved this many blocks towards the middle: border blocks mix paper and table.
constexpr double CORNER_INSET_BLOCKS = 1.5;
// The paper's sides are looked for in steps of a quarter turn over this many (half a degree):
// the corners are then found along the diagonals, which forgive a step's error.
constexpr int ANGLE_STEPS = 90;
constexpr double PI = 3.14159265358979323846;

struct paper_map {
    int w = 0, h = 0, block = 1;
    std::vector<double> score;  // lightness less saturation, per block
};

paper_map map_of(const pixmap& photo) {
    paper_map m;
    m.block = std::max(1, (std::max(photo.width, photo.height) + MAP_SIDE - 1) / MAP_SIDE);
    m.w = photo.width / m.block;
    m.h = photo.height / m.block;
    m.score.assign(static_cast<size_t>(m.w) * static_cast<size_t>(m.h), 0);
    for (int by = 0; by < m.h; ++by)
        for (int bx = 0; bx < m.w; ++bx) {
            double sum[3] = {0, 0, 0};
            for (int y = by * m.block; y < (by + 1) * m.block; ++y)
                for (int x = bx * m.block; x < (bx + 1) * m.block; ++x)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += photo.rgb[(static_cast<size_t>(y) * photo.width + x) * 3 + c];
            const double hi = std::max({sum[0], sum[1], sum[2]}),
                         lo = std::min({sum[0], sum[1], sum[2]});
            const double sat = hi > 0 ? (hi - lo) / hi : 0;
            const double light = hi / (m.block * m.block);
            m.score[static_cast<size_t>(by) * m.w + bx] =
                std::max(0.0, light * (1 - SATURATION_WEIGHT * sat));
        }
    return m;
}

// Otsu's threshold over the scores (0-255).
double otsu(const std::vector<double>& values) {
    std::vector<double> hist(256, 0);
    for (double v : values) hist[static_cast<size_t>(std::clamp(v, 0.0, 255.0))] += 1;
    double total = static_cast<double>(values.size()), sum = 0;
    for (int v = 0; v < 256; ++v) sum += v * hist[static_cast<size_t>(v)];
    double below = 0, below_sum = 0, best = -1;
    int at = 128;
    for (int t = 0; t < 255; ++t) {
        below += hist[static_cast<size_t>(t)];
        below_sum += t * hist[static_cast<size_t>(t)];
        const double above = total - below;
        if (below == 0 || above == 0) continue;
        const double d = below_sum / below - (sum - below_sum) / above;
        if (below * above * d * d > best) best = below * above * d * d, at = t;
    }
    return at + 0.5;
}

// The largest 4-connected region of `on` blocks, as a list of block indices.
std::vector<int> largest_region(const std::vector<bool>& on, int w, int h) {
    std::vector<int> label(on.size(), -1), best, region, stack;
    for (int start = 0; start < w * h; ++start) {
        if (!on[static_cast<size_t>(start)] || label[static_cast<size_t>(start)] >= 0) continue;
        region.clear();
        stack.assign(1, start);
        label[static_cast<size_t>(start)] = start;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            region.push_back(i);
            const int x = i % w, y = i / w;
            const int next[4] = {x > 0 ? i - 1 : -1, x + 1 < w ? i + 1 : -1, y > 0 ? i - w : -1,
                                 y + 1 < h ? i + w : -1};
            for (int n : next)
                if (n >= 0 && on[static_cast<size_t>(n)] && label[static_cast<size_t>(n)] < 0) {
                    label[static_cast<size_t>(n)] = start;
                    stack.push_back(n);
                }
        }
        if (region.size() > best.size()) best.swap(region);
    }
    return best;
}

// The region's outline: its first and last block on every row. Every point of its convex hull
// is one of them, so extremes along any direction are found among them.
std::vector<point> outline(std::vector<int> region, int w) {
    std::sort(region.begin(), region.end());
    std::vector<point> out;
    size_t i = 0;
    while (i < region.size()) {
        const int row = region[i] / w;
        int lo = region[i] % w, hi = lo;
        for (; i < region.size() && region[i] / w == row; ++i)
            lo = std::min(lo, region[i] % w), hi = std::max(hi, region[i] % w);
        out.push_back({lo + 0.5, row + 0.5});
        out.push_back({hi + 0.5, row + 0.5});
    }
    return out;
}

// The angle, within a quarter turn either way, of the smallest rectangle around the points:
// the paper's sides, however it lies turned.
double paper_angle(const std::vector<point>& pts) {
    double best_area = 1e300, best = 0;
    for (int step = -ANGLE_STEPS; step < ANGLE_STEPS; ++step) {
        const double a = step * PI / 4 / ANGLE_STEPS, c = std::cos(a), s = std::sin(a);
        double u0 = 1e300, u1 = -1e300, v0 = 1e300, v1 = -1e300;
        for (const auto& p : pts) {
            const double u = p.x * c + p.y * s, v = p.y * c - p.x * s;
            u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
        }
        // Ties go to the angle nearest upright: a rectangle's area barely changes near its own.
        const double area = (u1 - u0) * (v1 - v0) * (1 + 1e-3 * std::abs(a));
        if (area < best_area) best_area = area, best = a;
    }
    return best;
}

// The corners, top-left first in the frame of the paper's sides: the outline's points furthest
// along each diagonal of that frame.
quad region_corners(const std::vector<int>& region, int w) {
    const std::vector<point> pts = outline(region, w);
    const double a = paper_angle(pts), c = std::cos(a), s = std::sin(a);
    quad q;
    double best[4] = {-1e300, -1e300, -1e300, -1e300};
    for (const auto& p : pts) {
        const double u = p.x * c + p.y * s, v = p.y * c - p.x * s;
        const double along[4] = {-u - v, u - v, u + v, v - u};
        for (int k = 0; k < 4; ++k)
            if (along[k] > best[k]) best[k] = along[k], q[static_cast<size_t>(k)] = p;
    }
    return q;
}

}  // namespace

std::optional<quad> find_paper(const pixmap& photo) {
    if (photo.width < 16 || photo.height < 16) return std::nullopt;
    const paper_map m = map_of(photo);
    const double t = otsu(m.score);
    std::vector<bool> on(m.score.size());
    for (size_t i = 0; i < on.size(); ++i) on[i] = m.score[i] > t;
    const std::vector<int> region = largest_region(on, m.w, m.h);
    const double share = static_cast<double>(region.size()) / static_cast<double>(on.size());
    if (share < MIN_PAPER_SHARE) return std::nullopt;
    double in = 0, out = 0;
    for (size_t i = 0; i < on.size(); ++i) (on[i] ? in : out) += m.score[i];
    const double off = static_cast<double>(on.size()) -
                       static_cast<double>(std::count(on.begin(), on.end(), true));
    if (off == 0 || in / static_cast<double>(on.size() - off) - out / off < MIN_CONTRAST)
        return std::nullopt;
    bool left = false, right = false, top = false, bottom = false;
    for (int i : region) {
        left = left || i % m.w == 0;
        right = right || i % m.w == m.w - 1;
        top = top || i / m.w == 0;
        bottom = bottom || i / m.w == m.h - 1;
    }
    if (left && right && top && bottom) return std::nullopt;
    quad q = region_corners(region, m.w);
    double cx = 0, cy = 0;
    for (int i : region) cx += i % m.w + 0.5, cy += i / m.w + 0.5;
    cx /= static_cast<double>(region.size());
    cy /= static_cast<double>(region.size());
    for (auto& p : q) {
        const double dx = cx - p.x, dy = cy - p.y, len = std::hypot(dx, dy);
        if (len > CORNER_INSET_BLOCKS) {
            p.x += dx / len * CORNER_INSET_BLOCKS;
            p.y += dy / len * CORNER_INSET_BLOCKS;
        }
        p.x *= m.block;
        p.y *= m.block;
    }
    return q;
}

pixmap straighten(const pixmap& photo, const quad& c, double scale) {
    const auto dist = [](point a, point b) { return std::hypot(a.x - b.x, a.y - b.y); };
    const int w = std::max(1, static_cast<int>(scale * (dist(c[0], c[1]) + dist(c[3], c[2])) / 2));
    const int h = std::max(1, static_cast<int>(scale * (dist(c[0], c[3]) + dist(c[1], c[2])) / 2));
    // The unit square onto the quadrilateral (Heckbert's projective mapping).
    const double dx1 = c[1].x - c[2].x, dx2 = c[3].x - c[2].x,
                 dx3 = c[0].x - c[1].x + c[2].x - c[3].x;
    const double dy1 = c[1].y - c[2].y, dy2 = c[3].y - c[2].y,
                 dy3 = c[0].y - c[1].y + c[2].y - c[3].y;
    const double det = dx1 * dy2 - dx2 * dy1;
    const double g = det != 0 ? (dx3 * dy2 - dx2 * dy3) / det : 0;
    const double hh = det != 0 ? (dx1 * dy3 - dx3 * dy1) / det : 0;
    const double a = c[1].x - c[0].x + g * c[1].x, b = c[3].x - c[0].x + hh * c[3].x;
    const double d = c[1].y - c[0].y + g * c[1].y, e = c[3].y - c[0].y + hh * c[3].y;
    pixmap out;
    out.width = w;
    out.height = h;
    out.rgb.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = (x + 0.5) / w, v = (y + 0.5) / h;
            const double z = g * u + hh * v + 1;
            const double sx = (a * u + b * v + c[0].x) / z - 0.5,
                         sy = (d * u + e * v + c[0].y) / z - 0.5;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            if (x0 < 0 || y0 < 0 || x0 + 1 >= photo.width || y0 + 1 >= photo.height) continue;
            const double fx = sx - x0, fy = sy - y0;
            const size_t p00 = (static_cast<size_t>(y0) * photo.width + x0) * 3, p01 = p00 + 3,
                         p10 = p00 + static_cast<size_t>(photo.width) * 3, p11 = p10 + 3;
            for (int k = 0; k < 3; ++k) {
                const double val =
                    photo.rgb[p00 + k] * (1 - fx) * (1 - fy) + photo.rgb[p01 + k] * fx * (1 - fy) +
                    photo.rgb[p10 + k] * (1 - fx) * fy + photo.rgb[p11 + k] * fx * fy;
                out.rgb[(static_cast<size_t>(y) * w + x) * 3 + k] =
                    static_cast<unsigned char>(std::lround(val));
            }
        }
    return out;
}

}  // namespace ocr
