// The layout text of a page: phrases that keep their columns. Pure: no MuPDF here.

#include <algorithm>
#include <cmath>

#include "cells/limits.hpp"
#include "reader/pdf.hpp"

namespace reader {

namespace limits = cells::limits;

namespace {

// No phrase is placed further right than this column, whatever its coordinates say.
constexpr long max_column = limits::MAX_LAYOUT_COLUMN;
// Phrases of a block whose left ends are this close (points) start one column: left-aligned
// text starts at the pen position, the same to a hundredth of a point on every line.
constexpr double same_start = 1.0;

size_t utf8_length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

struct phrase {
    size_t line = 0;
    double x0 = 0;
    std::string text;
    long length = 0;   // characters
    long column = -1;  // where it starts in the layout line; -1 until placed
};

// Points per character: the median of the words' widths per character, so that a phrase with
// nothing to align with starts about where it stands on the page.
double character_width(const std::vector<text_line>& lines) {
    std::vector<double> widths;
    for (const auto& l : lines)
        for (const auto& w : l.words) {
            double n = static_cast<double>(utf8_length(w.text));
            double width = (w.box.x1 - w.box.x0) / n;
            if (n > 0 && std::isfinite(width) && width > 0) widths.push_back(width);
        }
    if (widths.empty()) return 6;
    auto mid = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2);
    std::nth_element(widths.begin(), mid, widths.end());
    return std::clamp(*mid, 1.0, 50.0);
}

// A new block starts below a vertical gap wider than two line heights.
bool new_block(const text_line& above, const text_line& below) {
    double height = std::max(above.box.y1 - above.box.y0, below.box.y1 - below.box.y0);
    return !(below.box.y0 - above.box.y1 <= 2 * height);
}

// Places the phrases of one block (indexes into `all`, lines in order): columns are taken left
// to right; each starts where its x suggests, or further right where a phrase before it on one
// of its lines ends too late to leave two spaces.
void place_block(std::vector<phrase>& all, std::vector<size_t> members, double char_width) {
    std::sort(members.begin(), members.end(), [&](size_t a, size_t b) {
        return all[a].x0 != all[b].x0 ? all[a].x0 < all[b].x0 : a < b;
    });
    // The phrase before `p` on its line, or nullptr.
    auto before = [&](size_t p) -> const phrase* {
        return p > 0 && all[p - 1].line == all[p].line ? &all[p - 1] : nullptr;
    };
    for (size_t i = 0; i < members.size();) {
        const double first_x = all[members[i]].x0;
        size_t j = i;
        while (j < members.size() && all[members[j]].x0 - first_x <= same_start) ++j;
        double wanted = std::round(first_x / char_width);
        long column = wanted > 0 ? static_cast<long>(std::min<double>(wanted, max_column)) : 0;
        for (size_t k = i; k < j; ++k)
            if (const phrase* b = before(members[k]); b && b->column >= 0)
                column = std::max(column, b->column + b->length + 2);
        for (size_t k = i; k < j; ++k) {
            phrase& p = all[members[k]];
            p.column = column;
            if (const phrase* b = before(members[k]); b && b->column >= 0)
                p.column = std::max(column, b->column + b->length + 2);
        }
        i = j;
    }
}

}  // namespace

bool stand_apart(const word& left, const word& right) {
    // Letter spacing is added after every letter and after the space too.
    double gap = right.box.x0 - left.box.x1 - 2 * std::max(left.spacing, right.spacing);
    return gap > 1.5 * std::max(left.space, right.space) &&
           gap > 0.45 * std::max(left.size, right.size);
}

std::string layout_text(const std::vector<text_line>& lines) {
    std::vector<phrase> all;
    for (size_t l = 0; l < lines.size(); ++l) {
        const auto& words = lines[l].words;
        for (size_t w = 0; w < words.size(); ++w) {
            if (w == 0 || stand_apart(words[w - 1], words[w])) {
                all.push_back({l, words[w].box.x0, words[w].text, 0, -1});
            } else {
                all.back().text += ' ';
                all.back().text += words[w].text;
            }
        }
    }
    for (auto& p : all) p.length = static_cast<long>(utf8_length(p.text));

    const double char_width = character_width(lines);
    std::vector<size_t> block;
    size_t p = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
        if (l > 0 && new_block(lines[l - 1], lines[l])) {
            place_block(all, std::move(block), char_width);
            block.clear();
        }
        for (; p < all.size() && all[p].line == l; ++p) block.push_back(p);
    }
    place_block(all, std::move(block), char_width);

    std::string out;
    long column = 0;  // characters written on this line so far
    for (size_t i = 0, l = 0; l < lines.size(); ++l) {
        if (l) out += '\n';
        column = 0;
        for (; i < all.size() && all[i].line == l; ++i) {
            // A column placed left of what the line already holds (odd coordinates from a damaged
            // file) still stands apart, two spaces on.
            const long gap = all[i].column > column ? all[i].column - column : (column > 0 ? 2 : 0);
            out.append(static_cast<size_t>(gap), ' ');
            out += all[i].text;
            column += gap + all[i].length;
        }
    }
    return out;
}

}  // namespace reader
