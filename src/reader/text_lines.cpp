// Characters to words and lines, and the two text forms of a page. Pure: no MuPDF here.

#include <algorithm>
#include <cmath>
#include <numeric>

#include "reader/pdf.hpp"
#include "cells/utf8.hpp"
#include "cells/limits.hpp"

namespace engine {

namespace {

// Words break at gaps wider than this; characters share a line when their tops are this close.
constexpr double tolerance = 3.0;
// Width in points of one column of the layout text.
constexpr double column_width = 7.25;
// No word is placed further right than this column, whatever its coordinates say.
constexpr long max_column = limits::MAX_LAYOUT_COLUMN;

// Unicode white space: it separates words and is never part of one.
bool is_space(char32_t c) { return utf8::is_white_space(c); }

bool finite_box(const rect& r) {
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

rect unite(const rect& a, const rect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

size_t utf8_length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The same character drawn again almost on top of the last one: a bold face faked by printing
// twice, slightly shifted. It is one letter on the page.
bool duplicate(const glyph& a, const glyph& b) {
    if (a.c != b.c) return false;
    double w = std::max(a.box.x1 - a.box.x0, b.box.x1 - b.box.x0);
    double h = std::max(a.box.y1 - a.box.y0, b.box.y1 - b.box.y0);
    return w > 0 && std::fabs(a.box.x0 - b.box.x0) <= 0.3 * w && std::fabs(a.box.y0 - b.box.y0) <= 0.3 * h;
}

// Splits one line's glyphs (sorted left to right) into words.
void line_to_words(const std::vector<glyph>& glyphs, const std::vector<size_t>& order,
                   text_line& line) {
    word current;
    const glyph* previous = nullptr;
    auto finish = [&] {
        if (!current.text.empty()) {
            line.box = line.words.empty() ? current.box : unite(line.box, current.box);
            line.words.push_back(std::move(current));
        }
        current = word{};
        previous = nullptr;
    };
    for (size_t i : order) {
        const glyph& g = glyphs[i];
        if (is_space(g.c)) {
            finish();
            continue;
        }
        if (previous && duplicate(*previous, g)) continue;
        if (previous && g.box.x0 - previous->box.x1 > tolerance) finish();
        current.box = previous ? unite(current.box, g.box) : g.box;
        utf8::append(current.text, g.c);
        previous = &g;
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
                     std::fabs(b.y0 - glyphs[i - 1].box.y0) <= tolerance;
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
        if (!members.empty() && top - line_top > tolerance) flush();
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

std::string layout_text(const std::vector<text_line>& lines) {
    std::string out;
    for (size_t l = 0; l < lines.size(); ++l) {
        if (l) out += '\n';
        long column = 0;  // characters written on this line so far
        for (size_t w = 0; w < lines[l].words.size(); ++w) {
            const word& wd = lines[l].words[w];
            double wanted = std::round(wd.box.x0 / column_width);
            long start = wanted > 0 ? static_cast<long>(std::min<double>(wanted, max_column)) : 0;
            if (w) start = std::max(start, column + 1);
            out.append(static_cast<size_t>(start - column), ' ');
            out += wd.text;
            column = start + static_cast<long>(utf8_length(wd.text));
        }
    }
    return out;
}

}  // namespace engine
