// Phone photos drawn from digital pages; see fixture_photo.hpp.
#include "fixture_photo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "fixture_pdf.hpp"
#include "reader/pdf.hpp"

namespace fixture {

namespace {

constexpr double PI = 3.14159265358979323846;

struct rgb_canvas {
    int w = 0, h = 0;
    std::vector<double> px;  // 0-255, three per pixel
    double* at(int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 3]; }
};

// Smooth noise in [0, 1]: random values on a coarse grid, bilinear between them.
struct value_noise {
    int gw, gh;
    double cell;
    std::vector<double> v;
    value_noise(std::mt19937& rng, int w, int h, double cell_px)
        : gw(static_cast<int>(w / cell_px) + 2),
          gh(static_cast<int>(h / cell_px) + 2),
          cell(cell_px) {
        std::uniform_real_distribution<double> u(0, 1);
        for (int i = 0; i < gw * gh; ++i) v.push_back(u(rng));
    }
    double operator()(double x, double y) const {
        const double fx = std::clamp(x / cell, 0.0, gw - 1.001),
                     fy = std::clamp(y / cell, 0.0, gh - 1.001);
        const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        const double tx = fx - x0, ty = fy - y0;
        const auto g = [&](int gx, int gy) { return v[static_cast<size_t>(gy) * gw + gx]; };
        return (g(x0, y0) * (1 - tx) + g(x0 + 1, y0) * tx) * (1 - ty) +
               (g(x0, y0 + 1) * (1 - tx) + g(x0 + 1, y0 + 1) * tx) * ty;
    }
};

// The table the paper lies on.
void draw_backdrop(rgb_canvas& c, const photo_setup& s, std::mt19937& rng) {
    const value_noise warp(rng, c.w, c.h, 90), grain(rng, c.w, c.h, 6);
    std::normal_distribution<double> speck(0, 6);
    const bool wood = s.back != backdrop::grey_table;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            double* p = c.at(x, y);
            if (wood) {
                // Rings: stripes along the board, bent by slow noise, with a fine grain.
                const double ring = std::sin((y + 60 * warp(x, y)) * 2 * PI / 38 + x * 0.004);
                const double shade = 1 + 0.16 * ring + 0.12 * (grain(x, y) - 0.5);
                p[0] = 150 * shade, p[1] = 100 * shade, p[2] = 58 * shade;
            } else {
                const double shade = 1 + 0.1 * (warp(x, y) - 0.5);
                p[0] = p[1] = p[2] = 128 * shade;
            }
            for (int k = 0; k < 3; ++k) p[k] += speck(rng);
        }
}

// Canvas point to paper point (0..1 each way) for a paper whose corners lie at `q` (top-left,
// top-right, bottom-right, bottom-left): the inverse of the square-to-quad mapping.
struct inverse_mapping {
    double m[9];
    explicit inverse_mapping(const std::array<std::array<double, 2>, 4>& q) {
        const double dx1 = q[1][0] - q[2][0], dx2 = q[3][0] - q[2][0],
                     dx3 = q[0][0] - q[1][0] + q[2][0] - q[3][0];
        const double dy1 = q[1][1] - q[2][1], dy2 = q[3][1] - q[2][1],
                     dy3 = q[0][1] - q[1][1] + q[2][1] - q[3][1];
        const double det = dx1 * dy2 - dx2 * dy1;
        const double g = (dx3 * dy2 - dx2 * dy3) / det, h = (dx1 * dy3 - dx3 * dy1) / det;
        const double f[9] = {q[1][0] - q[0][0] + g * q[1][0],
                             q[3][0] - q[0][0] + h * q[3][0],
                             q[0][0],
                             q[1][1] - q[0][1] + g * q[1][1],
                             q[3][1] - q[0][1] + h * q[3][1],
                             q[0][1],
                             g,
                             h,
                             1};
        // Adjugate: the inverse up to a factor, which the division below removes.
        m[0] = f[4] * f[8] - f[5] * f[7], m[1] = f[2] * f[7] - f[1] * f[8];
        m[2] = f[1] * f[5] - f[2] * f[4], m[3] = f[5] * f[6] - f[3] * f[8];
        m[4] = f[0] * f[8] - f[2] * f[6], m[5] = f[2] * f[3] - f[0] * f[5];
        m[6] = f[3] * f[7] - f[4] * f[6], m[7] = f[1] * f[6] - f[0] * f[7];
        m[8] = f[0] * f[4] - f[1] * f[3];
    }
    std::array<double, 2> operator()(double x, double y) const {
        const double z = m[6] * x + m[7] * y + m[8];
        return {(m[0] * x + m[1] * y + m[2]) / z, (m[3] * x + m[4] * y + m[5]) / z};
    }
};

