// Tables without ruling lines, found from how words line up: lines whose phrases leave the same
// vertical gutters free, grown top to bottom, then cut into columns at the gutters and into rows
// at the lines, with wrapped cells joined. Precision first: a block must look like data (numbers,
// dates, codes, or short cells in three columns or more), not prose, a form or an address.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "cells/limits.hpp"
#include "table_stages.hpp"

namespace engine::tables {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// A gutter narrower than this (points) no longer separates anything.
constexpr double min_gutter = 0.5;

// The phrases of a line: runs of words that do not stand apart; words [first, last).
struct chunk {
    size_t first = 0, last = 0;
    double x0 = 0, x1 = 0;
};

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

// An x-interval that no word of a region's lines covers: open at the ends of the page's text
// (lo = -inf, hi = +inf) or between words. `support` counts the lines whose phrases stand apart
// across it.
struct gutter {
    double lo = 0, hi = 0;
    int support = 0;
    bool within_phrase = false;  // kept by a space inside a phrase: no line breaks it
    bool from_space = false;     // born as the space between two words of one phrase
    bool inner() const { return std::isfinite(lo) && std::isfinite(hi); }
};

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
};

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

// The first of `gutters` (sorted, apart) that ends after x.
size_t first_after(const std::vector<gutter>& gutters, double x) {
    return static_cast<size_t>(
        std::upper_bound(gutters.begin(), gutters.end(), x,
                         [](double v, const gutter& g) { return v < g.hi; }) -
        gutters.begin());
}

double overlap(double a0, double a1, double b0, double b1) {
    return std::min(a1, b1) - std::max(a0, b0);
}

rect unite(const rect& a, const rect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

struct line_view {
    const text_line* line = nullptr;
    std::vector<chunk> chunks;
    double gap_above = 0;  // white space between it and the line above (rules of dashes between)
};

// How a line sits against a region's gutters.
struct fit_result {
    int broken = 0;     // gutters that a line stood apart across and that it runs over
    int unmatched = 0;  // gaps between its phrases that meet no gutter
    int gaps = 0;
    int numbers_over = 0;  // gutters broken by a number only because the line is set apart
};

size_t word_count(const std::string& s) {
    size_t n = 0;
    bool in = false;
    for (char c : s) {
        bool space = c == ' ' || c == '\n';
        n += !space && !in;
        in = !space;
    }
    return n;
}

// A number, an amount, a date, a percentage, a code: digits are at least half of its letters and
// digits, and it is at most three words.
bool numeric(const std::string& s) {
    size_t digits = 0, letters = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0) {
            ++letters;  // a non-ASCII letter counts once, at its lead byte
        }
    }
    return digits > 0 && digits >= letters && word_count(s) <= 3;
}

// `set_apart`: the line stands farther from the block than its lines from each other.
fit_result fit(const std::vector<gutter>& gutters, const line_view& l, bool set_apart = false) {
    fit_result r;
    const auto& lw = l.line->words;
    std::vector<std::pair<double, double>> w, p;
    for (const word& wd : lw) w.push_back({wd.box.x0, wd.box.x1});
    for (const chunk& c : l.chunks) p.push_back({c.x0, c.x1});
    const spans words(std::move(w)), phrases(std::move(p));
    // The last of `s` that starts at or before x, when it reaches past `to`.
    auto across = [](const spans& s, double x, double to) {
        const size_t n = static_cast<size_t>(
            std::upper_bound(s.items.begin(), s.items.end(), std::make_pair(x, infinity)) -
            s.items.begin());
        return n > 0 && s.reach[n - 1] >= to;
    };
    for (size_t gi = 0; gi < gutters.size(); ++gi) {
        const gutter& g = gutters[gi];
        if (!g.inner() || g.support == 0 || g.within_phrase) continue;
        // A word across the gutter runs over it. A phrase across it, broken by a space inside
        // it, runs over it too unless the word after that space starts where the column does
        // (a full cell of a printout, then one space, then the next cell).
        if (across(words, g.lo, g.hi)) {
            // Numbers never run over into the next cell: a number across a gutter shows that
            // gutter was no border (the space in a header over narrower numbers), unless three
            // lines have stood apart across it and the line is set apart from them (a totals
            // block under the table, set to the page's edge).
            const size_t n =
                static_cast<size_t>(std::upper_bound(words.items.begin(), words.items.end(),
                                                     std::make_pair(g.lo, infinity)) -
                                    words.items.begin());
            bool number = false;
            for (size_t k = 0; k < n; ++k)
                if (lw[k].box.x1 >= g.hi && numeric(lw[k].text)) {
                    number = !(set_apart && g.support >= 3);
                    r.numbers_over += !number;
                }
            r.broken += !number;
        } else if (across(phrases, g.lo, g.hi)) {
            // Where a column starts its text starts at one pen position to a hundredth of a
            // point, and where a column of amounts ends they all end; a phrase spilling over
            // only lands there by chance.
            const double tolerance = 0.15;
            auto next = std::lower_bound(lw.begin(), lw.end(), g.hi - tolerance,
                                         [](const word& wd, double x) { return wd.box.x0 < x; });
            const bool starts = next != lw.end() && next->box.x0 <= g.hi + tolerance;
            const bool ends = next != lw.begin() && next != lw.end() &&
                              std::fabs(std::prev(next)->box.x1 - g.lo) <= tolerance &&
                              numeric(std::prev(next)->text);
            // An amount whose space before it falls in the gutter and that ends where the next
            // column's entries end is that column's entry, a space from a long one before it
            // (fitted columns of right-aligned amounts).
            auto inside = std::lower_bound(lw.begin(), lw.end(), g.lo,
                                           [](const word& wd, double x) { return wd.box.x0 < x; });
            size_t after = gi + 1;
            while (after < gutters.size() && gutters[after].support == 0) ++after;
            const bool amount = inside != lw.begin() && inside != lw.end() &&
                                numeric(inside->text) && inside->box.x0 <= g.hi + tolerance &&
                                std::prev(inside)->box.x1 <= g.hi && after < gutters.size() &&
                                std::fabs(inside->box.x1 - gutters[after].lo) <= tolerance;
            r.broken += !starts && !ends && !amount;
        }
    }
    for (size_t c = 1; c < l.chunks.size(); ++c) {
        ++r.gaps;
        const double a = l.chunks[c - 1].x1, b = l.chunks[c].x0;
        const size_t k = first_after(gutters, a);
        r.unmatched += !(k < gutters.size() && overlap(a, b, gutters[k].lo, gutters[k].hi) > 0);
    }
    return r;
}

// A block of lines that keep the same gutters: a table candidate. `spanning` marks lines that
// cross a gutter (a title over several columns, a cell that runs over).
struct region {
    size_t first = 0, last = 0;  // lines [first, last)
    std::vector<gutter> gutters;
    std::vector<char> spanning;
    std::vector<double> gaps;  // vertical gaps between its lines, the first few
};

// A region of one line: its gutters are the spaces between its words, those between phrases
// with the support of this line, those inside a phrase with none yet (a header "MİKTAR BİRİM
// FİYAT" may hold two columns that only the rows below show apart).
void start(region& r, const std::vector<line_view>& views, size_t i) {
    r = region{};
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
}

// What is left of the gutters once `l` stands on them: its phrases cover them, but where a
// gutter that a line stood apart across falls in the space between two words of one phrase,
// that space keeps it (a column can follow a single space in a monospaced printout when the
// cell before it is full).
void cover(std::vector<gutter>& gutters, const line_view& l) {
    std::vector<std::pair<double, double>> p, w;
    for (const chunk& c : l.chunks) p.push_back({c.x0, c.x1});
    for (const word& wd : l.line->words) w.push_back({wd.box.x0, wd.box.x1});
    const spans phrases(std::move(p)), words(std::move(w));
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
        const double near = 3 * std::max(l.line->words[l.chunks[c - 1].last - 1].space,
                                         l.line->words[l.chunks[c].first].space);
        for (size_t k = first_after(gutters, a); k < gutters.size() && gutters[k].lo < b; ++k) {
            gutter& g = gutters[k];
            if (overlap(a, b, g.lo, g.hi) <= 0) continue;
            if (!g.from_space || a >= g.lo - near || b <= g.hi + near) ++g.support;
        }
    }
}

