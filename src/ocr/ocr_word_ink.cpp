// Recognised words held against the page's ink: boxes cut to the ink they cover, specks and
// words read where the page is blank dropped, and each word's baseline found, so that rows are
// placed where their letters stand rather than where accents and descenders reach.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>
#include <vector>

#include "cells/utf8.hpp"
#include "ocr_stages.hpp"

namespace ocr {

namespace utf8 = cells::utf8;

namespace {

// A word of no letter or digit read below this confidence, or smaller than this part of the
// page's usual word height, is a speck, a fold or a rule's remnant that Tesseract read as a dash
// or a mark: no text of the page.
constexpr double SPECK_CONF = 30;
constexpr double SPECK_HEIGHT = 0.25;
// A word whose box holds the usual ink over less than the first share of it, and light ink over
// less than the second, was read where the page is blank: Tesseract puts an "o", "(" or "=" in
// the white between columns of a grey scan (where a faint rule may cross it), and a box a pixel
// wide beside a sign it did not read. Printed letters, even a lone "." or "-", cover a sixth of
// their box or more; a photo's faded print may hold none of the usual ink, but its light ink
// covers a sixth of its boxes too.
constexpr double BLANK_SHARE = 0.02, BLANK_LIGHT_SHARE = 0.1;
// Accents stand over the top this much of a word's ink height at most.
constexpr double ACCENT_ZONE = 0.4;
// Pixels beyond a rule's own thickness that its remnants may stand off its centre line.
constexpr int RULE_REACH = 2;
// A word whose ink is less than this share of its paler ink is printed faint (a photo's thermal
// receipt): cut to its few dark pixels its box would lose letters, so it keeps the box as read.
constexpr double FAINT_SHARE = 0.5;
// White this much of a usual word's height tall parts a word's own ink from another line's.
constexpr double FOREIGN_GAP = 0.25;
// The widest letter ("m", "W") in heights of its word's ink: as far as a box cut short may be
// carried on over the ink it cuts through.
constexpr double CUT_LETTER = 1.5;

bool has_letters(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const utf8::decoded d = utf8::decode(text, i);
        i += d.len;
        // Letters and digits (Latin, Turkish ones included) and the signs amounts carry.
        if ((d.cp < 0x80 && std::isalnum(static_cast<int>(d.cp))) ||
            (d.cp >= 0xC0 && d.cp < 0x250) || d.cp == U'%' || d.cp == U'₺')
            return true;
    }
    return false;
}

bool blank(const ocr_word& w, const ink_map& ink, const ink_map& light) {
    const pixel_box box{w.left, w.top, w.left + w.width, w.top + w.height};
    const double area = static_cast<double>(w.width) * static_cast<double>(w.height);
    return static_cast<double>(ink.count(box)) < BLANK_SHARE * area &&
           static_cast<double>(light.count(box)) < BLANK_LIGHT_SHARE * area;
}

// Tesseract boxes a lone mark (the dash of "ÇEKME - ŞİŞLİ") where its line's letters would stand,
// and on a low-resolution page the box may miss the mark's ink: a mark whose box is blank and
// that stands between two words of its line is moved onto the ink in the white between them,
// within its own height either side, when some lies there apart from both (the run of inked
// columns nearest its box). A mark read between columns finds only white, and one before a
// line's first word or after its last (a photo's edge, a hand) has no such gap: both go as before.
void onto_own_ink(std::vector<ocr_word>& words, const ink_map& ink, const ink_map& light) {
    auto same_line = [](const ocr_word& a, const ocr_word& b) {
        return a.image == b.image && a.block_num == b.block_num && a.par_num == b.par_num &&
               a.line_num == b.line_num && a.top < b.top + b.height && b.top < a.top + a.height;
    };
    for (auto& w : words) {
        if (has_letters(w.text) || !blank(w, ink, light)) continue;
        const double centre = w.left + w.width / 2.0;
        int before = -1, after = -1;  // the neighbours' facing edges
        for (const auto& o : words) {
            if (&o == &w || !same_line(o, w)) continue;
            if (o.left + o.width <= centre) before = std::max(before, o.left + o.width);
            if (o.left >= centre && (after < 0 || o.left < after)) after = o.left;
        }
        if (before < 0 || after < 0) continue;
        const int from = std::max({0, before, w.left - w.height});
        const int to = std::min({ink.width, after, w.left + w.width + w.height});
        int best_from = -1, best_to = -1, run_from = -1;
        double best_off = 0;
        for (int x = from; x <= to; ++x) {
            const bool inked = x < to && ink.count({x, w.top, x + 1, w.top + w.height}) > 0;
            if (inked && run_from < 0) run_from = x;
            if (inked || run_from < 0) continue;
            const double off = std::max({0.0, run_from - centre, centre - x});
            // A run against a neighbour's edge is the end of its letters, which its box missed.
            if (run_from > from && x < to && (best_from < 0 || off < best_off))
                best_from = run_from, best_to = x, best_off = off;
            run_from = -1;
        }
        if (best_from >= 0) w.left = best_from, w.width = best_to - best_from;
    }
}

// Whether the word's ink is a thin stroke along the line of a rule that was erased, within the
// stretch that the page's rules of its direction cover: what is left of a rule that wavers or
// fades between or beyond the runs found of it (Tesseract reads it as "_", "7" or "©"). Text
// never stands on a rule's line; a dash stands on its text line's middle.
bool on_a_rule(const ocr_word& w, const rule_lines& rules, double thin) {
    auto on = [&](const std::vector<rule_line>& lines, double across, double along0, double along1,
                  double thickness) {
        if (thickness >= thin || lines.empty()) return false;
        int from = lines.front().from, to = lines.front().to;
        for (const auto& r : lines) from = std::min(from, r.from), to = std::max(to, r.to);
        if (along1 <= from || along0 >= to) return false;
        return std::any_of(lines.begin(), lines.end(), [&](const rule_line& r) {
            return std::abs(across - r.at) <= r.thick + RULE_REACH;
        });
    };
    return on(rules.horizontal, w.top + w.height / 2.0, w.left, w.left + w.width, w.height) ||
           on(rules.vertical, w.left + w.width / 2.0, w.top, w.top + w.height, w.width);
}

// The box cut to the rows and columns of the word's own ink: the rows of ink it covers, less
// a run at its top or bottom that white wider than a quarter of a usual word's height parts
// from the rest (a box that reaches into the next line takes the tops of its capitals; an
// accent or a dot stands a tenth of a height over its letter).
void cut_to_ink(ocr_word& w, const ink_map& ink, double usual) {
    const int from = std::max(0, w.top), to = std::min(ink.height, w.top + w.height);
    std::vector<long> rows;
    for (int y = from; y < to; ++y) rows.push_back(ink.count({w.left, y, w.left + w.width, y + 1}));
    // Runs of inked rows, those parted by less than the gap joined; the one of most ink kept.
    const int gap = std::max(1, static_cast<int>(FOREIGN_GAP * usual));
    int best_top = -1, best_bottom = -1, top = -1, bottom = -1;
    long best_ink = 0, run_ink = 0;
    for (int y = 0; y <= static_cast<int>(rows.size()); ++y) {
        const bool inked = y < static_cast<int>(rows.size()) && rows[static_cast<size_t>(y)] > 0;
        if (top >= 0 && (y == static_cast<int>(rows.size()) || (inked && y - bottom >= gap))) {
            if (run_ink > best_ink) best_ink = run_ink, best_top = top, best_bottom = bottom;
            top = -1, run_ink = 0;
        }
        if (!inked) continue;
        if (top < 0) top = y;
        bottom = y + 1;
        run_ink += rows[static_cast<size_t>(y)];
    }
    if (best_top < 0) return;
    w.top = from + best_top, w.height = best_bottom - best_top;
    int left = -1, right = -1;
    for (int x = std::max(0, w.left); x < std::min(ink.width, w.left + w.width); ++x)
        if (ink.count({x, w.top, x + 1, w.top + w.height}) > 0) {
            if (left < 0) left = x;
            right = x + 1;
        }
    w.left = left, w.width = right - left;
}

// Tesseract may end a word's box inside its last letter (the arches of an "m" left out) or
// begin it inside its first: the box is carried on sideways over the columns of ink it cuts
// through, up to the next white column, never over another word of its line nor further than
// CUT_LETTER of its height (the widest letter).
void over_cut_letters(std::vector<ocr_word>& words, size_t i, const ink_map& ink) {
    ocr_word& w = words[i];
    if (w.width <= 0 || w.height <= 0) return;
    const int reach = static_cast<int>(CUT_LETTER * w.height);
    int lo = std::max(0, w.left - reach), hi = std::min(ink.width, w.left + w.width + reach);
    for (size_t k = 0; k < words.size(); ++k) {
        const ocr_word& o = words[k];
        if (k == i || o.width <= 0 || o.top >= w.top + w.height || w.top >= o.top + o.height)
            continue;
        if (o.left >= w.left + w.width) hi = std::min(hi, o.left);
        if (o.left + o.width <= w.left) lo = std::max(lo, o.left + o.width);
    }
    const auto inked = [&](int x) { return ink.count({x, w.top, x + 1, w.top + w.height}) > 0; };
    int x0 = w.left, x1 = w.left + w.width;
    if (x1 > x0 && inked(x1 - 1))
        while (x1 < hi && inked(x1)) ++x1;
    if (inked(x0))
        while (x0 > lo && inked(x0 - 1)) --x0;
    w.left = x0, w.width = x1 - x0;
}

// The rows from the first to the last that hold ink of `map` in the word's box.
int inked_height(const ocr_word& w, const ink_map& map) {
    int first = -1, last = -1;
    for (int y = std::max(0, w.top); y < std::min(map.height, w.top + w.height); ++y)
        if (map.count({w.left, y, w.left + w.width, y + 1}) > 0) {
            if (first < 0) first = y;
            last = y + 1;
        }
    return first < 0 ? 0 : last - first;
}

// Every letter stands on the baseline and only descenders, commas and cedillas reach below
// it, so the word's ink ends most sharply there: the row under the steepest fall of ink from
// one pixel row to the next, looked for in the lower half of the box (the foot of a "T"'s bar
// or an "E"'s middle one falls steeply too, higher up).
int baseline_of(const ocr_word& w, const ink_map& ink) {
    const int bottom = w.top + w.height;
    int base = bottom;
    long steepest = 0;
    long here =
        ink.count({w.left, w.top + w.height / 2, w.left + w.width, w.top + w.height / 2 + 1});
    for (int y = w.top + w.height / 2; y < bottom; ++y) {
        const long below = y + 1 < bottom ? ink.count({w.left, y + 1, w.left + w.width, y + 2}) : 0;
        if (here - below > steepest) steepest = here - below, base = y + 1;
        here = below;
    }
    return base;
}

// The top of the word's letters: the first row of ink under the last white row in the top of
// its box, where accents and dots stand apart over capitals and ascenders ("Ü", "İ", "Ğ").
int letters_top(const ocr_word& w, const ink_map& ink) {
    int top = w.top;
    for (int y = w.top; y < w.top + static_cast<int>(ACCENT_ZONE * w.height); ++y)
        if (ink.count({w.left, y, w.left + w.width, y + 1}) == 0) top = y + 1;
    return top;
}

}  // namespace

