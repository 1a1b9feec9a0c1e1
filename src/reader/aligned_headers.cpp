// What joins a block or leaves it at its top: a title set apart from its table, a header of a
// few tight lines parted from its rows by a blank line, headings over some of its columns.

#include <algorithm>
#include <cmath>

#include "aligned_stages.hpp"
#include "aligned_thresholds.hpp"

namespace reader::tables::aligned {

namespace {

// How many lines at the top of `g` (none, one or two) are a title: short phrases (not the last
// line of a paragraph) set apart from the lines under them by more space than they keep between
// them.
size_t title_lines(const region& g, const std::vector<line_view>& views) {
    const size_t n = g.last - g.first;
    if (n < title_min_block || g.gaps.size() < title_min_gaps) return 0;
    const double mid = median(g.gaps, 0);
    const extent e = extent_of(views, g.first, std::min(g.last, g.first + head_lines));
    for (size_t c = 1; c <= title_max_lines; ++c) {
        bool few = true;
        for (size_t k = g.first; k < g.first + c; ++k) {
            few = few && views[k].chunks.size() <= 2;
            for (const chunk& ch : views[k].chunks)
                few = few && ch.x1 - ch.x0 <= title_phrase_width * (e.right - e.left);
        }
        if (!few) break;
        const line_view& under = views[g.first + c];
        if (under.gap_above > apart_usual * mid + apart_points &&
            under.gap_above > title_gap_heights * height(*under.line))
            return c;
    }
    return 0;
}

// The block of lines [from, last) grown again line by line, when every line fits it.
std::optional<region> regrow(const std::vector<line_view>& views, size_t from, size_t last) {
    region retry = start_region(views, from);
    for (size_t j = from + 1; j < last; ++j) {
        const bool pause = too_far(retry, *views[j - 1].line, views[j]);
        if (!((!pause || pause_in_table(retry, views, j)) && admit(retry, views, j, pause)))
            return std::nullopt;
    }
    return retry;
}

// Whether line `line` is a heading over some of the columns of `below` (`alone`: a block of
// its own), or the first line of a header set on two lines.
bool joins(const std::vector<line_view>& views, size_t line, const region& below, bool alone,
           const std::vector<char>& title) {
    const line_view& l = views[line];
    const text_line& first = *views[below.first].line;
    if (title[line] || l.chunks.size() > heading_max_phrases ||
        !(l.line->box.y1 <= first.box.y0 + heading_overlap) ||
        first.box.y0 - l.line->box.y1 > end_gap_heights * std::max(height(first), height(*l.line)))
        return false;
    const bool tight = first.box.y0 - l.line->box.y1 <= tight_heights * height(first);
    size_t own = below.first;
    while (own + 1 < below.last && below.spanning[own - below.first]) ++own;
    const double size = font_size(first);
    std::vector<const gutter*> borders;
    const extent e = extent_of(views, below.first, below.last);
    for (const gutter& g : below.gutters)
        if (g.inner() && g.support >= border_support) borders.push_back(&g);
    bool heading = !borders.empty() && l.line->box.x0 >= e.left && l.line->box.x1 <= e.right;
    for (const word& w : l.line->words) heading = heading && w.size <= heading_font * size;
    for (const chunk& c : l.chunks) {
        size_t spanned = 0;
        for (const gutter* g : borders) spanned += c.x0 < g->hi && c.x1 > g->lo;
        bool over_entry = false;
        for (const chunk& entry : views[own].chunks)
            over_entry = over_entry || std::fabs(entry.x0 - c.x0) <= entry_alignment ||
                         std::fabs(entry.x1 - c.x1) <= entry_alignment;
        heading = heading && ((alone && spanned >= 1 && spanned < borders.size()) ||
                              (spanned == 0 && tight && over_entry));
    }
    return heading;
}

// Whether the lines of `above` are a header of `below`: two or three lines set tight, text
// only, the first of three phrases or more, within the block under it (a word over
// right-aligned amounts may end past them), a blank line or so over it, and every gap of theirs
// on a gutter of that block.
bool header_of(const region& above, const region& below, const std::vector<line_view>& views) {
    const size_t n = above.last - above.first;
    if (above.last != below.first || n < header_min_lines || n > header_max_lines ||
        below.last - below.first < header_min_rows)
        return false;
    const line_view& head = views[above.first];
    const text_line& first = *views[below.first].line;
    const double h = std::max(height(first), height(*views[above.last - 1].line));
    bool header = head.chunks.size() >= header_min_phrases &&
                  views[below.first].chunks.size() > head.chunks.size() &&
                  views[below.first].gap_above <= header_gap_heights * h;
    const extent e = extent_of(views, below.first, std::min(below.last, below.first + head_lines));
    for (size_t i = above.first; i < above.last && header; ++i) {
        const line_view& l = views[i];
        header = l.line->box.x0 >= e.left - header_left_slack &&
                 l.line->box.x1 <= e.right + header_right_heights * h &&
                 (i == above.first || l.gap_above <= tight_heights * height(*l.line));
        for (const word& w : l.line->words) header = header && !numeric(w.text);
        header = header && fit(below.gutters, l).unmatched == 0;
    }
    return header;
}

}  // namespace

// A title of a line or two over a table ("OKLAHOMA ABLE COMMISSION" over the header), set
// apart from the lines under it, may start the block and cover gutters that its rows keep open
// (two columns become one). Grown again without it, the block keeps them; a title that runs
// over one of them stands alone.
std::vector<region> set_titles_apart(std::vector<region> regions,
                                     const std::vector<line_view>& views,
                                     std::vector<char>& title) {
    std::vector<region> regrown;
    regrown.reserve(regions.size());
    for (region& g : regions) {
        const size_t t = title_lines(g, views);
        std::optional<region> retry;
        if (t) retry = regrow(views, g.first + t, g.last);
        bool over = false;
        for (size_t k = g.first; k < g.first + t && retry; ++k)
            over = over || fit(retry->gutters, views[k]).broken > 0;
        if (!retry || !over) {
            regrown.push_back(std::move(g));
            continue;
        }
        for (size_t k = g.first; k < g.first + t; ++k) {
            title[k] = 1;
            regrown.push_back(start_region(views, k));
        }
        regrown.push_back(std::move(*retry));
    }
    return regrown;
}

// A header over finer columns ("The Judges Panel" over nine marks) fits none of its rows, so
// it was cut: it joins them across a blank line or so.
void join_header_blocks(std::vector<region>& regions, const std::vector<line_view>& views) {
    for (size_t k = regions.size(); k-- > 1;) {
        region& below = regions[k];
        region& above = regions[k - 1];
        if (!header_of(above, below, views)) continue;
        const size_t n = above.last - above.first;
        below.first = above.first;
        below.spanning.insert(below.spanning.begin(), n, 2);
        above.last = above.first;
    }
}

// A heading over some of a block's columns ("Tutar (TL)" over "Borç" and "Alacak") stands
// alone on the line above, a block of its own: it joins the block below when it is close, no
// larger than its text, and each of its phrases reaches into one or more of the block's borders
// but not all of them (a title over the whole table stays out). The first line of a header set
// on two lines ("İşlem" over "Tarihi") joins too: set as tight as one cell's lines, each phrase
// within a column and starting or ending with a header entry below it. Bottom up, line by line,
// so that a heading joins over such a line.
void join_headings(std::vector<region>& regions, const std::vector<line_view>& views,
                   const std::vector<char>& title) {
    for (size_t k = regions.size(); k-- > 1;) {
        region& below = regions[k];
        if (below.last == below.first || below.last - below.first < 2) continue;
        size_t joined = 0;  // a header of a few lines at the most: bounded work per block
        for (size_t j = k; j-- > 0 && joined < max_joined_headings;) {
            region& above = regions[j];
            size_t taken = 0;
            // A block of one line may go; of a longer block, only a last line of one phrase
            // that is a header's first line.
            while (above.last > above.first && above.last == below.first &&
                   taken < max_taken_per_block && joined < max_joined_headings &&
                   (above.last - above.first == 1 || views[above.last - 1].chunks.size() == 1) &&
                   joins(views, above.last - 1, below, above.last - above.first == 1, title)) {
                --above.last;
                --below.first;
                below.spanning.insert(below.spanning.begin(), 2);
                ++taken;
                ++joined;
            }
            if (above.last != above.first || taken == 0) break;
        }
    }
    std::erase_if(regions, [](const region& g) { return g.last == g.first; });
}

}  // namespace reader::tables::aligned
