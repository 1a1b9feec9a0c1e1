// Recognised words as the reader's page content, so a scanned page's tables are found by the
// same rules as a digital page's: its ruled grids from the rules seen on the image, its tables
// without rules from how its words line up.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "cells/cells.hpp"
#include "cells/utf8.hpp"
#include "ocr_stages.hpp"

namespace ocr {

using cells::trim;
using reader::glyph;
using reader::page_content;
namespace utf8 = cells::utf8;

namespace {

// Words whose centres lie closer than this share a row, in heights of a typical word: lines of
// text stand a whole line height apart, words of one line a few pixels at most.
constexpr double SAME_ROW = 0.45;
// Rows whose baselines lie closer than this, in heights of a typical word, are one line of
// print: a wrapped line stands a whole line height lower.
constexpr double SAME_BASELINE = 0.25;
// A word's ink runs from the top of its capitals (or digits) to its baseline or the foot of its
// descenders: the middle word of a row about this much of its font size. The glyph boxes made
// here span the size the way a font's do, ascender to descender.
constexpr double INK_PER_SIZE = 0.8;
constexpr double BOX_PER_SIZE = 1.15;
// A font's box, ascender to descender, has its middle this many sizes over the baseline (about
// 0.35 in DejaVu and Liberation faces).
constexpr double MIDDLE_OVER_BASE = 0.35;
// Rows whose sizes differ from the page's usual one by less than this share it: a bold header
// with accents and brackets reads taller than the rows under it; titles are half as large again.
constexpr double SAME_SIZE = 0.3;
// A row's letters over the baseline are this much of its size (capitals and digits 0.73 in
// DejaVu and Liberation Sans faces, ascenders a little more); rows measured so share the usual
// size within this, which keeps a section's heading set a fifth larger (the reader's line
// between a heading that joins a table and one that stands over it) apart from its table.
constexpr double CAP_PER_SIZE = 0.73;
constexpr double SAME_CAP_SIZE = 0.15;
// The width of a space in the faces offices print with, in sizes: the least a page's own is
// taken to be, and what it is taken to be on a page of too few word gaps to tell.
constexpr double SPACE_PER_SIZE = 0.3;
constexpr size_t MIN_SPACES = 10;
// White wider than this between two words of a row, in sizes, is a gutter, not a space.
constexpr double WIDEST_SPACE = 0.8;
// Word edges measured on a scan within this many points of each other are one pen position:
// a column's text set flush left or its amounts flush right, which the reader takes as exact to
// far less (a digital page's pen positions are), come out of a scan's blurred pixels this
// scattered.
constexpr double EDGE_JITTER = 0.75;

double median_height(const std::vector<ocr_word>& words) {
    std::vector<int> h;
    for (const auto& w : words) h.push_back(w.height);
    if (h.empty()) return 1;
    std::nth_element(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(h.size() / 2), h.end());
    return std::max(1, h[h.size() / 2]);
}

// The median of a row's measured baselines in pixels; 0 when none of its words was measured.
double row_baseline(const std::vector<const ocr_word*>& row) {
    std::vector<int> base;
    for (const ocr_word* w : row)
        if (w->base > 0) base.push_back(w->base);
    if (base.empty()) return 0;
    std::nth_element(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(base.size() / 2),
                     base.end());
    return base[base.size() / 2];
}

// The words in rows: sorted by their centres, a word joins the row above while its centre
// lies within SAME_ROW heights of that row's first word. (Baselines would not do: a box that
// reaches into the next line moves its word's baseline there, not its centre.)
std::vector<std::vector<const ocr_word*>> rows_of(const std::vector<ocr_word>& words) {
    std::vector<const ocr_word*> order;
    for (const auto& w : words)
        if (!trim(w.text).empty() && w.width > 0 && w.height > 0) order.push_back(&w);
    auto centre = [](const ocr_word* w) { return w->top + w->height / 2.0; };
    std::stable_sort(order.begin(), order.end(),
                     [&](const ocr_word* a, const ocr_word* b) { return centre(a) < centre(b); });
    const double reach = SAME_ROW * median_height(words);
    std::vector<std::vector<const ocr_word*>> rows;
    for (const ocr_word* w : order) {
        if (rows.empty() || centre(w) - centre(rows.back().front()) > reach) rows.emplace_back();
        rows.back().push_back(w);
    }
    // Rows that stand on one baseline are one line: a box that an accent or a bracket makes tall
    // ("İskonto.") starts its row high enough to leave the rest of its line's words out of reach.
    const double same_base = SAME_BASELINE * median_height(words);
    std::vector<std::vector<const ocr_word*>> joined;
    for (auto& r : rows) {
        const double b = row_baseline(r);
        if (!joined.empty() && b > 0 && std::abs(b - row_baseline(joined.back())) < same_base)
            joined.back().insert(joined.back().end(), r.begin(), r.end());
        else
            joined.push_back(std::move(r));
    }
    for (auto& r : joined)
        std::stable_sort(r.begin(), r.end(),
                         [](const ocr_word* a, const ocr_word* b) { return a->left < b->left; });
    return joined;
}

// Each row's middle and font size, in points.
struct row_measure {
    double middle = 0, size = 0;
};
double median_of(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}
// Whether a word holds a letter that reaches cap height: a capital, a digit or an ascender.
// A word of small letters alone ("gün", "ve") stands only as high as their middle.
bool reaches_cap(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const utf8::decoded d = utf8::decode(text, i);
        i += d.len;
        const bool tall = d.cp < 0x80
                              ? std::isupper(static_cast<int>(d.cp)) ||
                                    std::isdigit(static_cast<int>(d.cp)) ||
                                    std::string_view("bdfhklt%").find(static_cast<char>(d.cp)) !=
                                        std::string_view::npos
                              : (d.cp >= 0xC0 && d.cp <= 0xDE) || d.cp == U'Ğ' || d.cp == U'İ' ||
                                    d.cp == U'Ş' || d.cp == U'₺';
        if (tall) return true;
    }
    return false;
}

// The heights of a row's letters over their baselines, from the words that reach cap height
// where any does.
std::vector<double> cap_heights(const std::vector<const ocr_word*>& row, double pt) {
    std::vector<double> all, tall;
    for (const ocr_word* w : row) {
        if (w->cap <= 0) continue;
        all.push_back(w->cap * pt);
        if (reaches_cap(w->text)) tall.push_back(w->cap * pt);
    }
    return tall.empty() ? all : tall;
}

std::vector<row_measure> measure(const std::vector<std::vector<const ocr_word*>>& rows, double pt) {
    std::vector<row_measure> out;
    std::vector<double> bases;  // per row, its words' usual baseline in points (0: not measured)
    for (const auto& row : rows) {
        int top = row.front()->top, bottom = top;
        std::vector<double> heights, base;
        for (const ocr_word* w : row) {
            top = std::min(top, w->top);
            bottom = std::max(bottom, w->top + w->height);
            heights.push_back(w->height);
            if (w->base > 0) base.push_back(w->base * pt);
        }
        // Words too faint to measure leave it to the others of their row.
        const std::vector<double> caps =
            base.empty() ? std::vector<double>{} : cap_heights(row, pt);
        const bool measured = !caps.empty();
        out.push_back({(top + bottom) / 2.0 * pt, measured
                                                      ? median_of(caps) / CAP_PER_SIZE
                                                      : median_of(heights) * pt / INK_PER_SIZE});
        bases.push_back(measured ? median_of(base) : 0);
    }
    // Rows near the page's usual size are set in it, as body text is set in one size on a
    // digital page: ink heights vary with the letters a row holds (accents, descenders), the
    // height of its letters over the baseline far less.
    if (out.empty()) return out;
    std::vector<double> sizes;
    for (const auto& m : out) sizes.push_back(m.size);
    const double usual = median_of(sizes);
    for (size_t i = 0; i < out.size(); ++i)
        if (std::abs(out[i].size / usual - 1) < (bases[i] > 0 ? SAME_CAP_SIZE : SAME_SIZE))
            out[i].size = usual;
    // A row's box stands on its baseline as a font's does: accents above and descenders below
    // would move a middle taken from the ink by up to a fifth of a line, and rows set evenly on
    // the page would come out uneven (a header's second line nearer the row under it). The
    // median of its words' baselines: one word's may be off (a "4"'s bar, a box that reaches
    // into the next line).
    for (size_t i = 0; i < out.size(); ++i)
        if (bases[i] > 0) out[i].middle = bases[i] - MIDDLE_OVER_BASE * out[i].size;
    return out;
}

// The page's word space in sizes: the median white between neighbouring words of a row, among
// gaps narrower than a gutter. Ink leaves more white between words than a font's space, which
// the reader measures from pen positions, so it is taken from the page itself.
double space_per_size(const std::vector<std::vector<const ocr_word*>>& rows,
                      const std::vector<row_measure>& m, double pt) {
    std::vector<double> gaps;
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t k = 1; k < rows[i].size(); ++k) {
            const double gap =
                (rows[i][k]->left - rows[i][k - 1]->left - rows[i][k - 1]->width) * pt;
            if (gap > 0 && gap < WIDEST_SPACE * m[i].size) gaps.push_back(gap / m[i].size);
        }
    if (gaps.size() < MIN_SPACES) return SPACE_PER_SIZE;
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2),
                     gaps.end());
    return std::max(SPACE_PER_SIZE, gaps[gaps.size() / 2]);
}

