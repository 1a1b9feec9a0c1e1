// Page columns: text blocks that stand side by side are read one after the other, so that a
// line of the left block never shares a row with a line of the right one. Pure: no MuPDF here.

#include <algorithm>
#include <cmath>

#include "aligned_stages.hpp"
#include "reader/pdf.hpp"

namespace reader {

namespace {

// Two blocks side by side keep at least this many lines together: fewer are a few stray
// labels, not a column of the page.
constexpr size_t min_run = 4;
// A line holding text on one side only is what tells page columns from the columns of a table,
// whose rows fill both sides: at least this share of the run's lines must be such.
constexpr double one_sided_share = 0.25;
// Pages split at most this deep (three or four columns at the most in real documents).
constexpr int max_depth = 3;

struct span {
    double x0, x1;
};

// The phrases of a line (words that do not stand apart joined) as x extents.
std::vector<span> phrases(const text_line& line) {
    std::vector<span> out;
    for (size_t w = 0; w < line.words.size(); ++w) {
        const rect& b = line.words[w].box;
        if (w == 0 || stand_apart(line.words[w - 1], line.words[w]))
            out.push_back({b.x0, b.x1});
        else
            out.back().x1 = std::max(out.back().x1, b.x1);
    }
    return out;
}

struct side_count {
    int left = 0, right = 0;
};

side_count count(const std::vector<span>& ps, double x) {
    side_count c;
    for (const auto& p : ps) (p.x1 <= x ? c.left : c.right)++;
    return c;
}

bool crossed(const std::vector<span>& ps, double x) {
    for (const auto& p : ps)
        if (p.x0 < x && x < p.x1) return true;
    return false;
}

// A block of labels with their values ("Fatura No:  OZG...") beside a block of lines of one
// phrase each (an address), across a gutter at least this many font sizes wide: the invoice's
// data beside the buyer's box. Labels open at least this many of its lines, and half of them.
constexpr double labels_gutter_sizes = 4;
constexpr size_t min_label_lines = 3;

bool ends_label(const std::string& s) { return !s.empty() && s.back() == ':'; }

// Whether the side of x that `right` names holds a list of labels with their values, the
// narrowest gap at x in lines [from, to) being a wide gutter.
bool labels_beside_lines(const std::vector<text_line>& lines, size_t from, size_t to, double x,
                         bool right) {
    size_t labelled = 0, side_lines = 0;
    for (size_t l = from; l < to; ++l) {
        const auto& w = lines[l].words;
        const auto cut =
            std::find_if(w.begin(), w.end(), [&](const word& wd) { return wd.box.x1 > x; });
        if (cut != w.begin() && cut != w.end() &&
            cut->box.x0 - std::prev(cut)->box.x1 <
                labels_gutter_sizes * std::max(cut->size, std::prev(cut)->size))
            return false;
        auto first = right ? cut : w.begin();
        const auto last = right ? w.end() : cut;
        if (first == last) continue;
        ++side_lines;
        for (auto it = first; it != last; ++it) {
            if (std::next(it) != last && !stand_apart(*it, *std::next(it))) continue;
            labelled += ends_label(it->text);
            break;
        }
    }
    return labelled >= min_label_lines && 2 * labelled >= side_lines;
}

// Whether lines [from, to) read as two blocks apart at x: no phrase crosses x, both sides hold
// a line of two phrases or more (a block with inner columns, not a list of labels with their
// values) and enough lines hold text on one side only, or one side is such a list beside lines
// of text across a wide gutter.
bool blocks_apart(const std::vector<text_line>& lines, const std::vector<std::vector<span>>& ps,
                  size_t from, size_t to, double x) {
    if (to - from < min_run) return false;
    bool left_inner = false, right_inner = false;
    size_t one_sided = 0, left_lines = 0, right_lines = 0;
    for (size_t l = from; l < to; ++l) {
        const side_count c = count(ps[l], x);
        left_inner = left_inner || c.left >= 2;
        right_inner = right_inner || c.right >= 2;
        one_sided += (c.left == 0) != (c.right == 0);
        left_lines += c.left > 0;
        right_lines += c.right > 0;
    }
    if (left_lines < 2 || right_lines < 2) return false;
    // Labels ending in a colon are no table's cells: lines beside them may meet them row by row.
    if (left_inner != right_inner) return labels_beside_lines(lines, from, to, x, right_inner);
    return left_inner && right_inner &&
           static_cast<double>(one_sided) >= one_sided_share * static_cast<double>(to - from);
}

struct split {
    size_t from = 0, to = 0;
    double x = 0;
};

// The longest run of lines that reads as two blocks apart at one gap (and passes `more`), if
// any.
std::optional<split> best_split(const std::vector<text_line>& lines,
                                const std::vector<std::vector<span>>& ps, const cut_test& more) {
    std::vector<double> gaps;
    for (const auto& line : ps)
        for (size_t i = 1; i < line.size(); ++i) gaps.push_back((line[i - 1].x1 + line[i].x0) / 2);
    std::sort(gaps.begin(), gaps.end());
    gaps.erase(std::unique(gaps.begin(), gaps.end()), gaps.end());
    std::optional<split> best;
    for (double x : gaps) {
        for (size_t from = 0; from < ps.size();) {
            if (crossed(ps[from], x)) {
                ++from;
                continue;
            }
            size_t to = from;
            while (to < ps.size() && !crossed(ps[to], x)) ++to;
            if ((!best || to - from > best->to - best->from) &&
                blocks_apart(lines, ps, from, to, x) && (!more || more(lines, from, to, x)))
                best = split{from, to, x};
            from = to;
        }
    }
    return best;
}

text_line part_of(const text_line& line, double x, bool left) {
    text_line out;
    for (const auto& w : line.words)
        if ((w.box.x1 <= x) == left) out.words.push_back(w);
    if (out.words.empty()) return out;
    out.box = out.words.front().box;
    for (const auto& w : out.words) {
        out.box.x0 = std::min(out.box.x0, w.box.x0);
        out.box.y0 = std::min(out.box.y0, w.box.y0);
        out.box.x1 = std::max(out.box.x1, w.box.x1);
        out.box.y1 = std::max(out.box.y1, w.box.y1);
    }
    return out;
}

void read_apart(const std::vector<text_line>& lines, int depth, const cut_test& more,
                std::vector<std::vector<text_line>>& out) {
    if (lines.empty()) return;
    std::vector<std::vector<span>> ps;
    ps.reserve(lines.size());
    for (const auto& l : lines) ps.push_back(phrases(l));
    const std::optional<split> s = depth < max_depth ? best_split(lines, ps, more) : std::nullopt;
    if (!s) {
        out.push_back(lines);
        return;
    }
    std::vector<text_line> above(lines.begin(),
                                 lines.begin() + static_cast<std::ptrdiff_t>(s->from));
    std::vector<text_line> below(lines.begin() + static_cast<std::ptrdiff_t>(s->to), lines.end());
    std::vector<text_line> left, right;
    for (size_t l = s->from; l < s->to; ++l) {
        if (text_line p = part_of(lines[l], s->x, true); !p.words.empty()) left.push_back(p);
        if (text_line p = part_of(lines[l], s->x, false); !p.words.empty()) right.push_back(p);
    }
    read_apart(above, depth + 1, more, out);
    read_apart(left, depth + 1, more, out);
    read_apart(right, depth + 1, more, out);
    read_apart(below, depth + 1, more, out);
}

}  // namespace

std::vector<std::vector<text_line>> text_blocks_apart(const std::vector<text_line>& lines,
                                                      const cut_test& more) {
    std::vector<std::vector<text_line>> out;
    read_apart(lines, 0, more, out);
    return out;
}

std::string layout_text_apart(const std::vector<text_line>& lines) {
    std::string out;
    // Copies of one document side by side fill both sides of every line alike: they are told by
    // their twin words, as the table finder tells them, and read one after the other.
    for (const auto& copy : tables::aligned::copies_apart(lines))
        for (const auto& block : text_blocks_apart(copy)) {
            if (!out.empty()) out += '\n';
            out += layout_text(block);
        }
    return out;
}

}  // namespace reader