// `spanning`: 0 a line that fits, 1 one that runs over a single gutter (a cell spilling into an
// empty neighbour), 2 one that runs over more (a title over columns).
void add(region& r, const line_view& l, char spanning) {
    support(r.gutters, l);
    if (!spanning) cover(r.gutters, l);
    r.spanning.push_back(spanning);
    ++r.last;
}

double height(const text_line& l) { return l.box.y1 - l.box.y0; }

// Whether the vertical gap above `below` ends the region: wider than 1.2 line heights and
// than twice the region's usual gap between lines.
bool too_far(const region& r, const text_line& above, const line_view& view) {
    const text_line& below = *view.line;
    const double gap = view.gap_above;
    double limit = 1.2 * std::max(height(above), height(below));
    if (r.gaps.size() >= 2) {
        std::vector<double> g = r.gaps;
        auto mid = g.begin() + static_cast<std::ptrdiff_t>(g.size() / 2);
        std::nth_element(g.begin(), mid, g.end());
        limit = std::max(limit, 2 * *mid);
    }
    return !(gap <= limit);
}

// Whether a blank line or so above `views[i]` is only a pause inside the region: the first line
// with several phrases from there on (the one after a group's heading "AKÜ GRUBU" at the most)
// holds a number, stands apart across two of the region's columns or more and only across
// them, runs over none and starts no further left. A table under it with a header or columns
// of its own, a totals block or prose does not.
bool pause_in_table(const region& r, const std::vector<line_view>& views, size_t i) {
    const text_line& above = *views[i - 1].line;
    if (r.last - r.first < 2 ||
        views[i].gap_above > 2.5 * std::max(height(above), height(*views[i].line)))
        return false;
    size_t j = i;
    if (views[j].chunks.size() == 1) {
        if (j + 1 >= views.size()) return false;
        ++j;
        if (views[j].gap_above > 1.2 * std::max(height(*views[j - 1].line), height(*views[j].line)))
            return false;
    }
    if (views[j].chunks.size() < 3) return false;
    // A line of text only there is a header: a table of its own begins.
    bool number = false;
    for (const word& w : views[j].line->words) number = number || numeric(w.text);
    if (!number) return false;
    const fit_result f = fit(r.gutters, views[j]);
    if (f.broken > 0 || f.unmatched > 0) return false;
    // Gutters that lines of the block stood apart across: two lines, or one in a block of a
    // header and a line or two.
    size_t multi = 0;
    for (size_t k = r.first; k < r.last && k < r.first + 16 && multi < 3; ++k)
        multi += views[k].chunks.size() >= 2;
    const int needed = multi >= 3 ? 2 : 1;
    size_t across = 0;
    for (size_t c = 1; c < views[j].chunks.size(); ++c) {
        const double a = views[j].chunks[c - 1].x1, b = views[j].chunks[c].x0;
        const size_t k = first_after(r.gutters, a);
        across += k < r.gutters.size() && r.gutters[k].inner() && r.gutters[k].support >= needed &&
                  overlap(a, b, r.gutters[k].lo, r.gutters[k].hi) > 0;
    }
    // Every gap of it on a border of the block, and no text left of the block's (the rows of
    // another table below it).
    // (The open gutter at the left ends where the block's text begins.)
    const double left = !r.gutters.empty() && !std::isfinite(r.gutters.front().lo)
                            ? r.gutters.front().hi
                            : -infinity;
    return across >= 2 && across + 1 == views[j].chunks.size() && views[j].line->box.x0 >= left - 1;
}

