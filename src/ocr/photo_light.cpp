// Evening out a photo's light and colour cast: a lamp to one side, a shadow of the phone and a
// warm bulb leave paper that no single threshold tells from ink.
#include <algorithm>
#include <cmath>
#include <vector>

#include "photo_stages.hpp"

namespace ocr {

namespace {

// The bare paper is estimated on blocks this share of the short side: wider than a letter, so
// every block holds some paper, narrower than a shadow's edge.
constexpr double BLOCK_SHARE = 1.0 / 24;
constexpr int MIN_BLOCK = 16;

// Per block of `block` pixels, the brightest value of channel `ch`; then the brightest of each
// block's neighbours (a block filled by a bold word still gets paper), then their mean (no
// steps between blocks).
std::vector<double> paper_levels(const pixmap& p, int ch, int block, int bw, int bh) {
    std::vector<double> top(static_cast<size_t>(bw) * bh, 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const size_t b =
                static_cast<size_t>(std::min(y / block, bh - 1)) * bw + std::min(x / block, bw - 1);
            top[b] = std::max(
                top[b],
                static_cast<double>(
                    p.rgb[(static_cast<size_t>(y) * p.width + x) * 3 + static_cast<size_t>(ch)]));
        }
    const auto around = [&](const std::vector<double>& in, bool mean) {
        std::vector<double> out(in.size());
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x) {
                double acc = 0;
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= bw || ny >= bh) continue;
                        const double v = in[static_cast<size_t>(ny) * bw + nx];
                        acc = mean ? acc + v : std::max(acc, v);
                        ++n;
                    }
                out[static_cast<size_t>(y) * bw + x] = mean ? acc / n : acc;
            }
        return out;
    };
    return around(around(top, false), true);
}

}  // namespace

gray_image even_light(const pixmap& paper) {
    const int block =
        std::max(MIN_BLOCK, static_cast<int>(std::min(paper.width, paper.height) * BLOCK_SHARE));
    const int bw = std::max(1, paper.width / block), bh = std::max(1, paper.height / block);
    std::vector<double> levels[3];
    for (int ch = 0; ch < 3; ++ch) levels[ch] = paper_levels(paper, ch, block, bw, bh);
    gray_image out;
    out.width = paper.width;
    out.height = paper.height;
    out.px.resize(static_cast<size_t>(paper.width) * paper.height);
    constexpr double WEIGHTS[3] = {0.299, 0.587, 0.114};
    for (int y = 0; y < paper.height; ++y) {
        // Block centres around the pixel, for a bilinear estimate.
        const double fy = std::clamp((y + 0.5) / block - 0.5, 0.0, bh - 1.0);
        const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, bh - 1);
        const double ty = fy - y0;
        for (int x = 0; x < paper.width; ++x) {
            const double fx = std::clamp((x + 0.5) / block - 0.5, 0.0, bw - 1.0);
            const int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, bw - 1);
            const double tx = fx - x0;
            double grey = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const auto& l = levels[ch];
                const double bg = (l[static_cast<size_t>(y0) * bw + x0] * (1 - tx) +
                                   l[static_cast<size_t>(y0) * bw + x1] * tx) *
                                      (1 - ty) +
                                  (l[static_cast<size_t>(y1) * bw + x0] * (1 - tx) +
                                   l[static_cast<size_t>(y1) * bw + x1] * tx) *
                                      ty;
                const double v = paper.rgb[(static_cast<size_t>(y) * paper.width + x) * 3 +
                                           static_cast<size_t>(ch)];
                grey += WEIGHTS[ch] * std::min(255.0, 255.0 * v / std::max(bg, 1.0));
            }
            out.px[static_cast<size_t>(y) * paper.width + x] =
                static_cast<unsigned char>(std::lround(grey));
        }
    }
    return out;
}

}  // namespace ocr
