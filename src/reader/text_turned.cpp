// Text set turned (a narrow column's header running up or down, as report engines draw it) read
// upright: its characters are turned back into the frame they are read in, grouped into words and
// lines there, and the boxes turned back onto the page.

#include <algorithm>
#include <cmath>

#include "table_stages.hpp"

namespace reader::tables {

namespace {

// Turning a box a quarter to the left or right; each undoes the other.
rect turn_left(const rect& r) { return {r.y0, -r.x1, r.y1, -r.x0}; }
rect turn_right(const rect& r) { return {-r.y1, r.x0, -r.y0, r.x1}; }

// Text runs up the page when, in content order, its characters climb more than they fall.
bool runs_up(const std::vector<glyph>& turned) {
    double climb = 0;
    for (size_t i = 1; i < turned.size(); ++i) {
        const rect &a = turned[i - 1].box, &b = turned[i].box;
        const double dy = (b.y0 + b.y1) / 2 - (a.y0 + a.y1) / 2;
        const double dx = (b.x0 + b.x1) / 2 - (a.x0 + a.x1) / 2;
        if (std::fabs(dy) > std::fabs(dx)) climb -= dy;
    }
    return climb >= 0;
}

}  // namespace

std::vector<text_line> turned_lines(const std::vector<glyph>& glyphs) {
    std::vector<glyph> turned;
    for (const glyph& g : glyphs)
        if (!g.upright) turned.push_back(g);
    if (turned.empty()) return {};
    // Text running up is read after turning it a quarter right; running down, a quarter left.
    const bool up = runs_up(turned);
    for (glyph& g : turned) g.box = up ? turn_right(g.box) : turn_left(g.box);
    std::vector<text_line> lines = glyphs_to_lines(turned);
    auto back = [&](rect& r) { r = up ? turn_left(r) : turn_right(r); };
    for (text_line& l : lines) {
        back(l.box);
        for (word& w : l.words) {
            back(w.box);
            w.upright = false;
        }
    }
    return lines;
}

std::string cell_text(const std::vector<glyph>& glyphs) {
    std::vector<glyph> upright;
    for (const glyph& g : glyphs)
        if (g.upright) upright.push_back(g);
    std::string out = upright.empty() ? std::string() : plain_text(glyphs_to_lines(upright));
    if (upright.size() == glyphs.size()) return out;
    const std::string turned = plain_text(turned_lines(glyphs));
    if (!out.empty() && !turned.empty()) out += '\n';
    return out + turned;
}

}  // namespace reader::tables