// Lines cut into regions, top to bottom. A line joins the region above when it is close, its
// gaps meet the region's gutters and it runs over none of the gutters that a line stood apart
// across; one that runs over a single gutter spills, and a short one over more may stand alone
// between lines that fit.
std::vector<region> lines_to_regions(const std::vector<line_view>& views) {
    std::vector<region> out;
    if (views.empty()) return out;
    region current;
    start(current, views, 0);
    auto close = [&] {
        // A block ends with a line of its own, not a title run over its columns.
        while (current.last > current.first + 1 && current.spanning[current.last - current.first - 1] == 2) {
            current.spanning.pop_back();
            --current.last;
        }
        out.push_back(std::move(current));
    };
    auto font_size = [](const text_line& l) {
        double s = 0;
        for (const word& w : l.words) s = std::max(s, w.size);
        return s;
    };
    // Adds line i to `r` when it belongs there; false when it starts a block of its own.
    auto admit = [&](region& r, size_t i, bool pause) {
        // Lines of one phrase each (a title, a heading, prose) set up no columns: a line of
        // several phrases after them starts a block of its own.
        const bool columns = std::any_of(r.gutters.begin(), r.gutters.end(), [](const gutter& g) {
            return g.inner() && g.support > 0;
        });
        // A line set larger than the four lines under it ("Rapor tarihi: ...  Depo: Tümü" over
        // a table's header and rows) is no row of the table under it; one merely larger than
        // a header set small is.
        bool larger = r.last - r.first == 1;
        for (size_t k = i; larger && k < views.size() && k < i + 4; ++k)
            larger = font_size(*views[k].line) < 0.9 * font_size(*views[r.first].line);
        if ((!columns || larger) && views[i].chunks.size() >= 2) return false;
        bool set_apart = false;
        if (r.gaps.size() >= 2) {
            std::vector<double> g = r.gaps;
            auto mid = g.begin() + static_cast<std::ptrdiff_t>(g.size() / 2);
            std::nth_element(g.begin(), mid, g.end());
            set_apart = views[i].gap_above > 1.5 * *mid + 1;
        }
        const fit_result f = fit(r.gutters, views[i], set_apart);
        // A totals block under the table starts a block of its own.
        if (f.numbers_over > 0) return false;
        // One gap inside a cell (two spaces in a printout) may meet no gutter in a long line.
        const bool gaps_fit = f.unmatched <= (f.gaps >= 3 ? 1 : 0);
        const bool after_spanning = r.spanning.back() == 2;
        // A line that runs over one gutter spills into a neighbour cell left empty (a long
        // description, as spreadsheets print it); one that runs over more is a title or prose,
        // let in only alone and short, between lines that fit.
        if (gaps_fit && f.broken == 0) {
            add(r, views[i], 0);
        } else if (gaps_fit && f.broken == 1) {
            add(r, views[i], 1);
        } else if (gaps_fit && !after_spanning && views[i].chunks.size() <= 2 &&
                   r.last - r.first >= 2) {
            add(r, views[i], 2);
        } else {
            return false;
        }
        if (r.gaps.size() < 8 && !pause) r.gaps.push_back(views[i].gap_above);
        return true;
    };
    for (size_t i = 1; i < views.size(); ++i) {
        const text_line& above = *views[i - 1].line;
        const bool pause = too_far(current, above, views[i]);
        if (pause && !pause_in_table(current, views, i)) {
            close();
            start(current, views, i);
            continue;
        }
        if (admit(current, i, pause)) continue;
        // The first line of a short block may be a line of data over the table ("Rapor tarihi:
        // 03.12.2026  Depo: Tümü") whose words cover gutters of the table's columns: without
        // it, the block may take this line. Then that first line is a block of its own. (A
        // header, text only, stays: its phrases over columns are no evidence against them.)
        const size_t n = current.last - current.first;
        const auto& first_words = views[current.first].line->words;
        const bool data = std::any_of(first_words.begin(), first_words.end(),
                                      [](const word& w) { return numeric(w.text); });
        if (n >= 2 && n <= 8 && current.spanning[0] == 0 && current.spanning[1] == 0 &&
            views[current.first].chunks.size() >= 2 && data) {
            region retry;
            start(retry, views, current.first + 1);
            bool fits = true;
            for (size_t j = current.first + 2; j <= i && fits; ++j)
                fits = !too_far(retry, *views[j - 1].line, views[j]) && admit(retry, j, false);
            if (fits) {
                region alone;
                start(alone, views, current.first);
                out.push_back(std::move(alone));
                current = std::move(retry);
                continue;
            }
        }
        close();
        start(current, views, i);
    }
    close();

    // A title of a line or two over a table ("OKLAHOMA ABLE COMMISSION" over the header), set
    // apart from the lines under it by more space than they keep between them, may start the
    // block and cover gutters that its rows keep open (two columns become one). Grown again
    // without it, the block keeps them; a title that runs over one of them stands alone.
    std::vector<char> title(views.size(), 0);
    {
        std::vector<region> regrown;
        regrown.reserve(out.size());
        for (region& g : out) {
            const size_t n = g.last - g.first;
            size_t t = 0;
            if (n >= 6 && g.gaps.size() >= 3) {
                std::vector<double> gs = g.gaps;
                auto mid = gs.begin() + static_cast<std::ptrdiff_t>(gs.size() / 2);
                std::nth_element(gs.begin(), mid, gs.end());
                // Short phrases, a title's: not the last line of a paragraph.
                double left = infinity, right = -infinity;
                for (size_t k = g.first; k < g.last && k < g.first + 16; ++k) {
                    left = std::min(left, views[k].line->box.x0);
                    right = std::max(right, views[k].line->box.x1);
                }
                for (size_t c = 1; c <= 2 && !t; ++c) {
                    bool few = true;
                    for (size_t k = g.first; k < g.first + c; ++k) {
                        few = few && views[k].chunks.size() <= 2;
                        for (const chunk& ch : views[k].chunks)
                            few = few && ch.x1 - ch.x0 <= 0.3 * (right - left);
                    }
                    if (!few) break;
                    const line_view& under = views[g.first + c];
                    if (under.gap_above > 1.5 * *mid + 1 &&
                        under.gap_above > 0.5 * height(*under.line))
                        t = c;
                }
            }
            if (!t) {
                regrown.push_back(std::move(g));
                continue;
            }
            region retry;
            start(retry, views, g.first + t);
            bool fits = true;
            for (size_t j = g.first + t + 1; j < g.last && fits; ++j) {
                const bool pause = too_far(retry, *views[j - 1].line, views[j]);
                fits = (!pause || pause_in_table(retry, views, j)) && admit(retry, j, pause);
            }
            bool over = false;
            for (size_t k = g.first; k < g.first + t && fits; ++k)
                over = over || fit(retry.gutters, views[k]).broken > 0;
            if (!fits || !over) {
                regrown.push_back(std::move(g));
                continue;
            }
            for (size_t k = g.first; k < g.first + t; ++k) {
                region alone;
                start(alone, views, k);
                title[k] = 1;
                regrown.push_back(std::move(alone));
            }
            regrown.push_back(std::move(retry));
        }
        out = std::move(regrown);
    }

    // A heading over some of a block's columns ("Tutar (TL)" over "Borç" and "Alacak") stands
    // alone on the line above, a block of its own: it joins the block below when it is close,
    // no larger than its text, and each of its phrases reaches into one or more of the block's
    // borders but not all of them (a title over the whole table stays out). The first line of a
    // header set on two lines ("İşlem" over "Tarihi") joins too: set as tight as one cell's
    // lines, each phrase within a column and starting or ending with a header entry below it.
    // Bottom up, line by line, so that a heading joins over such a line.
    auto joins = [&](size_t line, const region& below, bool alone) {
        const line_view& l = views[line];
        const text_line& first = *views[below.first].line;
        if (title[line] || l.chunks.size() > 3 || !(l.line->box.y1 <= first.box.y0 + 1) ||
            first.box.y0 - l.line->box.y1 > 1.2 * std::max(height(first), height(*l.line)))
            return false;
        const bool tight = first.box.y0 - l.line->box.y1 <= 0.35 * height(first);
        size_t own = below.first;
        while (own + 1 < below.last && below.spanning[own - below.first]) ++own;
        double size = 0;
        for (const word& w : first.words) size = std::max(size, w.size);
        std::vector<const gutter*> borders;
        double left = infinity, right = -infinity;
        for (size_t i = below.first; i < below.last; ++i) {
            left = std::min(left, views[i].line->box.x0);
            right = std::max(right, views[i].line->box.x1);
        }
        for (const gutter& g : below.gutters)
            if (g.inner() && g.support >= 2) borders.push_back(&g);
        bool heading = !borders.empty() && l.line->box.x0 >= left && l.line->box.x1 <= right;
        for (const word& w : l.line->words) heading = heading && w.size <= 1.2 * size;
        for (const chunk& c : l.chunks) {
            size_t spanned = 0;
            for (const gutter* g : borders) spanned += c.x0 < g->hi && c.x1 > g->lo;
            bool over_entry = false;
            for (const chunk& e : views[own].chunks)
                over_entry =
                    over_entry || std::fabs(e.x0 - c.x0) <= 0.5 || std::fabs(e.x1 - c.x1) <= 0.5;
            heading = heading && ((alone && spanned >= 1 && spanned < borders.size()) ||
                                  (spanned == 0 && tight && over_entry));
        }
        return heading;
    };
    // A header of two or three lines set tight, text only, within the block under it (a word
    // over right-aligned amounts may end past them), whose phrases stand apart where that block
    // has columns, joins that block across a blank line or so: a header over
    // finer columns ("The Judges Panel" over nine marks) fits none of its rows, so it was cut.
    for (size_t k = out.size(); k-- > 1;) {
        region& below = out[k];
        region& above = out[k - 1];
        const size_t n = above.last - above.first;
        if (above.last != below.first || n < 2 || n > 3 || below.last - below.first < 3) continue;
        const line_view& head = views[above.first];
        const text_line& first = *views[below.first].line;
        const double h = std::max(height(first), height(*views[above.last - 1].line));
        bool header = head.chunks.size() >= 3 &&
                      views[below.first].chunks.size() > head.chunks.size() &&
                      views[below.first].gap_above <= 1.5 * h;
        double left = infinity, right = -infinity;
        for (size_t i = below.first; i < below.last && i < below.first + 16; ++i) {
            left = std::min(left, views[i].line->box.x0);
            right = std::max(right, views[i].line->box.x1);
        }
        for (size_t i = above.first; i < above.last && header; ++i) {
            const line_view& l = views[i];
            header = l.line->box.x0 >= left - 3 && l.line->box.x1 <= right + 2 * h &&
                     (i == above.first || l.gap_above <= 0.35 * height(*l.line));
            for (const word& w : l.line->words) header = header && !numeric(w.text);
            header = header && fit(below.gutters, l).unmatched == 0;
        }
        if (!header) continue;
        below.first = above.first;
        below.spanning.insert(below.spanning.begin(), n, 2);
        above.last = above.first;
    }
    for (size_t k = out.size(); k-- > 1;) {
        region& below = out[k];
        if (below.last == below.first || below.last - below.first < 2) continue;
        size_t joined = 0;  // a header of a few lines at the most: bounded work per block
        for (size_t j = k; j-- > 0 && joined < 4;) {
            region& above = out[j];
            size_t taken = 0;
            // A block of one line may go; of a longer block, only a last line of one phrase
            // that is a header's first line.
            while (above.last > above.first && above.last == below.first && taken < 2 && joined < 4 &&
                   (above.last - above.first == 1 || views[above.last - 1].chunks.size() == 1) &&
                   joins(above.last - 1, below, above.last - above.first == 1)) {
                --above.last;
                --below.first;
                below.spanning.insert(below.spanning.begin(), 2);
                ++taken;
                ++joined;
            }
            if (above.last != above.first || taken == 0) break;
        }
    }
    std::erase_if(out, [](const region& g) { return g.last == g.first; });
    return out;
}

