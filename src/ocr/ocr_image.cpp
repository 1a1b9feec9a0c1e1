// Preparing a rendered page for recognition: grey, straightened, cut into pieces.
// Tesseract rebuilds lines from boxes that it assumes are level; a scan skewed by a degree
// puts a wide table's right end a line lower than its left, so the page is straightened first.
#include <algorithm>
#include <cmath>

#include "ocr_stages.hpp"

namespace ocr {

using reader::pixmap;

namespace {

constexpr double PI = 3.14159265358979323846;

// Dark pixels as points, taken on every `step`-th column (enough for the angle). The
// page's edges are left out: a dark border row of a scan is perfectly level whatever the
// content's angle, and would outweigh every line of text.
std::vector<std::pair<int, int>> dark_points(const gray_image& img, int step) {
    std::vector<std::pair<int, int>> pts;
    const int mx = img.width / 50 + 1, my = img.height / 50 + 1;
    // Every row is kept: skipping rows would fill only every other band at 0° and favour it.
    for (int y = my; y < img.height - my; ++y)
        for (int x = mx; x < img.width - mx; x += step)
            if (img.at(x, y) < 128) pts.emplace_back(x, y);
    return pts;
}

// How sharply the points stack into horizontal lines when sheared by `degrees`: the sum of
// squared counts per one-pixel band. Straight text and rules give tall narrow peaks.
double alignment(const std::vector<std::pair<int, int>>& pts, int height, double degrees) {
    const double t = std::tan(degrees * PI / 180.0);
    const int margin = 1000;
    std::vector<long> bins(static_cast<size_t>(height + 2 * margin), 0);
    for (const auto& [x, y] : pts) {
        const long b = std::lround(y - x * t) + margin;
        if (b >= 0 && b < static_cast<long>(bins.size())) ++bins[static_cast<size_t>(b)];
    }
    double score = 0;
    for (long c : bins) score += static_cast<double>(c) * static_cast<double>(c);
    return score;
}

}  // namespace

gray_image to_gray(pixmap&& pix) {
    gray_image img;
    img.width = pix.width;
    img.height = pix.height;
    const size_t n = static_cast<size_t>(pix.width) * static_cast<size_t>(pix.height);
    if (pix.rgb.size() < n * 3) return {};
    img.px.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char* p = &pix.rgb[i * 3];
        img.px[i] = static_cast<unsigned char>((p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000);
    }
    pix = {};
    return img;
}

long ink_in(const gray_image& img, const pixel_box& box, int level) {
    long n = 0;
    for (int y = std::max(0, box.y0); y < std::min(img.height, box.y1); ++y)
        for (int x = std::max(0, box.x0); x < std::min(img.width, box.x1); ++x)
            n += img.at(x, y) < level;
    return n;
}

double estimate_skew(const gray_image& img) {
    // Sampling every other column keeps even a 300 dpi page to a few hundred thousand points.
    const int step = img.width > 1500 ? 2 : 1;
    const auto pts = dark_points(img, step);
    if (pts.size() < 50) return 0;
    double best = 0, best_score = alignment(pts, img.height, 0);
    auto search = [&](double from, double to, double by) {
        for (double a = from; a <= to + 1e-9; a += by) {
            const double s = alignment(pts, img.height, a);
            if (s > best_score * 1.0001) best = a, best_score = s;
        }
    };
    search(-3.0, 3.0, 0.1);
    const double coarse = best;
    search(coarse - 0.1, coarse + 0.1, 0.02);
    return best;
}

gray_image rotate_image(const gray_image& img, double degrees) {
    gray_image out{img.width, img.height, std::vector<unsigned char>(img.px.size(), 255)};
    const double a = degrees * PI / 180.0, c = std::cos(a), s = std::sin(a);
    const double cx = img.width / 2.0, cy = img.height / 2.0;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            // Where this pixel of the straight page lies on the skewed one, sampled bilinearly.
            const double dx = x - cx, dy = y - cy;
            const double sx = cx + dx * c - dy * s, sy = cy + dx * s + dy * c;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            if (x0 < 0 || y0 < 0 || x0 + 1 >= img.width || y0 + 1 >= img.height) continue;
            const double fx = sx - x0, fy = sy - y0;
            const double v = img.at(x0, y0) * (1 - fx) * (1 - fy) +
                             img.at(x0 + 1, y0) * fx * (1 - fy) +
                             img.at(x0, y0 + 1) * (1 - fx) * fy + img.at(x0 + 1, y0 + 1) * fx * fy;
            out.px[static_cast<size_t>(y) * static_cast<size_t>(img.width) +
                   static_cast<size_t>(x)] = static_cast<unsigned char>(std::lround(v));
        }
    }
    return out;
}

namespace {

// Grey levels either side of the paper's shade that still count as the paper itself.
constexpr int FLAT_PAPER_SPREAD = 2;

}  // namespace

paper_shade measure_paper(const gray_image& img) {
    std::vector<long> hist(256, 0);
    for (unsigned char v : img.px) ++hist[v];
    const double total = static_cast<double>(img.px.size());
    if (total == 0) return {};
    // Otsu's threshold between ink and paper.
    double sum = 0;
    for (int v = 0; v < 256; ++v) sum += v * static_cast<double>(hist[static_cast<size_t>(v)]);
    double below = 0, below_sum = 0, best = -1;
    int otsu = 128;
    for (int t = 0; t < 255; ++t) {
        below += static_cast<double>(hist[static_cast<size_t>(t)]);
        below_sum += t * static_cast<double>(hist[static_cast<size_t>(t)]);
        const double above = total - below;
        if (below == 0 || above == 0) continue;
        const double d = below_sum / below - (sum - below_sum) / above;
        const double between = below * above * d * d;
        if (between > best) best = between, otsu = t;
    }
    int paper = otsu + 1;
    for (int v = otsu + 1; v < 256; ++v)
        if (hist[static_cast<size_t>(v)] > hist[static_cast<size_t>(paper)]) paper = v;
    paper = std::min(paper, 255);
    long light = 0, flat = 0;
    for (int v = otsu + 1; v < 256; ++v) {
        light += hist[static_cast<size_t>(v)];
        if (std::abs(v - paper) <= FLAT_PAPER_SPREAD) flat += hist[static_cast<size_t>(v)];
    }
    return {otsu, paper, light ? static_cast<double>(flat) / static_cast<double>(light) : 0};
}

void clean_background(gray_image& img, const paper_shade& shade) {
    if (img.px.empty()) return;
    const int clip = (shade.threshold + shade.paper) / 2;
    for (auto& v : img.px)
        if (v > clip) v = 255;
}

std::string pgm_image(const gray_image& img, const pixel_box& box, int pad) {
    const int x0 = std::max(0, box.x0), y0 = std::max(0, box.y0);
    const int x1 = std::min(img.width, box.x1), y1 = std::min(img.height, box.y1);
    const int w = std::max(0, x1 - x0) + 2 * pad, h = std::max(0, y1 - y0) + 2 * pad;
    std::string out = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    const size_t head = out.size();
    out.resize(head + static_cast<size_t>(w) * static_cast<size_t>(h), static_cast<char>(255));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            out[head + static_cast<size_t>(y - y0 + pad) * static_cast<size_t>(w) +
                static_cast<size_t>(x - x0 + pad)] = static_cast<char>(img.at(x, y));
    return out;
}

}  // namespace ocr