void fit_words_to_ink(std::vector<ocr_word>& words, const ink_map& ink, const ink_map& light,
                      const rule_lines& rules) {
    // The usual height of words with letters: a page's specks and marks must not lower it.
    std::vector<int> heights;
    for (const auto& w : words)
        if (has_letters(w.text)) heights.push_back(w.height);
    if (heights.empty())
        for (const auto& w : words) heights.push_back(w.height);
    if (heights.empty()) return;
    std::nth_element(heights.begin(),
                     heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2),
                     heights.end());
    const double usual = heights[heights.size() / 2];
    const double flat = SPECK_HEIGHT * usual;
    onto_own_ink(words, ink, light);
    std::erase_if(words, [&](const ocr_word& w) {
        return blank(w, ink, light) ||
               (!has_letters(w.text) &&
                (w.conf < SPECK_CONF || std::max(w.width, w.height) < flat));
    });
    // How high each word's paler ink reaches, as read: faint print (a photo's thermal receipt)
    // leaves only a sliver darker than the ink threshold, and is cut to its paler ink instead.
    std::vector<int> light_height;
    std::vector<bool> faint;
    for (auto& w : words) {
        light_height.push_back(inked_height(w, light));
        const pixel_box box{w.left, w.top, w.left + w.width, w.top + w.height};
        faint.push_back(static_cast<double>(ink.count(box)) <
                        FAINT_SHARE * static_cast<double>(light.count(box)));
        cut_to_ink(w, faint.back() ? light : ink, usual);
    }
    for (size_t i = 0; i < words.size(); ++i) over_cut_letters(words, i, faint[i] ? light : ink);
    // No letter or digit is that flat: such a "(o" or "7" is a stroke of a rule too faint to be
    // found. A mark of no letter that stands between the lines (a grain of noise whose box
    // Tesseract drew a letter's size) or flat on a found rule's line (what is left of it) goes;
    // a dash between words stands within their height.
    std::vector<std::pair<int, int>> lines;  // the heights of words with letters
    std::vector<pixel_box> lettered;
    for (const auto& w : words)
        if (has_letters(w.text) && w.height >= flat) {
            lines.push_back({w.top, w.top + w.height});
            lettered.push_back({w.left, w.top, w.left + w.width, w.top + w.height});
        }
    // A mark of no letter that stands right over a word's letters, within their columns, is an
    // accent read apart from its letter ("Ö" read as "." over "O"): no word of its own.
    const double accent_gap = FOREIGN_GAP * usual;
    const auto over_a_word = [&](const ocr_word& w) {
        const int bottom = w.top + w.height;
        return std::any_of(lettered.begin(), lettered.end(), [&](const pixel_box& b) {
            return w.left >= b.x0 && w.left + w.width <= b.x1 && bottom <= b.y0 + 1 &&
                   bottom >= b.y0 - accent_gap;
        });
    };
    const auto stray = [&](const ocr_word& w, int pale) {
        if (has_letters(w.text)) return w.height < flat && pale < flat;
        const int middle = w.top + w.height / 2;
        return on_a_rule(w, rules, flat) || over_a_word(w) ||
               std::none_of(lines.begin(), lines.end(), [&](const std::pair<int, int>& l) {
                   return middle >= l.first && middle < l.second;
               });
    };
    // Each word kept is measured on its own ink, a faint one (a photo's faded part) on the
    // paler ink.
    size_t kept = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        if (stray(words[i], light_height[i])) continue;
        if (kept != i) words[kept] = std::move(words[i]);
        ocr_word& w = words[kept++];
        const ink_map& own = faint[i] ? light : ink;
        if (own.count({w.left, w.top, w.left + w.width, w.top + w.height}) > 0) {
            w.base = baseline_of(w, own);
            w.cap = std::max(0, w.base - letters_top(w, own));
        }
    }
    words.resize(kept);
}

}  // namespace ocr
