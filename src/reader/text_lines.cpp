// Characters to words and lines, and the plain text of a page. Pure: no MuPDF here.

#include <algorithm>
#include <cmath>
#include <numeric>

#include "cells/utf8.hpp"
#include "reader/pdf.hpp"

namespace reader {

namespace utf8 = cells::utf8;

namespace {

// Characters share a line when their tops are this close (points).
constexpr double line_tolerance = 3.0;

// Unicode white space: it separates words and is never part of one.
bool is_space(char32_t c) { return utf8::is_white_space(c); }

bool finite_box(const rect& r) {
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

rect unite(const rect& a, const rect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The same character drawn again almost on top of the last one: a bold face faked by printing
// twice, slightly shifted. It is one letter on the page.
bool duplicate(const glyph& a, const glyph& b) {
    if (a.c != b.c) return false;
    double w = std::max(a.box.x1 - a.box.x0, b.box.x1 - b.box.x0);
    double h = std::max(a.box.y1 - a.box.y0, b.box.y1 - b.box.y0);
    return w > 0 && std::fabs(a.box.x0 - b.box.x0) <= 0.3 * w &&
           std::fabs(a.box.y0 - b.box.y0) <= 0.3 * h;
}

// Font size, and the width of a space where the font tells none: a quarter of the size, about
// what text faces use.
double size_of(const glyph& g) {
    double size = g.size > 0 && std::isfinite(g.size) ? g.size : g.box.y1 - g.box.y0;
    return size > 0 ? size : 0;
}
double space_of(const glyph& g) { return g.space > 0 ? g.space : 0.25 * size_of(g); }

// Letter spacing of a run of characters without a space between them: the median gap between
// neighbours, when there are enough of them to tell and it is more than a hair. Text set normally
// has gaps of about 0 within words, so the median stays 0 however many words the run holds.
// Gaps of a whole space between one-letter words look the same; where the line has no space
// characters at all, only spacing clearly narrower than a space counts as letter spacing.
double letter_spacing(std::vector<double>& gaps, double space, bool line_has_spaces) {
    if (gaps.size() < 3) return 0;
    auto mid = gaps.begin() + static_cast<std::ptrdiff_t>((gaps.size() - 1) / 2);
    std::nth_element(gaps.begin(), mid, gaps.end());
    const double s = *mid;
    if (!(s > 0)) return 0;
    return s < (line_has_spaces ? 3.0 : 0.8) * space ? s : 0;
}

// Splits one line's glyphs (sorted left to right) into words.
void line_to_words(const std::vector<glyph>& glyphs, const std::vector<size_t>& order,
                   text_line& line) {
    // Characters that count, with a mark where a space character stood before them.
    std::vector<size_t> kept;
    std::vector<char> after_space;
    kept.reserve(order.size());
    after_space.reserve(order.size());
    bool space = false;
    for (size_t i : order) {
        const glyph& g = glyphs[i];
        if (is_space(g.c)) {
            space = true;
            continue;
        }
        if (!kept.empty() && !space && duplicate(glyphs[kept.back()], g)) continue;
        kept.push_back(i);
        after_space.push_back(space);
        space = false;
    }

    // Runs between space characters, each with its letter spacing.
    const bool has_spaces =
        std::find(after_space.begin(), after_space.end(), 1) != after_space.end();
    std::vector<double> spacing(kept.size(), 0), gaps;
    for (size_t a = 0; a < kept.size();) {
        size_t b = a + 1;
        double space_width = space_of(glyphs[kept[a]]);
        gaps.clear();
        for (; b < kept.size() && !after_space[b]; ++b) {
            gaps.push_back(glyphs[kept[b]].box.x0 - glyphs[kept[b - 1]].box.x1);
            space_width = std::max(space_width, space_of(glyphs[kept[b]]));
        }
        double s = letter_spacing(gaps, space_width, has_spaces);
        std::fill(spacing.begin() + static_cast<std::ptrdiff_t>(a),
                  spacing.begin() + static_cast<std::ptrdiff_t>(b), s);
        a = b;
    }

    word current;
    double spacing_sum = 0;
    size_t letters = 0;
    auto finish = [&] {
        if (!current.text.empty()) {
            current.spacing = letters ? spacing_sum / static_cast<double>(letters) : 0;
            line.box = line.words.empty() ? current.box : unite(line.box, current.box);
            line.words.push_back(std::move(current));
        }
        current = word{};
        spacing_sum = 0;
        letters = 0;
    };
    for (size_t k = 0; k < kept.size(); ++k) {
        const glyph& g = glyphs[kept[k]];
        if (k > 0 && !after_space[k]) {
            const glyph& p = glyphs[kept[k - 1]];
            double gap = g.box.x0 - p.box.x1;
            if (gap > spacing[k] + 0.5 * std::max(space_of(p), space_of(g))) finish();
        } else {
            finish();
        }
        current.box = current.text.empty() ? g.box : unite(current.box, g.box);
        current.size = std::max(current.size, size_of(g));
        current.upright = current.upright && g.upright;
        current.space = std::max(current.space, space_of(g));
        spacing_sum += spacing[k];
        ++letters;
        utf8::append(current.text, g.c);
    }
    finish();
}

// For each glyph, the glyph it hangs on. MuPDF gives the later letters of an expanded ligature
// (ﬁ -> f, i) no width, at the pen position after their base, where the next character may
// start a hair to the left; they keep to their base when a line is sorted left to right.
std::vector<size_t> anchors(const std::vector<glyph>& glyphs) {
    std::vector<size_t> out(glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const rect& b = glyphs[i].box;
        bool hangs = i > 0 && b.x1 - b.x0 <= 1e-3 && !is_space(glyphs[i - 1].c) &&
                     std::fabs(b.y0 - glyphs[i - 1].box.y0) <= line_tolerance;
        out[i] = hangs ? out[i - 1] : i;
    }
    return out;
}

}  // namespace

std::vector<text_line> glyphs_to_lines(const std::vector<glyph>& glyphs) {
    std::vector<size_t> order;
    order.reserve(glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i)
        if (finite_box(glyphs[i].box)) order.push_back(i);
    // Top to bottom; the stable sort keeps content order among equal tops.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return glyphs[a].box.y0 < glyphs[b].box.y0; });

    std::vector<text_line> lines;
    std::vector<size_t> members;
    const std::vector<size_t> anchor = anchors(glyphs);
    // Left to right by the anchor's left edge; a ligature's letters stay together, in order.
    auto by_left = [&](size_t a, size_t b) {
        size_t pa = anchor[a], pb = anchor[b];
        double xa = glyphs[pa].box.x0, xb = glyphs[pb].box.x0;
        if (xa != xb) return xa < xb;
        return pa != pb ? pa < pb : a < b;
    };
    auto flush = [&] {
        std::sort(members.begin(), members.end(), by_left);
        text_line line;
        line_to_words(glyphs, members, line);
        if (!line.words.empty()) lines.push_back(std::move(line));
        members.clear();
    };
    double line_top = 0;
    for (size_t i : order) {
        double top = glyphs[i].box.y0;
        // A line's tops stay within the tolerance of its first (highest) one: no chaining down
        // a page of slightly staggered text.
        if (!members.empty() && top - line_top > line_tolerance) flush();
        if (members.empty()) line_top = top;
        members.push_back(i);
    }
    if (!members.empty()) flush();
    return lines;
}

std::string plain_text(const std::vector<text_line>& lines) {
    std::string out;
    for (size_t l = 0; l < lines.size(); ++l) {
        if (l) out += '\n';
        for (size_t w = 0; w < lines[l].words.size(); ++w) {
            if (w) out += ' ';
            out += lines[l].words[w].text;
        }
    }
    return out;
}

}  // namespace reader