// ---- Cells ----

// A date or a month ("03.12.2026", "2026-12", "3/19/2014", "2019年05月"): digit groups with
// a year among them. An entry's date, not an amount.
bool dated(const std::string& s) {
    if (s.find("\xE5\xB9\xB4") != std::string::npos || s.find("\xE6\x9C\x88") != std::string::npos)
        return numeric(s);
    std::vector<size_t> groups{0};
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            ++groups.back();
        } else if ((c == '.' || c == '/' || c == '-') && groups.back() > 0) {
            groups.push_back(0);
        } else {
            return false;
        }
    }
    if (groups.size() < 2 || groups.size() > 3) return false;
    size_t years = 0;
    for (size_t g : groups) {
        if (g == 4) {
            ++years;
        } else if (g < 1 || g > 2) {
            return false;
        }
    }
    return years == 1;
}

// "4." or "12)": the number of an item in a list (an agenda), not data.
bool list_marker(const std::string& s) {
    if (s.size() < 2 || s.size() > 4 || (s.back() != '.' && s.back() != ')')) return false;
    return std::all_of(s.begin(), s.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

bool ends_sentence(const std::string& s) {
    return !s.empty() && (s.back() == '.' || s.back() == '!' || s.back() == '?') &&
           word_count(s) >= 4;
}

struct built_row {
    std::vector<std::optional<std::string>> cells;
    std::vector<std::pair<double, double>> extent;  // x0, x1 of each cell's words
    // Per cell: the width of its first word and a space of its font, and the widths of its
    // first and last lines, to tell a wrapped cell from a row of its own.
    std::vector<double> first_word, space, first_width, last_width;
    // Per cell: 1 when its first word carries on a phrase begun in the column to its left.
    std::vector<char> glued;
    std::vector<char> spanned;  // 1 where a phrase from a column to the left runs over
    double y0 = 0, y1 = 0;
    int lines = 1;
    bool continuation = false;
};

void append_text(std::optional<std::string>& cell, const std::string& text, bool before) {
    if (!cell || cell->empty()) {
        cell = text;
    } else {
        cell = before ? text + "\n" + *cell : *cell + "\n" + text;
    }
}

// Cuts where a column follows a column of numbers, dates or codes by a single space (a printout
// whose fields are full, columns fitted tight to their widest entry): three lines or more start
// a word at one x, to a fraction of a point, after one word of their own in the same column,
// three different words, most of them numeric, and three different words start there (the same
// word each time is a unit after its amount: "1.268,02 TL"); no line of several phrases runs a
// word over that x, and a header's word or an entry with nothing before it starts there. Lines of
// one phrase (a group's heading) may. `cuts` sorted; the result too, with the new cuts added.
std::vector<double> add_start_cuts(const std::vector<line_view>& views,
                                   const std::vector<char>& spanning, std::vector<double> cuts) {
    const double tolerance = 0.15;
    struct start {
        double x = 0;
        size_t line = 0;
    };
    // Each candidate is checked against every line: the checks together may look at each word
    // a bounded number of times, so that a page of aligned words costs no more than linear time.
    size_t words = 0;
    for (const line_view& v : views) words += v.line->words.size();
    size_t budget = 16 * words + 1000;
    // Up to three different texts: all the tests need.
    auto note = [](std::vector<std::string>& seen, const std::string& s) {
        if (seen.size() < 3 && std::find(seen.begin(), seen.end(), s) == seen.end())
            seen.push_back(s);
    };
    for (size_t round = 0; round < 8; ++round) {
        auto column_of = [&](double x) {
            return static_cast<size_t>(std::upper_bound(cuts.begin(), cuts.end(), x) -
                                       cuts.begin());
        };
        auto centre = [](const word& w) { return (w.box.x0 + w.box.x1) / 2; };
        // Per column, the x of every word that has a word before it in that column.
        std::vector<std::vector<start>> starts(cuts.size() + 1);
        for (size_t i = 0; i < views.size(); ++i) {
            if (spanning[i] || views[i].chunks.size() < 2) continue;
            const auto& w = views[i].line->words;
            for (size_t k = 1; k < w.size(); ++k)
                if (column_of(centre(w[k - 1])) == column_of(centre(w[k])))
                    starts[column_of(centre(w[k]))].push_back({w[k].box.x0, i});
        }
        bool added = false;
        for (size_t c = 0; c < starts.size() && !added; ++c) {
            auto& v = starts[c];
            std::sort(v.begin(), v.end(), [](const start& a, const start& b) { return a.x < b.x; });
            for (size_t a = 0; a < v.size() && !added;) {
                size_t b = a;
                while (b < v.size() && v[b].x <= v[a].x + tolerance) ++b;
                const double x = v[a].x;
                const size_t group = b - a;
                a = b;
                if (group < 3) continue;
                if (budget < words) return cuts;
                budget -= words;
                size_t support = 0, numbers = 0;
                std::vector<std::string> texts, after;
                double reach = -infinity;
                bool crossed = false, confirmed = false;
                for (size_t i = 0; i < views.size() && !crossed; ++i) {
                    if (spanning[i] || views[i].chunks.size() < 2) continue;
                    const word* before = nullptr;
                    size_t before_count = 0;
                    const word* at = nullptr;
                    for (const word& wd : views[i].line->words) {
                        if (column_of(centre(wd)) != c) continue;
                        if (wd.box.x0 < x - tolerance && wd.box.x1 > x + tolerance) crossed = true;
                        if (wd.box.x1 <= x + tolerance && wd.box.x0 < x - tolerance) {
                            before = &wd;
                            ++before_count;
                            reach = std::max(reach, wd.box.x1);
                        }
                        if (!at && std::fabs(wd.box.x0 - x) <= tolerance) at = &wd;
                    }
                    // A line with nothing before the word there in its column, or a header's
                    // line, shows a column starts at x; a phone number's parts never do.
                    if (at &&
                        (before_count == 0 ||
                         std::none_of(views[i].line->words.begin(), views[i].line->words.end(),
                                      [](const word& wd) { return numeric(wd.text); })))
                        confirmed = true;
                    if (at && before_count == 1) {
                        ++support;
                        numbers += numeric(before->text);
                        note(texts, before->text);
                        note(after, at->text);
                    }
                }
                if (crossed || !confirmed || support < 3 || texts.size() < 3 || after.size() < 3 ||
                    4 * numbers < 3 * support || !(reach < x))
                    continue;
                cuts.insert(std::upper_bound(cuts.begin(), cuts.end(), x), (reach + x) / 2);
                added = true;
            }
        }
        if (!added) break;
    }
    return cuts;
}

}  // namespace

std::optional<table> region_to_table(const std::vector<text_line>& lines, size_t first, size_t last,
                                     const std::vector<char>& spanning, std::string* why) {
    auto refuse = [&](const char* reason) -> std::optional<table> {
        if (why) *why = reason;
        return std::nullopt;
    };
    // Boundaries: inner gutters that phrases of several lines stand apart across.
    std::vector<line_view> views;
    for (size_t i = first; i < last; ++i) views.push_back({&lines[i], line_chunks(lines[i])});
    size_t multi = 0;
    for (size_t i = 0; i < views.size(); ++i) multi += !spanning[i] && views[i].chunks.size() >= 2;
    if (multi < 3) return refuse("fewer than three lines of several phrases");

    // The gutters as the lines built them, one by one from the top.
    // (A heading run over columns above the block leaves the gutters to the lines below it.)
    size_t top = 0;
    while (top + 1 < views.size() && spanning[top]) ++top;
    region grown;
    start(grown, views, top);
    for (size_t i = top + 1; i < views.size(); ++i)
        add(grown, views[i], spanning[i]);
    const std::vector<gutter>& gutters = grown.gutters;
    // Two lines standing apart across a gutter make it a column border: a sparse column (points
    // on a few rows of a card statement) has no more, and no line crosses a gutter anyway.
    const int needed = 2;
    std::vector<double> cuts;  // x where one column ends and the next begins
    for (const gutter& g : gutters)
        if (g.inner() && g.support >= needed) cuts.push_back((g.lo + g.hi) / 2);
    if (cuts.empty()) return refuse("no gutter that two lines stand apart across");
    std::vector<char> whole_line = spanning;  // lines whose phrases stay whole
    std::vector<double> start_cuts;           // cuts where a column's words start at one x
    {
        const size_t before = cuts.size();
        const std::vector<double> gutter_cuts = cuts;
        cuts = add_start_cuts(views, spanning, std::move(cuts));
        std::set_difference(cuts.begin(), cuts.end(), gutter_cuts.begin(), gutter_cuts.end(),
                            std::back_inserter(start_cuts));
        // A line of one phrase over a cut found so (a group's heading) keeps its phrase whole.
        if (cuts.size() > before)
            for (size_t i = 0; i < views.size(); ++i)
                if (!whole_line[i] && views[i].chunks.size() == 1) whole_line[i] = 1;
    }
    if (views.size() > limits::MAX_TABLE_CELLS / (cuts.size() + 1))
        return refuse("more cells than a table may have");
    size_t cols = cuts.size() + 1;
    auto column_of = [&](double x) {
        return static_cast<size_t>(std::upper_bound(cuts.begin(), cuts.end(), x) - cuts.begin());
    };

    // Where each column's entries end and begin on the lines that hold a number (the body).
    std::vector<double> body_x0(cols, infinity), body_x1(cols, -infinity);
    for (size_t i = 0; i < views.size(); ++i) {
        if (whole_line[i]) continue;
        const auto& w = views[i].line->words;
        if (std::none_of(w.begin(), w.end(), [](const word& wd) { return numeric(wd.text); }))
            continue;
        for (const word& wd : w) {
            const size_t c = column_of((wd.box.x0 + wd.box.x1) / 2);
            body_x0[c] = std::min(body_x0[c], wd.box.x0);
            body_x1[c] = std::max(body_x1[c], wd.box.x1);
        }
    }
    // A phrase of text over a cut (a header set a space from its neighbour, "Kalan Ort. Maliyet"
    // over numbers narrower than it) breaks where a word ends at a column's right edge or starts
    // at its left edge, as headers are aligned with their columns; each piece goes whole to the
    // column of its centre. Without such an edge each word goes to the column of its centre.
    std::vector<double> left_edges = body_x0, right_edges = body_x1;
    std::sort(left_edges.begin(), left_edges.end());
    std::sort(right_edges.begin(), right_edges.end());
    auto header_pieces = [&](const text_line& l, const chunk& c) {
        std::vector<size_t> col(c.last - c.first);
        const double edge = 0.6;
        size_t from = c.first;
        auto place = [&](size_t to) {
            const double mid = (l.words[from].box.x0 + l.words[to - 1].box.x1) / 2;
            for (size_t w = from; w < to; ++w) col[w - c.first] = column_of(mid);
            from = to;
        };
        auto near = [&](const std::vector<double>& edges, double x) {
            auto it = std::lower_bound(edges.begin(), edges.end(), x - edge);
            return it != edges.end() && *it <= x + edge;
        };
        bool any = false;
        for (size_t w = c.first; w + 1 < c.last; ++w) {
            if (near(right_edges, l.words[w].box.x1) || near(left_edges, l.words[w + 1].box.x0)) {
                place(w + 1);
                any = true;
            }
        }
        place(c.last);
        if (!any)
            for (size_t w = c.first; w < c.last; ++w)
                col[w - c.first] = column_of((l.words[w].box.x0 + l.words[w].box.x1) / 2);
        return col;
    };

    // One row per line: words go to the column of their centre; a phrase of a spanning line that
    // runs over a cut stays whole in the column it starts in.
    std::vector<built_row> rows;
    for (size_t i = 0; i < views.size(); ++i) {
        const text_line& l = *views[i].line;
        built_row row;
        row.cells.assign(cols, std::nullopt);
        row.extent.assign(cols, {infinity, -infinity});
        row.first_word.assign(cols, 0);
        row.space.assign(cols, 0);
        row.glued.assign(cols, 0);
        row.spanned.assign(cols, 0);
        row.y0 = l.box.y0;
        row.y1 = l.box.y1;
        for (const chunk& c : views[i].chunks) {
            const size_t c0 = column_of(c.x0), c1 = column_of(c.x1);
            const bool whole = whole_line[i] && c1 > c0;
            std::vector<size_t> pieces;
            if (!whole && c1 > c0 && c.last - c.first >= 2 &&
                std::none_of(l.words.begin() + static_cast<std::ptrdiff_t>(c.first),
                             l.words.begin() + static_cast<std::ptrdiff_t>(c.last),
                             [](const word& wd) { return numeric(wd.text); }))
                pieces = header_pieces(l, c);
            size_t previous = cols;
            for (size_t w = c.first; w < c.last; ++w) {
                const word& wd = l.words[w];
                size_t col = whole             ? c0
                             : !pieces.empty() ? pieces[w - c.first]
                                               : column_of((wd.box.x0 + wd.box.x1) / 2);
                auto& cell = row.cells[col];
                if (!cell) {
                    row.glued[col] = previous < col;
                    cell = wd.text;
                    row.first_word[col] = wd.box.x1 - wd.box.x0;
                    row.space[col] = wd.space;
                } else {
                    *cell += " " + wd.text;
                }
                previous = col;
                row.extent[col] = {std::min(row.extent[col].first, wd.box.x0),
                                   std::max(row.extent[col].second, wd.box.x1)};
            }
            if (whole)
                for (size_t k = c0 + 1; k <= c1 && k < cols; ++k) row.spanned[k] = 1;
        }
        // A column that a phrase runs over but that holds a phrase of its own is no span.
        for (size_t k = 0; k < cols; ++k)
            if (row.cells[k]) row.spanned[k] = 0;
        for (const auto& [x0, x1] : row.extent) row.first_width.push_back(x1 - x0);
        row.last_width = row.first_width;
        rows.push_back(std::move(row));
    }

    std::vector<char> spanning_of = spanning;  // per row, as rows are joined

    // Drops column c, its text joined to the column on its left (or right) in every row.
    auto fold = [&](size_t c, bool to_left) {
        const size_t into = to_left ? c - 1 : c + 1;
        for (built_row& r : rows) {
            if (r.cells[c]) {
                auto& target = r.cells[into];
                target = !target   ? *r.cells[c]
                         : to_left ? *target + " " + *r.cells[c]
                                   : *r.cells[c] + " " + *target;
                if (r.extent[into].first > r.extent[into].second) r.glued[into] = r.glued[c];
                r.extent[into] = {std::min(r.extent[into].first, r.extent[c].first),
                                  std::max(r.extent[into].second, r.extent[c].second)};
                r.first_width[into] = r.last_width[into] =
                    r.extent[into].second - r.extent[into].first;
            }
            const auto at = static_cast<std::ptrdiff_t>(c);
            r.cells.erase(r.cells.begin() + at);
            r.extent.erase(r.extent.begin() + at);
            r.spanned.erase(r.spanned.begin() + at);
            r.glued.erase(r.glued.begin() + at);
            for (auto* v : {&r.first_word, &r.space, &r.first_width, &r.last_width})
                v->erase(v->begin() + at);
        }
        cuts.erase(cuts.begin() + static_cast<std::ptrdiff_t>(to_left ? c - 1 : c));
        --cols;
    };
    // A column whose text, wherever it has some, carries on a phrase from the column on its left
    // is part of that column: a long name in a printout ran past where shorter ones end.
    for (size_t c = 1; c < cols && cols > 2;) {
        bool any = false, apart = false;
        for (const built_row& r : rows)
            if (r.cells[c] && !r.spanned[c]) {
                any = true;
                apart = apart || !r.glued[c];
            }
        const bool starts_here =
            std::binary_search(start_cuts.begin(), start_cuts.end(), cuts[c - 1]);
        if (any && !apart && !starts_here)
            fold(c, true);
        else
            ++c;
    }

    // A column with text in one row only, a row that leaves other columns empty, is no column:
    // the words of a line that belongs over the table rather than in it (a header of another
    // frame). A column under a complete header with nothing below it (no instalments this
    // month) stays, unless its header runs on as one phrase into a neighbour's ("İsk. %"): that
    // is one header over the neighbour's entries.
    for (size_t c = 0; c < cols && cols > 2 && rows.size() >= 4;) {
        size_t holder = rows.size(), count = 0;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].cells[c] && !rows[i].spanned[c]) ++count, holder = i;
        const bool complete = holder < rows.size() &&
                              std::all_of(rows[holder].cells.begin(), rows[holder].cells.end(),
                                          [](const auto& cell) { return cell.has_value(); });
        const bool runs_on = count == 1 && c + 1 < cols && rows[holder].glued[c + 1];
        const bool runs_from = count == 1 && c > 0 && rows[holder].glued[c];
        if (count == 1 && complete && (runs_on || runs_from)) {
            fold(c, !runs_on);
            continue;
        }
        if (count != 1 || complete ||
            std::any_of(rows.begin(), rows.end(),
                        [&](const built_row& r) { return r.spanned[c] != 0; })) {
            ++c;
            continue;
        }
        const built_row& r = rows[holder];
        const double left_gap =
            c > 0 && r.cells[c - 1] ? r.extent[c].first - r.extent[c - 1].second : infinity;
        const double right_gap =
            c + 1 < cols && r.cells[c + 1] ? r.extent[c + 1].first - r.extent[c].second : infinity;
        fold(c, c + 1 == cols || (c > 0 && left_gap <= right_gap));
    }

    // A header set on two or three lines ("Birim" over "Fiyat"): the text-only lines above the
    // first row with a number, closer to each other than rows are, are one row. A header that
    // spans columns stays a row of its own.
    {
        size_t h = 0;
        while (h < rows.size() && !std::any_of(rows[h].cells.begin(), rows[h].cells.end(),
                                               [](const auto& c) { return c && numeric(*c); }))
            ++h;
        size_t head = 0;
        while (head < h && std::count(rows[head].spanned.begin(), rows[head].spanned.end(), 1) > 0)
            ++head;
        std::vector<double> gaps;
        for (size_t i = h + 1; i < rows.size(); ++i) gaps.push_back(rows[i].y0 - rows[i - 1].y1);
        double usual = 0;
        if (!gaps.empty()) {
            auto mid = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
            std::nth_element(gaps.begin(), mid, gaps.end());
            usual = *mid;
        }
        bool close_set = h < rows.size() && h - head >= 2 && h - head <= 3;
        // (A line nearer the row below is the first line of that row's wrapped cell.)
        for (size_t i = head + 1; close_set && i < h; ++i) {
            const double above = rows[i].y0 - rows[i - 1].y1, below = rows[i + 1].y0 - rows[i].y1;
            close_set = std::count(rows[i].spanned.begin(), rows[i].spanned.end(), 1) == 0 &&
                        above <= std::max(usual, 0.0) + 0.5 && above <= below + 0.5;
        }
        if (close_set) {
            for (size_t i = head + 1; i < h; ++i) {
                for (size_t c = 0; c < cols; ++c)
                    if (rows[i].cells[c]) append_text(rows[head].cells[c], *rows[i].cells[c], false);
                rows[head].y1 = rows[i].y1;
            }
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(head + 1),
                       rows.begin() + static_cast<std::ptrdiff_t>(h));
            views.erase(views.begin() + static_cast<std::ptrdiff_t>(head + 1),
                        views.begin() + static_cast<std::ptrdiff_t>(h));
            spanning_of.erase(spanning_of.begin() + static_cast<std::ptrdiff_t>(head + 1),
                              spanning_of.begin() + static_cast<std::ptrdiff_t>(h));
        }
    }

    // Key columns: those filled on three quarters of the lines with several phrases. A line
    // without most of them may continue a wrapped cell of the row next to it, if that cell's line
    // next to it could not have taken one more word: the closer row first, the one above when
    // both are as close. Otherwise it is a row of its own (a section's title, a note).
    std::vector<size_t> filled(cols, 0);
    std::vector<double> widest(cols, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!spanning_of[i] && views[i].chunks.size() >= 2)
            for (size_t c = 0; c < cols; ++c) filled[c] += rows[i].cells[c].has_value();
        for (size_t c = 0; c < cols; ++c)
            if (rows[i].cells[c] && !rows[i].spanned[c])
                widest[c] = std::max(widest[c], rows[i].first_width[c]);
    }
    std::vector<char> key(cols, 0);
    size_t keys = 0;
    for (size_t c = 0; c < cols; ++c) {
        key[c] = 4 * filled[c] >= 3 * multi;
        keys += key[c];
    }
    auto keys_in = [&](const built_row& r) {
        size_t n = 0;
        for (size_t c = 0; c < cols; ++c) n += key[c] && r.cells[c];
        return n;
    };
    // Whether `upper`'s last lines and `lower`'s first lines are one wrapped cell in every
    // column that `part` (one of the two) fills.
    // Columns of numbers, dates and codes: they never wrap, so a line of text in one of them is a
    // row of its own (a section's heading in a price list's code column).
    std::vector<char> of_numbers(cols, 0);
    for (size_t c = 0; c < cols; ++c) {
        size_t seen = 0, numbers = 0;
        for (size_t i = 1; i < rows.size(); ++i)
            if (!spanning_of[i] && views[i].chunks.size() >= 2 && rows[i].cells[c]) {
                ++seen;
                numbers += numeric(*rows[i].cells[c]);
            }
        of_numbers[c] = seen > 0 && 10 * numbers >= 6 * seen;
    }
    auto wrapped = [&](const built_row& upper, const built_row& lower, const built_row& part) {
        for (size_t c = 0; c < cols; ++c) {
            if (!part.cells[c]) continue;
            if (of_numbers[c] && !numeric(*part.cells[c])) return false;
            if (!upper.cells[c] || !lower.cells[c] || upper.spanned[c] || lower.spanned[c])
                return false;
            // Two numbers one above the other are two rows: amounts do not wrap (a subtotal
            // under the last row).
            if (of_numbers[c] && numeric(*upper.cells[c]) && numeric(*lower.cells[c])) return false;
            if (upper.last_width[c] + lower.space[c] + lower.first_word[c] <= widest[c] - 1)
                return false;
        }
        return true;
    };
    if (keys >= 2) {
        // A line that misses most key columns and fills fewer than half the columns may carry on
        // a cell; one that fills more is a row with empty cells (the lower rows of a shorter side
        // table).
        auto loose = [&](const built_row& r) {
            const size_t used = static_cast<size_t>(std::count_if(
                r.cells.begin(), r.cells.end(), [](const auto& c) { return c.has_value(); }));
            return 2 * keys_in(r) <= keys && 2 * used < cols &&
                   std::count(r.spanned.begin(), r.spanned.end(), 1) == 0;
        };
        auto join = [&](built_row& target, const built_row& part, bool before) {
            for (size_t c = 0; c < cols; ++c) {
                if (!part.cells[c]) continue;
                append_text(target.cells[c], *part.cells[c], before);
                if (before) {
                    target.first_width[c] = part.first_width[c];
                    target.first_word[c] = part.first_word[c];
                    target.space[c] = part.space[c];
                } else {
                    target.last_width[c] = part.last_width[c];
                }
            }
            target.y0 = std::min(target.y0, part.y0);
            target.y1 = std::max(target.y1, part.y1);
            target.lines += part.lines;
        };
        // The usual gap above a row with key columns: between two rows, where a cell's own lines
        // stand closer (a description and its detail line) unless the rows are set evenly.
        std::vector<double> row_gaps;
        for (size_t k = 1; k < rows.size(); ++k)
            if (!loose(rows[k])) row_gaps.push_back(rows[k].y0 - rows[k - 1].y1);
        double row_gap = -infinity;
        if (!row_gaps.empty()) {
            auto mid = row_gaps.begin() + static_cast<std::ptrdiff_t>(row_gaps.size() / 2);
            std::nth_element(row_gaps.begin(), mid, row_gaps.end());
            row_gap = *mid;
        }
        // Closer by a twentieth of a line (a third of a point at least): more than positions
        // rounded to whole points make.
        auto tight = [&](const built_row& upper, const built_row& lower, const built_row& part) {
            for (size_t c = 0; c < cols; ++c) {
                if (part.cells[c] && of_numbers[c] && !numeric(*part.cells[c])) return false;
                if (of_numbers[c] && upper.cells[c] && lower.cells[c] && numeric(*upper.cells[c]) &&
                    numeric(*lower.cells[c]))
                    return false;
            }
            const double margin =
                std::max(0.3, 0.05 * std::max(upper.y1 - upper.y0, lower.y1 - lower.y0));
            return lower.y0 - upper.y1 + margin <= row_gap;
        };
        // Runs of loose lines between two rows: the widest vertical gap of the run (the last of
        // the widest, so evenly set lines go up, as cells are usually set at the top) is the
        // border between the two rows; lines above it join the row above and those below it the
        // row below, as far as each line wraps onto the next or stands closer to it than rows do.
        for (size_t i = 1; i < rows.size();) {
            if (!loose(rows[i])) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < rows.size() && loose(rows[end])) ++end;
            const bool below_row = end < rows.size();
            size_t border = i;  // lines [i, border) go up, [border, end) go down
            double widest_gap = -infinity;
            for (size_t k = i; k <= end && (k < end || below_row); ++k) {
                const double gap = rows[k].y0 - rows[k - 1].y1;
                if (gap >= widest_gap - 0.5) {
                    border = k;
                    widest_gap = std::max(widest_gap, gap);
                }
            }
            if (!below_row) border = end;
            size_t up = i;
            while (up < border && (wrapped(rows[i - 1], rows[up], rows[up]) ||
                                   tight(rows[up - 1], rows[up], rows[up]))) {
                join(rows[i - 1], rows[up], false);
                rows[up++].continuation = true;
            }
            if (below_row) {
                size_t down = end;
                while (down > std::max(border, up) &&
                       (wrapped(rows[down - 1], rows[end], rows[down - 1]) ||
                        tight(rows[down - 1], rows[down], rows[down - 1]))) {
                    join(rows[end], rows[down - 1], true);
                    rows[--down].continuation = true;
                }
            }
            i = end;
        }
        std::erase_if(rows, [](const built_row& r) { return r.continuation; });
        // A table ends with a row that has some of its key columns, not with a note under it.
        while (rows.size() > 1 && keys_in(rows.back()) == 0) rows.pop_back();
        // A column only such a note gave (a totals block at the right under the table) goes
        // with it.
        for (size_t c = 0; c < cols && cols > 2;) {
            const bool empty = std::none_of(rows.begin(), rows.end(), [&](const built_row& r) {
                return r.cells[c] && !r.cells[c]->empty();
            });
            if (empty)
                fold(c, c > 0);
            else
                ++c;
        }
    }

    // Precision: what it takes to be data and not prose, a form or an address.
    const size_t nrows = rows.size();
    if (nrows < 3) return refuse("fewer than three rows");
    std::vector<size_t> nonempty(cols, 0), numbers(cols, 0), words(cols, 0), sentences(cols, 0),
        labels(cols, 0);
    size_t all_nonempty = 0;
    for (size_t i = 0; i < nrows; ++i)
        for (size_t c = 0; c < cols; ++c) {
            const auto& cell = rows[i].cells[c];
            if (!cell || cell->empty()) continue;
            ++all_nonempty;
            ++nonempty[c];
            words[c] += word_count(*cell);
            sentences[c] += ends_sentence(*cell);
            labels[c] += cell->back() == ':' || cell->find(": ") != std::string::npos;
            if (i > 0) numbers[c] += numeric(*cell) && !list_marker(*cell);
        }
    size_t numeric_columns = 0, long_columns = 0, short_columns = 0, sentence_cells = 0;
    for (size_t c = 0; c < cols; ++c) {
        if (nonempty[c] == 0) return refuse("an empty column");
        const double body =
            static_cast<double>(nonempty[c] - (rows[0].cells[c] && !rows[0].cells[c]->empty()));
        const double mean_words = static_cast<double>(words[c]) / static_cast<double>(nonempty[c]);
        // One number makes no column of numbers (a stray "< 0" in a figure's labels).
        numeric_columns += numbers[c] >= 2 && static_cast<double>(numbers[c]) >= 0.6 * body;
        long_columns += mean_words >= 5.0;
        short_columns += mean_words <= 3.0;
        sentence_cells += sentences[c];
    }
    // Columns of long lines outnumbering those of numbers: prose set in columns.
    if (long_columns >= 2 && long_columns > numeric_columns)
        return refuse("prose: columns of long lines");
    if (10 * sentence_cells > 3 * all_nonempty) return refuse("prose: sentences");
    // Labels and their values ("Fatura No:", "IBAN: TR12 ..."): a form or an address block.
    for (size_t c = 0; c < cols; ++c)
        if (labels[c] >= 2 && 2 * labels[c] >= nonempty[c]) return refuse("labels and values");
    if (2 * all_nonempty < nrows * cols) return refuse("fewer than half the cells filled");
    // Rows of one cell each, mostly: labels of a chart beside its legend, not a table.
    size_t single = 0;
    for (const built_row& r : rows)
        single += std::count_if(r.cells.begin(), r.cells.end(),
                                [](const auto& c) { return c && !c->empty(); }) == 1;
    if (2 * single > nrows) return refuse("most rows hold a single cell");
    // A few rows must fill their grid: labels scattered over a chart fill a column here, a
    // column there.
    if (nrows < 6) {
        for (size_t c = 0; c < cols; ++c)
            if (2 * nonempty[c] < nrows) return refuse("a few rows with a column half empty");
        for (const built_row& r : rows)
            if (std::count_if(r.cells.begin(), r.cells.end(),
                              [](const auto& c) { return c && !c->empty(); }) < 2)
                return refuse("a few rows, one with a single cell");
    }
    if (cols == 2) {
        // Two columns of which one runs like prose: numbered lines of a transcript, a list.
        if (nrows < 4) return refuse("two columns, fewer than four rows");
        // Labels with amounts from the first line on and no header: the totals under an
        // invoice, a statement's summary. Entries each with its date (certificates, events)
        // are a list.
        const bool all_dated = std::all_of(rows.begin(), rows.end(), [](const built_row& r) {
            return !r.cells[1] || r.cells[1]->empty() || dated(*r.cells[1]);
        });
        if (nrows < 6 && rows[0].cells[1] && numeric(*rows[0].cells[1]) && rows[0].cells[0] &&
            !numeric(*rows[0].cells[0]) && !all_dated)
            return refuse("two columns, a few labels with amounts");
        if (numeric_columns == 0) return refuse("two columns, no numbers");
        if (long_columns > 0) return refuse("two columns, one of long lines");
    } else if (numeric_columns == 0) {
        // Without numbers only a list of short entries (names, places, codes) is data: columns
        // of running text, however narrow, are prose.
        if (nrows < 5) return refuse("no numbers, fewer than five rows");
        if (short_columns < cols) return refuse("no numbers, a column of long lines");
        for (size_t c = 0; c < cols; ++c)
            if (2 * nonempty[c] < nrows) return refuse("no numbers, a column half empty");
    }

    table out;
    out.kind = "aligned";
    out.box = lines[first].box;
    for (size_t i = first; i < last; ++i) {
        const rect& b = lines[i].box;
        out.box = {std::min(out.box.x0, b.x0), std::min(out.box.y0, b.y0),
                   std::max(out.box.x1, b.x1), std::max(out.box.y1, b.y1)};
    }
    for (const built_row& r : rows) {
        std::vector<std::optional<std::string>> cells(cols);
        std::vector<std::optional<rect>> boxes(cols);
        for (size_t c = 0; c < cols; ++c) {
            if (r.spanned[c]) continue;
            size_t end = c + 1;
            while (end < cols && r.spanned[end]) ++end;
            cells[c] = r.cells[c].value_or("");
            boxes[c] = rect{c == 0 ? out.box.x0 : cuts[c - 1], r.y0,
                            end == cols ? out.box.x1 : cuts[end - 1], r.y1};
        }
        out.cells.push_back(std::move(cells));
        out.cell_boxes.push_back(std::move(boxes));
    }
    return out;
}

