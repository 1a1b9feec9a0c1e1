// Blocks of a page that stand side by side are looked at one by one: copies of one document
// printed side by side (an e-Arşiv print's three copies, a receipt's two), then page columns
// (a bill's reading details beside its dates and amount due). Read across, the lines of the
// blocks would make one wide table whose rows join unrelated text, or none at all.

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "aligned_stages.hpp"
#include "aligned_thresholds.hpp"

namespace reader::tables::aligned {

namespace {

// The offset between copies, in steps of half a point, and how many twin words give it.
using offset_votes = std::map<long, size_t>;

long step_of(double dx) { return std::lround(dx * 2); }

// Votes of each pair of words on one line with the same text at a copy's distance or more.
offset_votes offsets(const std::vector<text_line>& lines) {
    offset_votes votes;
    for (const text_line& l : lines) {
        const size_t n = std::min(l.words.size(), copies_max_line_words);
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j) {
                const double dx = l.words[j].box.x0 - l.words[i].box.x0;
                if (dx >= copy_min_width && l.words[i].text == l.words[j].text)
                    ++votes[step_of(dx)];
            }
    }
    return votes;
}

// Whether word w of `l` has a twin `dx` to its right or left.
bool has_twin(const text_line& l, size_t w, double dx) {
    const word& a = l.words[w];
    return std::any_of(l.words.begin(), l.words.end(), [&](const word& b) {
        return b.text == a.text && std::abs(std::abs(b.box.x0 - a.box.x0) - dx) <= copy_tolerance;
    });
}

// The x where each copy after the first starts, when the page's text is copies `dx` apart:
// most words have a twin, and no word runs over the line between two copies.
std::vector<double> copy_starts(const std::vector<text_line>& lines, double dx) {
    size_t words = 0, twins = 0;
    double left = INFINITY, right = -INFINITY;
    for (const text_line& l : lines) {
        if (l.words.size() > copies_max_line_words) return {};
        for (size_t w = 0; w < l.words.size(); ++w) {
            ++words;
            twins += has_twin(l, w, dx);
        }
        left = std::min(left, l.box.x0);
        right = std::max(right, l.box.x1);
    }
    if (words < copies_min_words || !at_least(twins, words, copy_twins)) return {};
    std::vector<double> starts;
    for (double x = left + dx - copy_tolerance; x < right; x += dx) starts.push_back(x);
    for (const text_line& l : lines)
        for (const word& w : l.words)
            for (double x : starts)
                if (w.box.x0 < x && x < w.box.x1) return {};
    return starts;
}

text_line words_between(const text_line& l, double x0, double x1) {
    text_line out;
    for (const word& w : l.words)
        if (w.box.x0 >= x0 && w.box.x0 < x1) {
            out.box = out.words.empty() ? w.box : unite(out.box, w.box);
            out.words.push_back(w);
        }
    return out;
}

// Whether page columns stand apart at x in lines [from, to), for tables: beyond what a text
// sheet asks, the gutter is wide (a table's own columns stand closer) and the right block is a
// list of labels with their values (each line a label first, two phrases at most), where a
// table's columns cut from its left part would go on with numbers, codes and more columns. A
// bill's dates and amount due beside its charges are so; an invoice's totals under the right
// part of its item table, a statement's wrapped descriptions, a header beside a table's are
// not.
bool halves_apart(const std::vector<text_line>& lines, size_t from, size_t to, double x) {
    double left_end = -INFINITY, right_start = INFINITY;
    std::vector<double> sizes;
    size_t right_lines = 0, labels = 0;
    for (size_t l = from; l < to; ++l) {
        const word* first_right = nullptr;
        for (const word& w : lines[l].words) {
            sizes.push_back(w.size);
            if (w.box.x1 <= x) {
                left_end = std::max(left_end, w.box.x1);
            } else {
                right_start = std::min(right_start, w.box.x0);
                if (!first_right) first_right = &w;
            }
        }
        if (!first_right) continue;
        ++right_lines;
        labels += !numeric(first_right->text);
        size_t phrases = 0;
        for (const chunk& c : line_chunks(lines[l])) phrases += c.x0 > x;
        if (phrases > halves_max_phrases) return false;
    }
    return right_start - left_end >= halves_gutter_sizes * median(sizes, 0) &&
           at_least(labels, right_lines, halves_labels);
}

// Lines of `lines` holding a word of text (no number) before x, and after it.
std::pair<size_t, size_t> text_lines_beside(const std::vector<text_line>& lines, double x) {
    std::pair<size_t, size_t> out{0, 0};
    for (const text_line& l : lines) {
        bool left = false, right = false;
        for (const word& w : l.words)
            if (!numeric(w.text)) (w.box.x1 <= x ? left : right) = true;
        out.first += left;
        out.second += right;
    }
    return out;
}

bool crosses(const text_line& l, double x) {
    return std::any_of(l.words.begin(), l.words.end(),
                       [&](const word& w) { return w.box.x0 < x && x < w.box.x1; });
}

// Two tables side by side: lines [from, to) hold them, the second starting at x.
struct sides {
    size_t from = 0, to = 0;
    double x = 0;
};

// Where a line repeats its words (the header of two tables set side by side with the same
// columns, "Kod Ürün Fiyat  Kod Ürün Fiyat"): the run of lines round it that no word runs over
// the x at which the second table starts. Nothing when no line does so, or a side holds text in
// fewer than three lines (one table with a header repeated over periods, "Miktar Tutar Miktar
// Tutar", has numbers only on its right).
std::optional<sides> repeated_header_at(const std::vector<text_line>& lines) {
    for (size_t h = 0; h < lines.size(); ++h) {
        const text_line& l = lines[h];
        const size_t n = l.words.size();
        if (n < 2 * side_header_min_words || n % 2 != 0 || n > copies_max_line_words) continue;
        const size_t k = n / 2;
        if (l.words[k].box.x0 - l.words[k - 1].box.x1 <= 0 ||
            l.words[k].box.x0 - l.words[0].box.x0 < side_header_min_offset)
            continue;
        bool same = true;
        for (size_t i = 0; i < k && same; ++i) same = l.words[i].text == l.words[k + i].text;
        if (!same) continue;
        sides s{h, h + 1, l.words[k].box.x0 - copy_tolerance};
        while (s.from > 0 && !crosses(lines[s.from - 1], s.x)) --s.from;
        while (s.to < lines.size() && !crosses(lines[s.to], s.x)) ++s.to;
        const std::vector<text_line> run(lines.begin() + static_cast<std::ptrdiff_t>(s.from),
                                         lines.begin() + static_cast<std::ptrdiff_t>(s.to));
        const auto [left, right] = text_lines_beside(run, s.x);
        if (left >= side_min_rows && right >= side_min_rows) return s;
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::vector<text_line>> tables_side_by_side(const std::vector<text_line>& lines) {
    const std::optional<sides> s = repeated_header_at(lines);
    if (!s) return {lines};
    auto at = [&](size_t i) { return lines.begin() + static_cast<std::ptrdiff_t>(i); };
    std::vector<std::vector<text_line>> out(4);
    out[0].assign(lines.begin(), at(s->from));
    for (size_t i = s->from; i < s->to; ++i) {
        if (text_line part = words_between(lines[i], -INFINITY, s->x); !part.words.empty())
            out[1].push_back(std::move(part));
        if (text_line part = words_between(lines[i], s->x, INFINITY); !part.words.empty())
            out[2].push_back(std::move(part));
    }
    out[3].assign(at(s->to), lines.end());
    std::erase_if(out, [](const auto& piece) { return piece.empty(); });
    return out;
}

std::vector<std::vector<text_line>> copies_apart(const std::vector<text_line>& lines) {
    const offset_votes votes = offsets(lines);
    const auto best =
        std::max_element(votes.begin(), votes.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<double> starts;
    if (best != votes.end()) starts = copy_starts(lines, static_cast<double>(best->first) / 2);
    if (starts.empty()) return {lines};
    starts.insert(starts.begin(), -INFINITY);
    starts.push_back(INFINITY);
    std::vector<std::vector<text_line>> out(starts.size() - 1);
    for (size_t k = 0; k + 1 < starts.size(); ++k)
        for (const text_line& l : lines)
            if (text_line part = words_between(l, starts[k], starts[k + 1]); !part.words.empty())
                out[k].push_back(std::move(part));
    return out;
}

std::vector<std::vector<text_line>> blocks_apart(const std::vector<text_line>& lines) {
    // Page columns are looked for gap by gap over every line: bounded work on long pages.
    if (lines.size() > blocks_max_lines) return {lines};
    std::vector<std::vector<text_line>> out;
    for (const auto& copy : copies_apart(lines))
        for (const auto& side : tables_side_by_side(copy))
            for (auto& block : text_blocks_apart(side, halves_apart))
                out.push_back(std::move(block));
    return out;
}

}  // namespace reader::tables::aligned