// The paper laid on the canvas inside `q`, crumpled: creases move it by up to `crumple` pixels
// and shade it along their folds.
void lay_paper(rgb_canvas& c, const reader::pixmap& paper,
               const std::array<std::array<double, 2>, 4>& q, double crumple, std::mt19937& rng) {
    const inverse_mapping to_paper(q);
    std::uniform_real_distribution<double> u(0, 1);
    double fu[4], fv[4], ph[4];
    for (int k = 0; k < 4; ++k) fu[k] = 2 + 6 * u(rng), fv[k] = 2 + 6 * u(rng), ph[k] = 6 * u(rng);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const auto [pu, pv] = to_paper(x + 0.5, y + 0.5);
            if (pu < 0 || pv < 0 || pu >= 1 || pv >= 1) continue;
            double dx = 0, dy = 0, fold = 0;
            for (int k = 0; k < 4; ++k) {
                const double a = 2 * PI * (fu[k] * pu + fv[k] * pv) + ph[k];
                (k % 2 ? dx : dy) += crumple / 2 * std::sin(a);
                fold += std::cos(a) / 4;
            }
            const double sx = std::clamp(pu * paper.width + dx, 0.0, paper.width - 1.001),
                         sy = std::clamp(pv * paper.height + dy, 0.0, paper.height - 1.001);
            const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
            const double tx = sx - x0, ty = sy - y0;
            double* p = c.at(x, y);
            for (int k = 0; k < 3; ++k) {
                const auto g = [&](int gx, int gy) {
                    return paper.rgb[(static_cast<size_t>(gy) * paper.width + gx) * 3 +
                                     static_cast<size_t>(k)];
                };
                const double v = (g(x0, y0) * (1 - tx) + g(x0 + 1, y0) * tx) * (1 - ty) +
                                 (g(x0, y0 + 1) * (1 - tx) + g(x0 + 1, y0 + 1) * tx) * ty;
                // Thermal and office paper is a little off-white.
                p[k] = v * (0.96 - (crumple > 0 ? 0.07 * fold : 0));
            }
        }
}

// A thumb over the paper's left margin.
void draw_hand(rgb_canvas& c, double edge_x, double at_y, double reach, double tall) {
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const double ex = (x - (edge_x - reach * 1.6)) / (reach * 2.6), ey = (y - at_y) / tall;
            const double r = ex * ex + ey * ey;
            if (r > 1) continue;
            double* p = c.at(x, y);
            const double shade = 0.8 + 0.2 * (1 - r);
            p[0] = 226 * shade, p[1] = 170 * shade, p[2] = 138 * shade;
        }
}

// Light falling off towards one corner, a colour cast, a glare spot, then the camera's blur
// and noise.
void light_and_lens(rgb_canvas& c, const photo_setup& s, double gx, double gy, double gr,
                    std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    const double ax = u(rng) - 0.5, ay = u(rng) - 0.5, len = std::hypot(ax, ay) + 1e-9;
    std::normal_distribution<double> noise(0, 4);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const double along = ((x - c.w / 2.0) * ax + (y - c.h / 2.0) * ay) / len /
                                     std::hypot(c.w / 2.0, c.h / 2.0) / 2 +
                                 0.5;
            const double light = s.light_low + (1 - s.light_low) * std::clamp(along, 0.0, 1.0);
            const double glare =
                s.glare
                    ? 0.55 * std::exp(-(std::pow(x - gx, 2) + std::pow(y - gy, 2)) / (2 * gr * gr))
                    : 0;
            double* p = c.at(x, y);
            for (int k = 0; k < 3; ++k) {
                const double v = p[k] * light * s.cast[static_cast<size_t>(k)];
                p[k] = v + (255 - v) * glare;
            }
        }
    // A [1 2 1] blur each way, then sensor noise.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<double> src = c.px;
        const int step = pass == 0 ? 3 : c.w * 3;
        const int lim = pass == 0 ? c.w : c.h;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const int along = pass == 0 ? x : y;
                if (along == 0 || along == lim - 1) continue;
                const size_t i = (static_cast<size_t>(y) * c.w + x) * 3;
                for (int k = 0; k < 3; ++k)
                    c.px[i + k] = (src[i + k - step] + 2 * src[i + k] + src[i + k + step]) / 4;
            }
    }
    for (auto& v : c.px) v += noise(rng);
}

