// Gutters and their support: the x-intervals that a block's lines leave free, how many lines
// stand apart across each, and how a new line sits against them.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "aligned_stages.hpp"
#include "aligned_thresholds.hpp"

namespace reader::tables::aligned {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Intervals (x0, x1) sorted by x0, with the running maximum of x1, so that those reaching past
// a given x are found by binary search.
struct spans {
    std::vector<std::pair<double, double>> items;
    std::vector<double> reach;
    explicit spans(std::vector<std::pair<double, double>> v) : items(std::move(v)) {
        std::sort(items.begin(), items.end());
        double r = -infinity;
        for (const auto& it : items) reach.push_back(r = std::max(r, it.second));
    }
    // Index of the first interval that could reach past x.
    size_t from(double x) const {
        return static_cast<size_t>(std::upper_bound(reach.begin(), reach.end(), x) - reach.begin());
    }
    // How many intervals start at or before x.
    size_t starting_by(double x) const {
        return static_cast<size_t>(
            std::upper_bound(items.begin(), items.end(), std::make_pair(x, infinity)) -
            items.begin());
    }
    // Whether the last interval that starts at or before x reaches past `to`.
    bool across(double x, double to) const {
        const size_t n = starting_by(x);
        return n > 0 && reach[n - 1] >= to;
    }
};

spans word_spans(const line_view& l) {
    std::vector<std::pair<double, double>> w;
    for (const word& wd : l.line->words) w.push_back({wd.box.x0, wd.box.x1});
    return spans(std::move(w));
}

spans phrase_spans(const line_view& l) {
    std::vector<std::pair<double, double>> p;
    for (const chunk& c : l.chunks) p.push_back({c.x0, c.x1});
    return spans(std::move(p));
}

// `g` less the intervals, as the pieces left that are wide enough.
std::vector<gutter> subtract(const gutter& g, const spans& s) {
    std::vector<gutter> out;
    double from = g.lo;
    for (size_t i = s.from(g.lo); i < s.items.size() && s.items[i].first < g.hi; ++i) {
        const auto& [a, b] = s.items[i];
        if (b <= from) continue;
        if (a > from) out.push_back({from, a, g.support, g.within_phrase, g.from_space});
        from = std::max(from, b);
        if (from >= g.hi) break;
    }
    if (from < g.hi) out.push_back({from, g.hi, g.support, g.within_phrase, g.from_space});
    std::erase_if(out, [](const gutter& p) { return p.inner() && p.hi - p.lo < min_gutter; });
    return out;
}

// Whether a word across gutter `g` breaks it. Numbers never run over into the next cell: a
// number across a gutter shows that gutter was no border (the space in a header over narrower
// numbers), unless three lines have stood apart across it and the line is set apart from them
// (a totals block under the table, set to the page's edge); those count in r.numbers_over.
bool word_breaks(const gutter& g, const line_view& l, const spans& words, bool set_apart,
                 fit_result& r) {
    const auto& lw = l.line->words;
    const size_t n = words.starting_by(g.lo);
    bool number = false;
    for (size_t k = 0; k < n; ++k)
        if (lw[k].box.x1 >= g.hi && numeric(lw[k].text)) {
            number = !(set_apart && g.support >= totals_support);
            r.numbers_over += !number;
        }
    return !number;
}

// Whether a phrase across gutters[gi], broken by a space inside it, breaks it. It does unless
// the word after that space starts where the column does (a full cell of a printout, then one
// space, then the next cell), a number ends where the column of amounts before it ends, or an
// amount whose space before it falls in the gutter ends where the next column's entries end
// (fitted columns of right-aligned amounts): where a column starts its text starts at one pen
// position, and a phrase spilling over only lands there by chance.
bool phrase_breaks(const std::vector<gutter>& gutters, size_t gi, const line_view& l) {
    const gutter& g = gutters[gi];
    const auto& lw = l.line->words;
    auto next = std::lower_bound(lw.begin(), lw.end(), g.hi - pen_tolerance,
                                 [](const word& wd, double x) { return wd.box.x0 < x; });
    const bool starts = next != lw.end() && next->box.x0 <= g.hi + pen_tolerance;
    const bool ends = next != lw.begin() && next != lw.end() &&
                      std::fabs(std::prev(next)->box.x1 - g.lo) <= pen_tolerance &&
                      numeric(std::prev(next)->text);
    auto inside = std::lower_bound(lw.begin(), lw.end(), g.lo,
                                   [](const word& wd, double x) { return wd.box.x0 < x; });
    size_t after = gi + 1;
    while (after < gutters.size() && gutters[after].support == 0) ++after;
    const bool amount = inside != lw.begin() && inside != lw.end() && numeric(inside->text) &&
                        inside->box.x0 <= g.hi + pen_tolerance &&
                        std::prev(inside)->box.x1 <= g.hi && after < gutters.size() &&
                        std::fabs(inside->box.x1 - gutters[after].lo) <= pen_tolerance;
    return !starts && !ends && !amount;
}

// What is left of the gutters once `l` stands on them: its phrases cover them, but where a
// gutter that a line stood apart across falls in the space between two words of one phrase,
// that space keeps it (a column can follow a single space in a monospaced printout when the
// cell before it is full).
void cover(std::vector<gutter>& gutters, const line_view& l) {
    const spans phrases = phrase_spans(l), words = word_spans(l);
    std::vector<gutter> out;
    for (const gutter& g : gutters) {
        // A line of one phrase (a group's heading under a header "Stok Kodu Ürün Adı") leaves
        // the spaces of the header's phrases to the lines of several phrases to judge.
        if (l.chunks.size() == 1 && g.from_space && g.support == 0) {
            out.push_back(g);
            continue;
        }
        std::vector<gutter> left = subtract(g, phrases);
        if (left.empty() && g.support > 0) {
            left = subtract(g, words);
            for (gutter& piece : left) piece.within_phrase = true;
        }
        out.insert(out.end(), left.begin(), left.end());
    }
    gutters = std::move(out);
}

// Counts `l`'s standing apart across each gutter that one of its gaps between phrases meets.
// A gutter born as the space inside a phrase of the block's first line counts only gaps where
// a phrase of `l` ends or starts within three spaces of it: a gap that merely holds it far from
// both its ends (below a header "Birim Fiyat" over short numbers) says nothing about it.
void support(std::vector<gutter>& gutters, const line_view& l) {
    for (size_t c = 1; c < l.chunks.size(); ++c) {
        const double a = l.chunks[c - 1].x1, b = l.chunks[c].x0;
        const double near = near_in_spaces * std::max(l.line->words[l.chunks[c - 1].last - 1].space,
                                                      l.line->words[l.chunks[c].first].space);
        for (size_t k = first_after(gutters, a); k < gutters.size() && gutters[k].lo < b; ++k) {
            gutter& g = gutters[k];
            if (overlap(a, b, g.lo, g.hi) <= 0) continue;
            if (!g.from_space || a >= g.lo - near || b <= g.hi + near) ++g.support;
        }
    }
}

}  // namespace

