// Columns: where a block is cut into them (the gutters that lines stand apart across, and the x
// where a column's words start a single space after a full cell), and which column a header's
// phrase over a cut goes to.

#include <algorithm>
#include <cmath>
#include <limits>

#include "aligned_stages.hpp"
#include "aligned_thresholds.hpp"

namespace reader::tables::aligned {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// A word's x that has a word before it in its column, on line `line`.
struct word_start {
    double x = 0;
    size_t line = 0;
};

// Per column, the starts of every word that has a word before it in that column, on lines of
// several phrases that span nothing; each sorted by x.
std::vector<std::vector<word_start>> starts_after_words(const std::vector<line_view>& views,
                                                        const std::vector<char>& spanning,
                                                        const std::vector<double>& cuts) {
    std::vector<std::vector<word_start>> starts(cuts.size() + 1);
    for (size_t i = 0; i < views.size(); ++i) {
        if (spanning[i] || views[i].chunks.size() < 2) continue;
        const auto& w = views[i].line->words;
        for (size_t k = 1; k < w.size(); ++k)
            if (column_of(cuts, centre(w[k - 1])) == column_of(cuts, centre(w[k])))
                starts[column_of(cuts, centre(w[k]))].push_back({w[k].box.x0, i});
    }
    for (auto& v : starts)
        std::sort(v.begin(), v.end(),
                  [](const word_start& a, const word_start& b) { return a.x < b.x; });
    return starts;
}

bool digits_only(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// The first group of a number printed in groups: digits, or an IBAN's country and check digits.
bool leading_group(const std::string& s) {
    return digits_only(s) || (s.size() == 4 && opens_iban(s) && digits_only(s.substr(2)));
}

// Whether the words that follow a number at one x after a single space, line by line (`before`,
// `at`), are the next groups of one number each: the parts of a number line up in every row, and
// a header of two words over them may line up too ("IBAN NO").
bool groups_of_numbers(const std::vector<std::pair<const word*, const word*>>& pairs) {
    if (pairs.empty()) return false;
    const size_t length = pairs.front().second->text.size();
    return length >= number_group_min_digits &&
           std::all_of(pairs.begin(), pairs.end(), [&](const auto& p) {
               return leading_group(p.first->text) && digits_only(p.second->text) &&
                      p.second->text.size() == length;
           });
}

// Up to three different texts: all the tests need.
void note(std::vector<std::string>& seen, const std::string& s) {
    if (seen.size() < start_cut_texts && std::find(seen.begin(), seen.end(), s) == seen.end())
        seen.push_back(s);
}

// The cut where column c's words start at x after a single space, if the lines show one: three
// lines or more start a word there after one word of their own in the column, three different
// words, most of them numeric, and three different words start there (the same word each time
// is a unit after its amount: "1.268,02 TL"); no line of several phrases runs a word over x, and
// a header's word or an entry with nothing before it starts there. Lines of one phrase (a
// group's heading) may. The groups of one number are no columns.
std::optional<double> start_cut(const std::vector<line_view>& views,
                                const std::vector<char>& spanning, const std::vector<double>& cuts,
                                size_t c, double x) {
    size_t support = 0, numbers = 0;
    std::vector<std::string> texts, after;
    std::vector<std::pair<const word*, const word*>> pairs;
    double reach = -infinity;
    bool crossed = false, confirmed = false;
    for (size_t i = 0; i < views.size() && !crossed; ++i) {
        if (spanning[i] || views[i].chunks.size() < 2) continue;
        const word* before = nullptr;
        size_t before_count = 0;
        const word* at = nullptr;
        for (const word& wd : views[i].line->words) {
            if (column_of(cuts, centre(wd)) != c) continue;
            if (wd.box.x0 < x - pen_tolerance && wd.box.x1 > x + pen_tolerance) crossed = true;
            if (wd.box.x1 <= x + pen_tolerance && wd.box.x0 < x - pen_tolerance) {
                before = &wd;
                ++before_count;
                reach = std::max(reach, wd.box.x1);
            }
            if (!at && std::fabs(wd.box.x0 - x) <= pen_tolerance) at = &wd;
        }
        // A line with nothing before the word there in its column, or a header's line, shows a
        // column starts at x; a phone number's parts never do.
        const auto& words = views[i].line->words;
        if (at &&
            (before_count == 0 || std::none_of(words.begin(), words.end(),
                                               [](const word& wd) { return numeric(wd.text); })))
            confirmed = true;
        if (at && before_count == 1) {
            ++support;
            numbers += numeric(before->text);
            note(texts, before->text);
            note(after, at->text);
            if (numeric(before->text)) pairs.push_back({before, at});
        }
    }
    if (crossed || !confirmed || groups_of_numbers(pairs) || support < start_cut_lines ||
        texts.size() < start_cut_texts || after.size() < start_cut_texts ||
        !at_least(numbers, support, start_cut_numbers) || !(reach < x))
        return std::nullopt;
    return (reach + x) / 2;
}

}  // namespace

size_t column_of(const std::vector<double>& cuts, double x) {
    return static_cast<size_t>(std::upper_bound(cuts.begin(), cuts.end(), x) - cuts.begin());
}

// Two lines standing apart across a gutter make it a column border: a sparse column (points on
// a few rows of a card statement) has no more, and no line crosses a gutter anyway. (A heading
// run over columns above the block leaves the gutters to the lines below it.)
std::vector<double> gutter_cuts(const std::vector<line_view>& views,
                                const std::vector<char>& spanning) {
    size_t top = 0;
    while (top + 1 < views.size() && spanning[top]) ++top;
    region grown = start_region(views, top);
    for (size_t i = top + 1; i < views.size(); ++i) add_line(grown, views[i], spanning[i]);
    std::vector<double> cuts;
    for (const gutter& g : grown.gutters)
        if (g.inner() && g.support >= border_support) cuts.push_back((g.lo + g.hi) / 2);
    return cuts;
}

// A printout whose fields are full, columns fitted tight to their widest entry. Each candidate
// is checked against every line: the checks together may look at each word a bounded number of
// times, so that a page of aligned words costs no more than linear time. `cuts` sorted; the
// result too, with the new cuts added.
std::vector<double> add_start_cuts(const std::vector<line_view>& views,
                                   const std::vector<char>& spanning, std::vector<double> cuts) {
    size_t words = 0;
    for (const line_view& v : views) words += v.line->words.size();
    size_t budget = start_cut_visits * words + start_cut_base_visits;
    for (size_t round = 0; round < start_cut_rounds; ++round) {
        const auto starts = starts_after_words(views, spanning, cuts);
        std::optional<double> cut;
        double at = 0;  // the x the new column starts at
        for (size_t c = 0; c < starts.size() && !cut; ++c) {
            const auto& v = starts[c];
            for (size_t a = 0; a < v.size() && !cut;) {
                size_t b = a;
                while (b < v.size() && v[b].x <= v[a].x + pen_tolerance) ++b;
                const double x = v[a].x;
                const size_t group = b - a;
                a = b;
                if (group < start_cut_lines) continue;
                if (budget < words) return cuts;
                budget -= words;
                cut = start_cut(views, spanning, cuts, c, x);
                at = x;
            }
        }
        if (!cut) break;
        cuts.insert(std::upper_bound(cuts.begin(), cuts.end(), at), *cut);
    }
    return cuts;
}

column_edges body_edges(const std::vector<line_view>& views, const std::vector<char>& whole_line,
                        const std::vector<double>& cuts) {
    const size_t cols = cuts.size() + 1;
    std::vector<double> body_x0(cols, infinity), body_x1(cols, -infinity);
    for (size_t i = 0; i < views.size(); ++i) {
        if (whole_line[i]) continue;
        const auto& w = views[i].line->words;
        if (std::none_of(w.begin(), w.end(), [](const word& wd) { return numeric(wd.text); }))
            continue;
        for (const word& wd : w) {
            const size_t c = column_of(cuts, centre(wd));
            body_x0[c] = std::min(body_x0[c], wd.box.x0);
            body_x1[c] = std::max(body_x1[c], wd.box.x1);
        }
    }
    std::sort(body_x0.begin(), body_x0.end());
    std::sort(body_x1.begin(), body_x1.end());
    return {std::move(body_x0), std::move(body_x1)};
}

// A phrase of text over a cut (a header set a space from its neighbour, "Kalan Ort. Maliyet"
// over numbers narrower than it) breaks where a word ends at a column's right edge or starts at
// its left edge, as headers are aligned with their columns; each piece goes whole to the column
// of its centre. Without such an edge each word goes to the column of its centre.
std::vector<size_t> header_pieces(const text_line& l, const chunk& c,
                                  const std::vector<double>& cuts, const column_edges& edges) {
    std::vector<size_t> col(c.last - c.first);
    size_t from = c.first;
    auto place = [&](size_t to) {
        const double mid = (l.words[from].box.x0 + l.words[to - 1].box.x1) / 2;
        for (size_t w = from; w < to; ++w) col[w - c.first] = column_of(cuts, mid);
        from = to;
    };
    auto near = [&](const std::vector<double>& sorted, double x) {
        auto it = std::lower_bound(sorted.begin(), sorted.end(), x - header_edge);
        return it != sorted.end() && *it <= x + header_edge;
    };
    bool any = false;
    for (size_t w = c.first; w + 1 < c.last; ++w) {
        if (near(edges.right, l.words[w].box.x1) || near(edges.left, l.words[w + 1].box.x0)) {
            place(w + 1);
            any = true;
        }
    }
    place(c.last);
    if (!any)
        for (size_t w = c.first; w < c.last; ++w)
            col[w - c.first] = column_of(cuts, centre(l.words[w]));
    return col;
}

}  // namespace reader::tables::aligned