namespace {

// Two tables side by side, read as one because their rows share lines ("Döviz Alış Satış"
// beside "Altın Alış Satış"): the table is cut before a column of labels that follows a column
// of numbers, when the first column of each part is one of labels too (text, each entry
// different: names, not units such as "Adet") and each part ends in numbers. Each part keeps
// the rows it has text in; a part of fewer than three such rows leaves the table whole.
std::vector<table> split_side_by_side(table t) {
    const size_t cols = t.cells.empty() ? 0 : t.cells.front().size();
    auto text = [&](size_t r, size_t c) -> std::string {
        return t.cells[r][c] ? *t.cells[r][c] : std::string();
    };
    auto numbers = [&](size_t c) {
        size_t seen = 0, n = 0;
        for (size_t r = 1; r < t.cells.size(); ++r)
            if (!text(r, c).empty()) ++seen, n += numeric(text(r, c));
        return seen > 0 && 10 * n >= 6 * seen;
    };
    auto labels = [&](size_t c) {
        std::vector<std::string> seen;
        size_t n = 0;
        for (size_t r = 1; r < t.cells.size(); ++r) {
            std::string s = text(r, c);
            if (s.empty()) continue;
            n += !numeric(s);
            seen.push_back(std::move(s));
        }
        const size_t all = seen.size();
        std::sort(seen.begin(), seen.end());
        const auto distinct =
            static_cast<size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
        return distinct >= 3 && 10 * n >= 8 * all && 10 * distinct >= 9 * all;
    };
    std::vector<table> out;
    if (cols < 4 || !labels(0)) {
        out.push_back(std::move(t));
        return out;
    }
    for (size_t k = 2; k + 1 < cols; ++k) {
        if (!numbers(k - 1) || !labels(k) || !numbers(cols - 1)) continue;
        table left, right;
        for (table* part : {&left, &right}) {
            const size_t c0 = part == &left ? 0 : k, c1 = part == &left ? k : cols;
            part->kind = t.kind;
            bool first = true;
            for (size_t r = 0; r < t.cells.size(); ++r) {
                bool any = false;
                for (size_t c = c0; c < c1; ++c) any = any || !text(r, c).empty();
                if (!any) continue;
                part->cells.emplace_back(t.cells[r].begin() + static_cast<std::ptrdiff_t>(c0),
                                         t.cells[r].begin() + static_cast<std::ptrdiff_t>(c1));
                part->cell_boxes.emplace_back(
                    t.cell_boxes[r].begin() + static_cast<std::ptrdiff_t>(c0),
                    t.cell_boxes[r].begin() + static_cast<std::ptrdiff_t>(c1));
                // A cell that spanned into this part from the other starts here.
                if (!part->cells.back().front()) {
                    part->cells.back().front() = "";
                    for (size_t c = c0; c-- > 0;)
                        if (t.cell_boxes[r][c]) {
                            rect b = *t.cell_boxes[r][c];
                            part->cell_boxes.back().front() = b;
                            break;
                        }
                }
                for (const auto& b : part->cell_boxes.back())
                    if (b) {
                        part->box = first ? *b : unite(part->box, *b);
                        first = false;
                    }
            }
        }
        if (left.cells.size() < 3 || right.cells.size() < 3) break;
        out.push_back(std::move(left));
        out.push_back(std::move(right));
        return out;
    }
    out.push_back(std::move(t));
    return out;
}

// A line drawn with characters: dashes, equals signs, box-drawing strokes. It separates rows of
// a printout, it is not one.
bool drawn_rule(const text_line& l) {
    size_t n = 0;
    for (const word& w : l.words)
        for (size_t i = 0; i < w.text.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(w.text[i]);
            if (c == 0xE2 && i + 1 < w.text.size() &&
                (static_cast<unsigned char>(w.text[i + 1]) == 0x94 ||
                 static_cast<unsigned char>(w.text[i + 1]) == 0x95)) {
                i += 2;  // U+2500 to U+257F
                ++n;
                continue;
            }
            if (c != '-' && c != '=' && c != '_' && c != '*' && c != '~' && c != '+' && c != '.')
                return false;
            ++n;
        }
    return n >= 5;
}

}  // namespace

