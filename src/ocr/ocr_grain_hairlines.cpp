// Hairlines under a scan's grain: a light grey rule (238 on white) blurred by the scanner and
// strewn with grain keeps too few pixels darker than the paper for a run of them, but averaged
// along its own length it still stands a few levels under the paper on both sides of it.

#include <algorithm>
#include <vector>

#include "ocr_stages.hpp"

namespace ocr {

namespace {

// Pixels averaged along a line: a tenth of an inch, long enough to still the grain, short
// enough to end within a cell's width of where the line does. Half of them at least must count:
// fewer, and a column's text set against a rule makes valleys along its letters' edges.
constexpr int MEAN_DPI_PER_PIXEL = 10;
// The paper is looked at this far to each side, in pixels for each so many dpi: at the edge of
// a hairline scanned at 200 dpi and drawn again at 300 (a data box's text stands four pixels
// from its rules, its blur reaching nearly to the line), just past it, or past the wider blur
// of one scanned at 150.
constexpr int BESIDE_DPI_PER_PIXEL[] = {150, 100, 60};
// The line's average stands this many grey levels under the paper on both sides: a hairline of
// 238 blurred and grained keeps four to six; the grain (under two levels a pixel on an office
// scan) averages out to well under one.
constexpr int GRAIN_HAIRLINE_DEPTH = 3;
// Beside the line only paper counts, no more than this under the paper's shade: a cell's text
// may stand a pixel or two past the line's blur, and its letters' edges are far darker.
constexpr int PAPER_SLACK = 12;
// Gaps along a line of up to a pixel for each this many dpi (1.3 mm) are closed: where a letter
// of a cell comes within the line's blur its pixels stop counting for a stretch.
constexpr int CLOSED_GAP_DPI_PER_PIXEL = 8;
// On the line itself no ink this near along it (a pixel for each this many dpi): between a text
// line's letters the averages make valleys of their own. Ink here is anything this far under
// the paper, darker than a hairline's blur ever is: the stroke of a "1" printed in grey at 150
// dpi is lighter than the light-ink level, and the "1"s of a column of rates stand in a line.
constexpr int INK_CLEAR_DPI_PER_PIXEL = 150;
constexpr int INK_UNDER_PAPER = 24;

int window(int dpi) { return std::max(8, dpi / MEAN_DPI_PER_PIXEL); }

// The image turned a quarter so that lines down the page run along its rows.
gray_image transposed(const gray_image& img) {
    gray_image t{img.height, img.width, std::vector<unsigned char>(img.px.size())};
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            t.px[static_cast<size_t>(x) * static_cast<size_t>(img.height) +
                 static_cast<size_t>(y)] = img.at(x, y);
    return t;
}

// Running sums along a row (one more entry than its pixels): how far each pixel stands under
// the darker of the two pixels `n` rows above and below it, and which pixels count: both of
// those paper, no ink on the line near it.
struct row_depths {
    std::vector<long> depth, counted;
};

void depths_along(const gray_image& img, int y, int n, int paper, const std::vector<char>& ink,
                  row_depths& out) {
    const int w = img.width;
    out.depth.assign(static_cast<size_t>(w) + 1, 0);
    out.counted.assign(static_cast<size_t>(w) + 1, 0);
    for (int x = 0; x < w; ++x) {
        const int side = std::min(img.at(x, y - n), img.at(x, y + n));
        const bool counts = !ink[static_cast<size_t>(x)] && side + PAPER_SLACK >= paper;
        out.depth[x + 1] = out.depth[x] + (counts ? side - img.at(x, y) : 0);
        out.counted[x + 1] = out.counted[x] + counts;
    }
}

// Where row y or the rows next to it hold ink, widened by `clear` along the row.
std::vector<char> ink_on_line(const gray_image& img, int y, int clear, int paper) {
    std::vector<char> ink(static_cast<size_t>(img.width), 0);
    for (int x = 0; x < img.width; ++x)
        for (int r = y - 1; r <= y + 1; ++r)
            if (img.at(x, r) + INK_UNDER_PAPER < paper)
                for (int k = std::max(0, x - clear); k <= std::min(img.width - 1, x + clear); ++k)
                    ink[static_cast<size_t>(k)] = 1;
    return ink;
}

// Dark where a horizontal hairline stands, on average along it, under the paper above and below
// it; the rest white, for find_lines.
gray_image valleys_along_rows(const gray_image& img, int dpi, int paper) {
    const int half = window(dpi) / 2;
    std::vector<int> beside;
    for (int per : BESIDE_DPI_PER_PIXEL)
        beside.push_back(std::max(beside.empty() ? 2 : beside.back() + 1, dpi / per));
    const int far = beside.back(), clear = std::max(1, dpi / INK_CLEAR_DPI_PER_PIXEL);
    const int closed = std::max(2, dpi / CLOSED_GAP_DPI_PER_PIXEL);
    gray_image out{img.width, img.height, std::vector<unsigned char>(img.px.size(), 255)};
    std::vector<row_depths> at(beside.size());
    auto valley = [&](int x) {
        return std::any_of(at.begin(), at.end(), [&](const row_depths& d) {
            const long k = d.counted[x + half] - d.counted[x - half];
            return k >= half && d.depth[x + half] - d.depth[x - half] >= GRAIN_HAIRLINE_DEPTH * k;
        });
    };
    for (int y = far; y + far < img.height; ++y) {
        const std::vector<char> ink = ink_on_line(img, y, clear, paper);
        for (size_t i = 0; i < beside.size(); ++i)
            depths_along(img, y, beside[i], paper, ink, at[i]);
        unsigned char* row =
            out.px.data() + static_cast<size_t>(y) * static_cast<size_t>(img.width);
        int last = -closed - 1;
        for (int x = half; x + half < img.width; ++x) {
            if (!valley(x)) continue;
            if (x - last <= closed) std::fill(row + last + 1, row + x, 0);
            row[x] = 0;
            last = x;
        }
    }
    // A line not quite level, or one whose deepest row wanders with the grain, keeps its pixels
    // on the rows next to each other; each row takes its neighbours' so that one run holds them.
    gray_image joined = out;
    for (int y = 1; y + 1 < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (out.at(x, y - 1) == 0 || out.at(x, y + 1) == 0)
                joined.px[static_cast<size_t>(y) * static_cast<size_t>(img.width) +
                          static_cast<size_t>(x)] = 0;
    return joined;
}

// Shading lifted to white keeps the texture of its print, and its edge a trace: no hairline is
// looked for in it or this near it (a pixel for each this many dpi; its box's outline is a
// frame of its own).
constexpr int SHADE_EDGE_DPI_PER_PIXEL = 30;

void clear_shaded(gray_image& valleys, const std::vector<pixel_box>& shaded, bool turned, int dpi) {
    const int m = dpi / SHADE_EDGE_DPI_PER_PIXEL;
    for (const pixel_box& s : shaded) {
        const pixel_box b = turned ? pixel_box{s.y0 - m, s.x0 - m, s.y1 + m, s.x1 + m}
                                   : pixel_box{s.x0 - m, s.y0 - m, s.x1 + m, s.y1 + m};
        for (int y = std::max(0, b.y0); y < std::min(valleys.height, b.y1); ++y)
            for (int x = std::max(0, b.x0); x < std::min(valleys.width, b.x1); ++x)
                valleys.px[static_cast<size_t>(y) * static_cast<size_t>(valleys.width) +
                           static_cast<size_t>(x)] = 255;
    }
}

}  // namespace

rule_lines find_grain_hairlines(const gray_image& img, int dpi, int paper,
                                const std::vector<pixel_box>& shaded) {
    const int thick = 2 * std::max(3, dpi / BESIDE_DPI_PER_PIXEL[2]), gap = rule_gap(dpi);
    rule_lines out;
    for (const bool along_rows : {true, false}) {
        gray_image valleys = valleys_along_rows(along_rows ? img : transposed(img), dpi, paper);
        clear_shaded(valleys, shaded, !along_rows, dpi);
        auto& lines = along_rows ? out.horizontal : out.vertical;
        lines = find_lines(valleys, true, rule_run(dpi, along_rows), thick, gap, INK_LEVEL);
        // A line's average falls short where half its window lies past its end, or over the
        // rule it ends on: it is put back as long.
        const int half = window(dpi) / 2, length = along_rows ? img.width : img.height;
        for (rule_line& l : lines) {
            l.from = std::max(0, l.from - half);
            l.to = std::min(length, l.to + half);
        }
    }
    return out;
}

}  // namespace ocr
