// Ruling lines on a straightened page image, and the ruled tables they close.
// Cells are read one by one inside their rules, so letters never run across a rule and a name
// wrapped onto two lines stays in its cell; the same stages as for drawn tables, on pixels.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ocr_stages.hpp"

namespace ocr {

namespace {

// A rule's edge is judged stretch by stretch of this many pixels, so that a rule not quite level
// keeps its edge's shade in each; glyphs touching it cover far less of a stretch.
constexpr int EDGE_STRETCH = 48;
// A pixel beside a rule this much darker than the rule's edge there is ink of its own...
constexpr int EDGE_CONTRAST = 40;
// ...if it runs along the rule no longer than this, in points: an accent's dot or a stroke's
// end is shorter, a rule's own pixels stepping where it is not quite level run longer.
constexpr double MARK_RUN_PT = 2;

struct open_line {
    rule_line line;
    long sum_at = 0;
    int last = 0;
};

// One printed rule can come out as several pieces: its grey anti-aliased edge beside the core,
// or stretches cut apart by noise. Pieces at nearly the same height that touch or nearly touch
// along their length are one rule.
std::vector<rule_line> merge_collinear(const std::vector<rule_line>& lines, int max_gap) {
    std::vector<rule_line> out;
    for (const auto& l : lines) {
        auto it = std::find_if(out.begin(), out.end(), [&](const rule_line& m) {
            return std::abs(m.at - l.at) <= std::max(2, (m.thick + l.thick) / 2 + 1) &&
                   l.from <= m.to + max_gap && m.from <= l.to + max_gap;
        });
        if (it == out.end()) {
            out.push_back(l);
            continue;
        }
        // The longer piece says where the rule lies.
        if (l.to - l.from > it->to - it->from) it->at = l.at;
        it->from = std::min(it->from, l.from);
        it->to = std::max(it->to, l.to);
        it->thick = std::max(it->thick, l.thick);
    }
    return out;
}

// Repeats merge_collinear until nothing joins: a merge can bring a piece within reach of one met
// earlier.
std::vector<rule_line> all_merged(std::vector<rule_line> lines, int max_gap) {
    std::sort(lines.begin(), lines.end(), [](const rule_line& a, const rule_line& b) {
        return a.at != b.at ? a.at < b.at : a.from < b.from;
    });
    for (size_t before = lines.size() + 1; lines.size() < before;) {
        before = lines.size();
        lines = merge_collinear(lines, max_gap);
    }
    return lines;
}

}  // namespace

std::vector<rule_line> find_lines(const gray_image& img, bool along_rows, int min_run,
                                  int max_thick, int max_gap, int below) {
    const int lines = along_rows ? img.height : img.width,
              length = along_rows ? img.width : img.height;
    auto dark = [&](int l, int k) { return (along_rows ? img.at(k, l) : img.at(l, k)) < below; };
    std::vector<open_line> open, done;
    for (int l = 0; l < lines; ++l) {
        std::vector<std::pair<int, int>> runs;
        int start = -1, last_dark = -10;
        for (int k = 0; k <= length; ++k) {
            const bool d = k < length && dark(l, k);
            if (d) {
                if (start < 0 || k - last_dark > 3) {
                    if (start >= 0 && last_dark + 1 - start >= min_run)
                        runs.emplace_back(start, last_dark + 1);
                    start = k;
                }
                last_dark = k;
            }
        }
        if (start >= 0 && last_dark + 1 - start >= min_run) runs.emplace_back(start, last_dark + 1);
        std::vector<open_line> next;
        for (const auto& [from, to] : runs) {
            auto it = std::find_if(open.begin(), open.end(), [&](const open_line& o) {
                return o.last == l - 1 &&
                       std::min(o.line.to, to) - std::max(o.line.from, from) > min_run / 2;
            });
            if (it != open.end()) {
                open_line o = *it;
                open.erase(it);
                o.line.from = std::min(o.line.from, from);
                o.line.to = std::max(o.line.to, to);
                ++o.line.thick;
                o.sum_at += l;
                o.last = l;
                next.push_back(o);
            } else {
                next.push_back({{l, from, to, 1}, l, l});
            }
        }
        for (auto& o : open) done.push_back(o);
        open = std::move(next);
    }
    for (auto& o : open) done.push_back(o);
    std::vector<rule_line> out;
    for (const auto& o : done) {
        // Thicker than a rule: a filled band, or a heading set in white on black.
        if (o.line.thick > max_thick) continue;
        rule_line r = o.line;
        r.at = static_cast<int>(std::lround(static_cast<double>(o.sum_at) / o.line.thick));
        out.push_back(r);
    }
    return all_merged(std::move(out), max_gap);
}

int rule_gap(int dpi) { return std::max(3, dpi / 40); }
int rule_run(int dpi, bool along_rows) { return std::max(20, dpi / (along_rows ? 2 : 4)); }

namespace {

int tolerance(int dpi) { return std::max(4, dpi / 40); }

struct band {
    size_t top = 0, bottom = 0;  // indexes into the horizontal lines
    std::vector<int> edges;      // x of the vertical rules that close it, ascending
};

// The bands reordered so that each table's follow one another, each band then the one whose
// top rule is its bottom: a table beside it (an invoice's sender box left of its data box)
// puts bands of its own between them in the order of their top rules.
std::vector<band> chained(std::vector<band> bands) {
    std::vector<band> out;
    std::vector<bool> used(bands.size(), false);
    for (size_t i = 0; i < bands.size(); ++i) {
        for (size_t at = i; at < bands.size() && !used[at];) {
            used[at] = true;
            out.push_back(std::move(bands[at]));
            const size_t bottom = out.back().bottom;
            at = static_cast<size_t>(std::find_if(bands.begin(), bands.end(),
                                                  [&](const band& b) { return b.top == bottom; }) -
                                     bands.begin());
        }
    }
    return out;
}

// Whether rules shorter than the band's own cross all of it between its outer edges: the band
// is then a frame round a grid of finer rows (an e-invoice's totals box hung under its item
// table's last rule), read as that grid, not as one tall row of the table above.
bool frames_finer_rows(const std::vector<rule_line>& h, const band& b, int min_height, int tol) {
    for (const auto& r : h)
        if (r.at - h[b.top].at >= min_height && h[b.bottom].at - r.at >= min_height &&
            r.from <= b.edges.front() + tol && r.to >= b.edges.back() - tol)
            return true;
    return false;
}

}  // namespace

namespace {

// A grey rule lightened by a 150 dpi JPEG for a cell's width (204 at its core where the rest of it
// is 139) is still darker than this; the blur of a line of text never runs half an inch at it.
constexpr int LIGHTENED_RULE_LEVEL = 216;

}  // namespace

void bridge_lightened_stretches(rule_lines& rules, const gray_image& img, int dpi) {
    const int max_thick = std::max(3, dpi / RULE_DPI_PER_PIXEL), gap = rule_gap(dpi);
    for (const bool along_rows : {true, false}) {
        auto& pieces = along_rows ? rules.horizontal : rules.vertical;
        const std::vector<rule_line> light = find_lines(img, along_rows, rule_run(dpi, along_rows),
                                                        max_thick, gap, LIGHTENED_RULE_LEVEL);
        std::sort(pieces.begin(), pieces.end(), [](const rule_line& a, const rule_line& b) {
            return a.at != b.at ? a.at < b.at : a.from < b.from;
        });
        std::vector<rule_line> bridges;
        for (size_t i = 0; i + 1 < pieces.size(); ++i) {
            const rule_line &a = pieces[i], &b = pieces[i + 1];
            const int near = std::max(2, (a.thick + b.thick) / 2 + 1);
            if (std::abs(a.at - b.at) > near || b.from - a.to <= gap) continue;
            // Only what lies between the two pieces: the lighter line may run on past them.
            const bool covered = std::any_of(light.begin(), light.end(), [&](const rule_line& l) {
                return std::abs(l.at - a.at) <= near && l.from <= a.to && l.to >= b.from;
            });
            if (covered) bridges.push_back({a.at, a.to, b.from, std::min(a.thick, b.thick)});
        }
        pieces.insert(pieces.end(), bridges.begin(), bridges.end());
        pieces = all_merged(std::move(pieces), gap);
    }
}

rule_lines find_rules(const gray_image& img, int dpi, bool hairlines) {
    const int max_thick = std::max(3, dpi / RULE_DPI_PER_PIXEL), gap = rule_gap(dpi);
    // Dark rules as found at the ink threshold, with their shadows and edges measured as thin as
    // before, and the faint ones that only the light-ink level shows.
    auto both = [&](bool along_rows, int run) {
        std::vector<rule_line> lines = find_lines(img, along_rows, run, max_thick, gap, INK_LEVEL);
        if (hairlines)
            for (const auto& l : find_lines(img, along_rows, run, max_thick, gap, LIGHT_INK))
                lines.push_back(l);
        return all_merged(std::move(lines), gap);
    };
    return {both(true, rule_run(dpi, true)), both(false, rule_run(dpi, false))};
}

namespace {

// A hairline printed in light grey (an e-invoice's table borders) stands at least this many grey
// levels under the paper, and is at most a pixel for each this many dpi thick: letters, however
// light their blur, are far thicker, and noise never runs straight for half an inch.
constexpr int HAIRLINE_DEPTH = 20;
constexpr int HAIRLINE_DPI_PER_PIXEL = 60;
// A hairline is taken when it crosses or meets this many rules the other way (a table of two
// columns has three rules down), or closes a box with both its ends on one.
constexpr int MIN_HAIRLINE_CROSSINGS = 3;
// A side found in pieces runs on to the next rule of its box this many rows away (its usual one).
constexpr double SIDE_REACH_ROWS = 1.5;

// Hairlines lighter than that, a pixel at 200 dpi of 240 on white, are looked for this much
// under the paper's shade where the paper beside them is clear along most of their length: the
// blurred edge of a logo's or a QR code's dark shapes is as light, but has ink on one side.
constexpr int FAINT_HAIRLINE_DEPTH = 8;
constexpr double CLEAR_SHARE = 0.5;
// Pixels beyond the line's edge where the paper must be clear: a faint line of a 150 dpi scan
// drawn again at 300 for reading has a shoulder a pixel wide on each side, nearly as dark.
constexpr int CLEAR_REACH = 2;

bool clear_beside(const gray_image& img, const rule_line& l, bool along_rows, int paper) {
    const int off = (l.thick + 1) / 2 + CLEAR_REACH;
    int clear = 0;
    for (int k = l.from; k < l.to; ++k) {
        bool both = true;
        for (int a : {l.at - off, l.at + off}) {
            const int x = along_rows ? k : a, y = along_rows ? a : k;
            both = both && x >= 0 && y >= 0 && x < img.width && y < img.height &&
                   img.at(x, y) + FAINT_HAIRLINE_DEPTH / 2 >= paper;
        }
        clear += both;
    }
    return clear >= CLEAR_SHARE * (l.to - l.from);
}

// Rules crossed within `tol` of each other are one crossing: a rule and its own faint trace
// found twice.
bool in_a_ruling(const rule_line& r, const std::vector<rule_line>& across, int tol,
                 bool closing_counts = true) {
    std::vector<int> crossed;
    bool starts = false, ends = false;
    for (const auto& a : across) {
        if (a.at < r.from - tol || a.at > r.to + tol || r.at < a.from - tol || r.at > a.to + tol)
            continue;
        crossed.push_back(a.at);
        starts = starts || std::abs(a.at - r.from) <= tol;
        ends = ends || std::abs(a.at - r.to) <= tol;
    }
    std::sort(crossed.begin(), crossed.end());
    int apart = 0;
    for (size_t i = 0; i < crossed.size(); ++i)
        apart += i == 0 || crossed[i] - crossed[i - 1] > tol;
    return apart >= MIN_HAIRLINE_CROSSINGS || (closing_counts && starts && ends);
}

}  // namespace

rule_lines find_hairlines(const gray_image& img, int dpi, const paper_shade& shade) {
    if (shade.flat < FLAT_PAPER) return {};
    const int level = shade.paper - HAIRLINE_DEPTH;
    const int thin = std::max(2, dpi / HAIRLINE_DPI_PER_PIXEL), gap = rule_gap(dpi);
    rule_lines out{find_lines(img, true, rule_run(dpi, true), thin, gap, level),
                   find_lines(img, false, rule_run(dpi, false), thin, gap, level)};
    // Fainter still, on paper clear on both sides: a logo's or a code's edges blur as light.
    const int faint = shade.paper - FAINT_HAIRLINE_DEPTH;
    for (bool along_rows : {true, false}) {
        auto& to = along_rows ? out.horizontal : out.vertical;
        for (const auto& l :
             find_lines(img, along_rows, rule_run(dpi, along_rows), thin, gap, faint))
            if (clear_beside(img, l, along_rows, shade.paper)) to.push_back(l);
        to = all_merged(std::move(to), gap);
    }
    return out;
}

namespace {

// The hairlines that share `r`'s ends within `tol` and are crossed, inside those ends, by `a`.
std::vector<const rule_line*> sharing_ends(const rule_line& r, const rule_line& a,
                                           const std::vector<rule_line>& lines, int tol) {
    std::vector<const rule_line*> out;
    for (const auto& s : lines)
        if (std::abs(s.from - r.from) <= tol && std::abs(s.to - r.to) <= tol &&
            s.at >= a.from - tol && s.at <= a.to + tol)
            out.push_back(&s);
    return out;
}

// A table ruled with hairlines whose outer sides are too faint to see (a pixel of 247 on white)
// still has its rows' rules sharing both ends, crossed between them by a column's rule: taken
// as a ruling, as the reader closes such open sides on a digital page. Its top and bottom rules
// may be as faint, and the column's rule then runs on past the outermost rule found by about a
// row: the missing rule is put there.
bool open_sided(const rule_line& r, const std::vector<rule_line>& lines,
                const std::vector<rule_line>& across, int tol, std::vector<rule_line>& ends) {
    for (const auto& a : across) {
        if (a.at <= r.from + 2 * tol || a.at >= r.to - 2 * tol || r.at < a.from - tol ||
            r.at > a.to + tol)
            continue;
        std::vector<const rule_line*> group = sharing_ends(r, a, lines, tol);
        if (group.size() < static_cast<size_t>(MIN_HAIRLINE_CROSSINGS)) continue;
        std::vector<int> at;
        for (const auto* g : group) at.push_back(g->at);
        std::sort(at.begin(), at.end());
        std::vector<int> pitches;
        for (size_t i = 1; i < at.size(); ++i) pitches.push_back(at[i] - at[i - 1]);
        std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
        const int pitch = pitches[pitches.size() / 2];
        auto a_row_on = [&](int past) { return 2 * past > pitch && 2 * past < 3 * pitch; };
        if (a_row_on(at.front() - a.from)) ends.push_back({a.from, r.from, r.to, 1});
        if (a_row_on(a.to - at.back())) ends.push_back({a.to, r.from, r.to, 1});
        return true;
    }
    return false;
}

}  // namespace

namespace {

// Whether two lines one way lie on one another: within `tol` across, overlapping along.
bool along_one_another(const rule_line& a, const rule_line& b, int tol) {
    return std::abs(a.at - b.at) <= tol && a.from < b.to && b.from < a.to;
}

// Rows' rules that end on one side may have it found only in pieces (under grain, a column of
// labels set against it leaves it only between their lines): a side of `grown` (lines found
// under grain) that rows' rules of one box touch (both their ends shared) runs on over all the
// rules of that box ending next to it, each within a row or so of the last.
void grow_sides(std::vector<rule_line>& sides, const std::vector<rule_line>& grown,
                const std::vector<rule_line>& across, int tol) {
    for (rule_line& s : sides) {
        if (std::none_of(grown.begin(), grown.end(),
                         [&](const rule_line& g) { return along_one_another(g, s, tol); }))
            continue;
        const rule_line* seed = nullptr;
        for (const auto& a : across)
            if ((std::abs(a.from - s.at) <= tol || std::abs(a.to - s.at) <= tol) &&
                a.at >= s.from - tol && a.at <= s.to + tol)
                seed = &a;
        if (!seed) continue;
        std::vector<int> box;
        for (const auto& a : across)
            if (std::abs(a.from - seed->from) <= tol && std::abs(a.to - seed->to) <= tol)
                box.push_back(a.at);
        std::sort(box.begin(), box.end());
        std::vector<int> pitches;
        for (size_t i = 1; i < box.size(); ++i) pitches.push_back(box[i] - box[i - 1]);
        if (pitches.size() < 2) continue;
        std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
        const int reach = static_cast<int>(pitches[pitches.size() / 2] * SIDE_REACH_ROWS);
        for (auto it = box.rbegin(); it != box.rend(); ++it)
            if (*it < s.from && *it >= s.from - reach) s.from = *it;
        for (int a : box)
            if (a > s.to && a <= s.to + reach) s.to = a;
    }
}

}  // namespace

void add_missing_rules(rule_lines& rules, const rule_lines& more, int dpi, bool grained) {
    const int tol = tolerance(dpi);
    // Both directions together, so that a table drawn only in hairlines counts its own.
    std::vector<rule_line> h = rules.horizontal, v = rules.vertical;
    h.insert(h.end(), more.horizontal.begin(), more.horizontal.end());
    v.insert(v.end(), more.vertical.begin(), more.vertical.end());
    // A hairline of a table meets the table's rules the other way, a logo's or a drawing's thin
    // stroke seldom does; one that a rule already stands for merges into it.
    const auto add = [&](std::vector<rule_line>& to, const std::vector<rule_line>& from,
                         const std::vector<rule_line>& same, const std::vector<rule_line>& across) {
        std::vector<rule_line> ends;
        // Under grain a rule's blurred shoulder may pass for a line beside it.
        auto beside_a_rule = [&](const rule_line& m) {
            return grained && std::any_of(to.begin(), to.end(), [&](const rule_line& r) {
                       return along_one_another(r, m, tol);
                   });
        };
        for (const auto& m : from)
            if (!beside_a_rule(m) &&
                (in_a_ruling(m, across, tol, !grained) || open_sided(m, same, across, tol, ends)))
                to.push_back(m);
        to.insert(to.end(), ends.begin(), ends.end());
        to = all_merged(std::move(to), rule_gap(dpi));
    };
    add(rules.horizontal, more.horizontal, h, v);
    add(rules.vertical, more.vertical, v, h);
    if (grained)
        for (const bool down : {true, false})
            grow_sides(down ? rules.vertical : rules.horizontal,
                       down ? more.vertical : more.horizontal,
                       down ? rules.horizontal : rules.vertical, tol);
}

void erase_rules(gray_image& img, const rule_lines& rules, int dpi, bool flat_paper) {
    // Along a rule its grey edge is the same in every stretch; a stroke or an accent touching it
    // (the dots of an "Ö" a pixel under a cell's top rule) is ink darker than its row's usual
    // shade there, and stays, if it is short: a run along the rule is the rule itself, stepping
    // a pixel where it is not quite level. On grainy paper only what is dark as ink stays, the
    // grain beside a rule being as dark as its edge. Where another rule meets it the edges of
    // both are blurred together and all of it goes.
    const int longest_mark = std::max(3, static_cast<int>(MARK_RUN_PT * dpi / 72));
    auto paint = [&](const rule_line& r, bool horizontal, const std::vector<rule_line>& across) {
        const int half = r.thick / 2 + 2;
        auto pixel = [&](int k, int a) -> unsigned char* {
            const int x = horizontal ? k : a, y = horizontal ? a : k;
            if (x < 0 || y < 0 || x >= img.width || y >= img.height) return nullptr;
            return &img.px[static_cast<size_t>(y) * static_cast<size_t>(img.width) +
                           static_cast<size_t>(x)];
        };
        std::vector<std::pair<int, int>> meetings;
        for (const auto& c : across)
            if (r.at >= c.from - half && r.at <= c.to + half)
                meetings.push_back({c.at - c.thick / 2 - 3, c.at + c.thick / 2 + 3});
        auto at_meeting = [&](int k) {
            return std::any_of(meetings.begin(), meetings.end(),
                               [&](const auto& m) { return k >= m.first && k <= m.second; });
        };
        // Stretches of about EDGE_STRETCH along the rule, the end ones painted on past its ends
        // by its edge's width: a rule ending on another leaves its stub in the other's edge.
        const int len = std::max(1, r.to - r.from), first = r.from - half - 1;
        const int n = std::max(1, (len + EDGE_STRETCH / 2) / EDGE_STRETCH);
        std::vector<unsigned char> shades;
        std::vector<char> keep(static_cast<size_t>(len + 2 * half + 2));
        for (int a = r.at - half; a <= r.at + half; ++a) {
            std::fill(keep.begin(), keep.end(), 0);
            for (int i = 0; i < n; ++i) {
                const int s0 = r.from + len * i / n, s1 = r.from + len * (i + 1) / n;
                shades.clear();
                for (int k = s0; k < s1; ++k)
                    if (const unsigned char* p = pixel(k, a)) shades.push_back(*p);
                if (shades.empty()) continue;
                auto mid = shades.begin() + static_cast<std::ptrdiff_t>(shades.size() / 2);
                std::nth_element(shades.begin(), mid, shades.end());
                const int usual = *mid;
                if (usual < INK_LEVEL) continue;
                for (int k = i == 0 ? first : s0; k < (i == n - 1 ? r.to + half + 1 : s1); ++k)
                    if (const unsigned char* p = pixel(k, a))
                        keep[static_cast<size_t>(k - first)] = (flat_paper || *p < INK_LEVEL) &&
                                                               *p + EDGE_CONTRAST < usual &&
                                                               !at_meeting(k);
            }
            for (size_t k = 0; k < keep.size();) {
                size_t end = k;
                while (end < keep.size() && keep[end]) ++end;
                if (end - k > static_cast<size_t>(longest_mark))
                    std::fill(keep.begin() + static_cast<std::ptrdiff_t>(k),
                              keep.begin() + static_cast<std::ptrdiff_t>(end), 0);
                k = std::max(end, k + 1);
            }
            for (int k = first; k < r.to + half + 1; ++k)
                if (unsigned char* p = pixel(k, a); p && !keep[static_cast<size_t>(k - first)])
                    *p = 255;
        }
    };
    for (const auto& r : rules.horizontal) paint(r, true, rules.vertical);
    for (const auto& r : rules.vertical) paint(r, false, rules.horizontal);
}

std::vector<ruled_table> rules_to_tables(const rule_lines& rules, int dpi) {
    const int tol = tolerance(dpi);
    const int min_height = dpi / 12;  // 6 pt: closer rules are a double line, not a row
    // Rows are closed by rules of an inch or more; a shorter piece is a stray or a rule under a
    // group of headings, and would split the rows it crosses.
    std::vector<rule_line> h;
    for (const auto& r : rules.horizontal)
        if (r.to - r.from >= dpi) h.push_back(r);
    // Each horizontal rule with the next one below that shares its extent makes a band; the
    // vertical rules that cross the whole band close its cells.
    std::vector<band> bands;
    for (size_t i = 0; i < h.size(); ++i) {
        for (size_t j = i + 1; j < h.size(); ++j) {
            const int from = std::max(h[i].from, h[j].from), to = std::min(h[i].to, h[j].to);
            if (to - from < (h[i].to - h[i].from) / 2) continue;
            if (h[j].at - h[i].at < min_height) break;
            band b{i, j, {}};
            for (const auto& v : rules.vertical) {
                if (v.from > h[i].at + tol || v.to < h[j].at - tol) continue;
                if (v.at < from - tol || v.at > to + tol) continue;
                if (!b.edges.empty() && v.at - b.edges.back() <= tol) continue;
                b.edges.push_back(v.at);
            }
            if (b.edges.size() >= 2 && !frames_finer_rows(h, b, min_height, tol))
                bands.push_back(std::move(b));
            break;
        }
    }
    bands = chained(std::move(bands));
    std::vector<ruled_table> tables;
    for (size_t i = 0; i < bands.size();) {
        size_t j = i + 1;
        while (j < bands.size() && bands[j].top == bands[j - 1].bottom) ++j;
        // Column boundaries: every closing rule of the table's bands, near ones taken as one.
        std::vector<int> xs;
        for (size_t k = i; k < j; ++k)
            xs.insert(xs.end(), bands[k].edges.begin(), bands[k].edges.end());
        std::sort(xs.begin(), xs.end());
        std::vector<int> cols;
        for (int x : xs)
            if (cols.empty() || x - cols.back() > tol) cols.push_back(x);
        auto col_of = [&](int x) {
            size_t best = 0;
            for (size_t c = 1; c < cols.size(); ++c)
                if (std::abs(cols[c] - x) < std::abs(cols[best] - x)) best = c;
            return static_cast<int>(best);
        };
        ruled_table t;
        t.rows = static_cast<int>(j - i);
        t.cols = static_cast<int>(cols.size()) - 1;
        t.box = {cols.front(), h[bands[i].top].at, cols.back(), h[bands[j - 1].bottom].at};
        for (size_t k = i; k < j; ++k) {
            const int y0 = h[bands[k].top].at + h[bands[k].top].thick / 2 + 2;
            const int y1 = h[bands[k].bottom].at - h[bands[k].bottom].thick / 2 - 1;
            for (size_t e = 0; e + 1 < bands[k].edges.size(); ++e)
                t.cells.push_back({{bands[k].edges[e] + 3, y0, bands[k].edges[e + 1] - 2, y1},
                                   static_cast<int>(k - i),
                                   col_of(bands[k].edges[e])});
        }
        if (t.rows >= 2 && t.cols >= 2) tables.push_back(std::move(t));
        i = j;
    }
    return tables;
}

}  // namespace ocr