std::vector<table> aligned_tables(const std::vector<text_line>& lines,
                                  const std::vector<rect>& taken,
                                  std::vector<table_candidate>* refused) {
    // Words inside ruled tables are theirs; rules drawn with characters only space the lines;
    // lines are looked at up to the cap.
    std::vector<text_line> free_lines;
    std::vector<double> gap_above;
    double bottom = -infinity, widest = 0;
    for (const text_line& l : lines) {
        if (free_lines.size() >= limits::MAX_ALIGNED_LINES) break;
        if (std::isfinite(bottom)) widest = std::max(widest, l.box.y0 - bottom);
        bottom = l.box.y1;
        if (drawn_rule(l)) continue;
        text_line kept;
        for (const word& w : l.words) {
            // Turned text (a margin note up the page) has no columns to keep.
            if (!w.upright) continue;
            const double cx = (w.box.x0 + w.box.x1) / 2, cy = (w.box.y0 + w.box.y1) / 2;
            bool inside = std::any_of(taken.begin(), taken.end(), [&](const rect& t) {
                return cx >= t.x0 && cx <= t.x1 && cy >= t.y0 && cy <= t.y1;
            });
            if (inside) continue;
            kept.box = kept.words.empty()
                           ? w.box
                           : rect{std::min(kept.box.x0, w.box.x0), std::min(kept.box.y0, w.box.y0),
                                  std::max(kept.box.x1, w.box.x1), std::max(kept.box.y1, w.box.y1)};
            kept.words.push_back(w);
        }
        if (kept.words.empty()) continue;
        free_lines.push_back(std::move(kept));
        gap_above.push_back(widest);
        widest = 0;
    }

    std::vector<line_view> views;
    views.reserve(free_lines.size());
    for (size_t i = 0; i < free_lines.size(); ++i)
        views.push_back({&free_lines[i], line_chunks(free_lines[i]), gap_above[i]});
    std::vector<table> out;
    std::string why;
    for (const region& r : lines_to_regions(views)) {
        if (auto t = region_to_table(free_lines, r.first, r.last, r.spanning, &why)) {
            for (table& part : split_side_by_side(std::move(*t))) out.push_back(std::move(part));
            continue;
        }
        // Blocks of one line, or of lines of one phrase each, are no candidates worth naming.
        size_t multi = 0;
        for (size_t i = r.first; i < r.last; ++i) multi += views[i].chunks.size() >= 2;
        if (!refused || multi < 2) continue;
        rect box = free_lines[r.first].box;
        for (size_t i = r.first; i < r.last; ++i) box = unite(box, free_lines[i].box);
        refused->push_back({"aligned", box, why});
    }
    return out;
}

}  // namespace engine::tables