std::vector<chunk> line_chunks(const text_line& line) {
    std::vector<chunk> out;
    const auto& w = line.words;
    for (size_t i = 0; i < w.size(); ++i) {
        if (i == 0 || stand_apart(w[i - 1], w[i])) out.push_back({i, i, w[i].box.x0, w[i].box.x1});
        out.back().last = i + 1;
        out.back().x1 = std::max(out.back().x1, w[i].box.x1);
    }
    return out;
}

size_t first_after(const std::vector<gutter>& gutters, double x) {
    return static_cast<size_t>(
        std::upper_bound(gutters.begin(), gutters.end(), x,
                         [](double v, const gutter& g) { return v < g.hi; }) -
        gutters.begin());
}

size_t gutter_met(const std::vector<gutter>& gutters, double a, double b) {
    const size_t k = first_after(gutters, a);
    return k < gutters.size() && overlap(a, b, gutters[k].lo, gutters[k].hi) > 0 ? k
                                                                                 : gutters.size();
}

fit_result fit(const std::vector<gutter>& gutters, const line_view& l, bool set_apart) {
    fit_result r;
    const spans words = word_spans(l), phrases = phrase_spans(l);
    for (size_t gi = 0; gi < gutters.size(); ++gi) {
        const gutter& g = gutters[gi];
        if (!g.inner() || g.support == 0 || g.within_phrase) continue;
        // A word across the gutter runs over it; so does a phrase across it, broken by a space
        // inside it, unless that space is where the column starts.
        if (words.across(g.lo, g.hi)) {
            r.broken += word_breaks(g, l, words, set_apart, r);
        } else if (phrases.across(g.lo, g.hi)) {
            r.broken += phrase_breaks(gutters, gi, l);
        }
    }
    for (size_t c = 1; c < l.chunks.size(); ++c) {
        ++r.gaps;
        r.unmatched += gutter_met(gutters, l.chunks[c - 1].x1, l.chunks[c].x0) == gutters.size();
    }
    return r;
}

// Gutters between phrases have the support of this line; those inside a phrase none yet (a
// header "MİKTAR BİRİM FİYAT" may hold two columns that only the rows below show apart).
region start_region(const std::vector<line_view>& views, size_t i) {
    region r;
    r.first = i;
    r.last = i + 1;
    r.spanning = {0};
    const line_view& l = views[i];
    const auto& words = l.line->words;
    std::vector<char> opens(words.size(), 0);  // words that begin a phrase
    for (const chunk& c : l.chunks) opens[c.first] = 1;
    double reach = words.front().box.x1;
    r.gutters.push_back({-infinity, words.front().box.x0, 0});
    for (size_t w = 1; w < words.size(); ++w) {
        const double lo = reach, hi = words[w].box.x0;
        reach = std::max(reach, words[w].box.x1);
        if (hi - lo >= min_gutter)
            r.gutters.push_back({lo, hi, opens[w] ? 1 : 0, false, !opens[w]});
    }
    r.gutters.push_back({reach, infinity, 0});
    return r;
}

void add_line(region& r, const line_view& l, char spanning) {
    support(r.gutters, l);
    if (!spanning) cover(r.gutters, l);
    r.spanning.push_back(spanning);
    ++r.last;
}

}  // namespace reader::tables::aligned