// Edges within `jitter` pixels of the first of their run, sorted, set to the run's median.
void snap(std::vector<std::pair<int, int*>>& edges, double jitter) {
    std::sort(edges.begin(), edges.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t a = 0; a < edges.size();) {
        size_t b = a + 1;
        while (b < edges.size() && edges[b].first - edges[a].first <= jitter) ++b;
        const int median = edges[a + (b - a) / 2].first;
        for (size_t k = a; k < b; ++k) *edges[k].second = median;
        a = b;
    }
}

// Words' left edges and right edges that lie within `jitter` pixels set at one x each, the
// width keeping the right edge where it was snapped to.
void align_edges(std::vector<ocr_word>& words, double jitter) {
    std::vector<int> right(words.size());
    std::vector<std::pair<int, int*>> lefts, rights;
    for (size_t i = 0; i < words.size(); ++i) {
        right[i] = words[i].left + words[i].width;
        lefts.push_back({words[i].left, &words[i].left});
        rights.push_back({right[i], &right[i]});
    }
    snap(lefts, jitter);
    snap(rights, jitter);
    for (size_t i = 0; i < words.size(); ++i)
        words[i].width = std::max(1, right[i] - words[i].left);
}

// Whether a word of one row stands over a word of the other.
bool share_columns(const std::vector<const ocr_word*>& a, const std::vector<const ocr_word*>& b) {
    for (const ocr_word* u : a)
        for (const ocr_word* v : b)
            if (u->left < v->left + v->width && v->left < u->left + u->width) return true;
    return false;
}