// The canvas as JPEG bytes, stored a quarter turned when `sideways`: anticlockwise with EXIF
// orientation 6 (turn a quarter clockwise to show) unless the setup drops the tag, or clockwise
// with no tag.
std::string encode(const rgb_canvas& c, const photo_setup& s) {
    const bool sideways = s.sideways, clockwise = s.sideways && s.clockwise;
    const int w = sideways ? c.h : c.w, h = sideways ? c.w : c.h;
    return fixture::jpeg_rows(
        w, h, s.jpeg_quality,
        [&](int y, unsigned char* row) {
            for (int x = 0; x < w; ++x) {
                // Stored pixel (x, y) of an anticlockwise quarter turn is canvas (w' - 1 - y, x),
                // of a clockwise one canvas (y, w' - 1 - x).
                const int cx = clockwise  ? y
                               : sideways ? c.w - 1 - y
                                          : x,
                          cy = clockwise  ? w - 1 - x
                               : sideways ? x
                                          : y;
                const double* p = &c.px[(static_cast<size_t>(cy) * c.w + cx) * 3];
                for (int k = 0; k < 3; ++k)
                    row[static_cast<size_t>(x) * 3 + k] =
                        static_cast<unsigned char>(std::lround(std::clamp(p[k], 0.0, 255.0)));
            }
        },
        sideways && s.exif && !clockwise);
}

}  // namespace

page photo_page(const std::string& source_pdf, const photo_setup& s, int index) {
    std::mt19937 rng(s.seed);
    std::uniform_real_distribution<double> u(-1, 1);
    const reader::pixmap paper =
        reader::pdf_render_rgb(reader::pdf_open(source_pdf), index, s.dpi / 72.0);
    const double pw = paper.width, ph = paper.height;
    rgb_canvas c;
    const bool scan = s.back == backdrop::none;
    const double t = s.turn * PI / 180;
    // Room for the paper however far it is turned: the frame of a slightly turned one is as it
    // always was, a paper turned further gets a larger table around it.
    const double turned_w = pw * std::abs(std::cos(t)) + ph * std::abs(std::sin(t)),
                 turned_h = ph * std::abs(std::cos(t)) + pw * std::abs(std::sin(t));
    c.w = scan ? paper.width : static_cast<int>(std::max(pw * 1.5, turned_w * 1.2) + 80);
    c.h = scan ? paper.height : static_cast<int>(std::max(ph * 1.25, turned_h * 1.1) + 80);
    c.px.resize(static_cast<size_t>(c.w) * c.h * 3);
    if (!scan) draw_backdrop(c, s, rng);
    // The paper's corners: turned about the middle, each then strayed by the tilt.
    const double cx = c.w / 2.0, cy = c.h / 2.0;
    std::array<std::array<double, 2>, 4> q;
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) {
        const double x = corners[k][0] * pw / 2, y = corners[k][1] * ph / 2;
        q[static_cast<size_t>(k)] =
            scan ? std::array{cx + x, cy + y}
                 : std::array{cx + x * std::cos(t) - y * std::sin(t) + u(rng) * s.tilt * pw,
                              cy + x * std::sin(t) + y * std::cos(t) + u(rng) * s.tilt * pw};
    }
    lay_paper(c, paper, q, scan ? 0 : s.crumple, rng);
    if (s.back == backdrop::hand)
        draw_hand(c, (q[0][0] + q[3][0]) / 2, cy + ph * 0.3, pw * 0.02, ph * 0.12);
    light_and_lens(c, s, cx + u(rng) * pw * 0.25, cy + u(rng) * ph * 0.3, pw * 0.18, rng);
    page out;
    const int stored_w = s.sideways ? c.h : c.w, stored_h = s.sideways ? c.w : c.h;
    // Shown as stored, at the photo's own 150 dpi-like size.
    out.width = stored_w * 72.0 / 150;
    out.height = stored_h * 72.0 / 150;
    out.images.push_back({0, 0, out.width, out.height, encode(c, s), ""});
    return out;
}

}  // namespace fixture