// The row's words as glyphs in the band [y0, y1): each word's letters share its box evenly,
// and a space stands before every word but the first, so the reader cuts words where
// Tesseract did.
void add_row(const std::vector<const ocr_word*>& row, double y0, double y1, double size,
             double space, double bearing, double pt, std::vector<glyph>& out) {
    for (const ocr_word* w : row) {
        std::vector<char32_t> cps;
        const std::string text = trim(w->text);
        for (size_t i = 0; i < text.size();) {
            const utf8::decoded d = utf8::decode(text, i);
            cps.push_back(d.cp == utf8::INVALID ? U'?' : d.cp);
            i += d.len;
        }
        const double x0 = w->left * pt - bearing,
                     step = (w->width * pt + 2 * bearing) / static_cast<double>(cps.size());
        // The space starts no further left than the word before it ends: before its last
        // letter, it would part that word where the letters are put in order.
        if (w != row.front())
            out.push_back({U' ',
                           {std::max(x0 - space, std::min(x0, out.back().box.x1)), y0, x0, y1},
                           size,
                           space,
                           true});
        for (size_t k = 0; k < cps.size(); ++k)
            out.push_back({cps[k],
                           {x0 + step * static_cast<double>(k), y0,
                            x0 + step * static_cast<double>(k + 1), y1},
                           size,
                           space,
                           true});
    }
}

}  // namespace

page_content words_to_page(const std::vector<ocr_word>& read, const rule_lines& rules, int width_px,
                           int height_px, int dpi) {
    const double pt = 72.0 / dpi;
    page_content page;
    page.width = width_px * pt;
    page.height = height_px * pt;
    std::vector<ocr_word> words = read;
    align_edges(words, EDGE_JITTER / pt);
    const auto rows = rows_of(words);
    const std::vector<row_measure> m = measure(rows, pt);
    const double space = space_per_size(rows, m, pt);
    for (size_t i = 0; i < rows.size(); ++i) {
        // One size and one band for the whole row, as a line of one font has on a digital page;
        // rows set tight get bands that meet halfway and never overlap. Only rows over or under
        // its words count: blocks side by side set their lines at their own heights, as a
        // digital page's lines of one font overlap there.
        double half = m[i].size * BOX_PER_SIZE / 2;
        for (size_t j = i; j-- > 0 && m[i].middle - m[j].middle < 2 * half;)
            if (share_columns(rows[i], rows[j])) {
                half = std::min(half, (m[i].middle - m[j].middle) / 2);
                break;
            }
        for (size_t j = i + 1; j < rows.size() && m[j].middle - m[i].middle < 2 * half; ++j)
            if (share_columns(rows[i], rows[j])) {
                half = std::min(half, (m[j].middle - m[i].middle) / 2);
                break;
            }
        // Words widened by their letters' side bearings, so that the page's usual white between
        // words is a font's space, as pen positions give it on a digital page; a typewriter
        // row's words to their letters' cells, its space a letter's pitch.
        const typewriter_row mono = monospace_pitch(rows[i], m[i].size / pt);
        if (mono.pitch > 0)
            add_row(rows[i], m[i].middle - half, m[i].middle + half, m[i].size, mono.pitch * pt,
                    mono.side_bearing * pt, pt, page.glyphs);
        else
            add_row(rows[i], m[i].middle - half, m[i].middle + half, m[i].size,
                    SPACE_PER_SIZE * m[i].size, (space - SPACE_PER_SIZE) / 2 * m[i].size, pt,
                    page.glyphs);
    }
    // A rule's run reaches through the blurred thickness of the rules it ends on, past where it
    // was drawn: cut back by its own half thickness and a pixel, two tables one over the other
    // (an invoice's items and its totals box 3 pt under them) keep the white between their rules.
    const auto inset = [](const rule_line& r) { return r.thick / 2 + 1; };
    for (const auto& r : rules.horizontal)
        page.segments.push_back(
            {(r.from + inset(r)) * pt, r.at * pt, (r.to - inset(r)) * pt, r.at * pt});
    for (const auto& r : rules.vertical)
        page.segments.push_back(
            {r.at * pt, (r.from + inset(r)) * pt, r.at * pt, (r.to - inset(r)) * pt});
    return page;
}

}  // namespace ocr
