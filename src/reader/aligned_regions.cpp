// Regions: lines grown top to bottom into blocks that keep the same gutters. A line joins the
// block above when it is close, its gaps meet the block's gutters and it runs over none of the
// gutters that a line stood apart across; one that runs over a single gutter spills, and a
// short one over more may stand alone between lines that fit.

#include <algorithm>
#include <cmath>
#include <limits>

#include "aligned_stages.hpp"
#include "aligned_thresholds.hpp"

namespace reader::tables::aligned {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Whether a line of several phrases would start a block of its own after `r`: lines of one
// phrase each (a title, a heading, prose) set up no columns, and a line set larger than the
// four lines under it ("Rapor tarihi: ...  Depo: Tümü" over a table's header and rows) is no row
// of the table under it; one merely larger than a header set small is.
bool heads_nothing(const region& r, const std::vector<line_view>& views, size_t i) {
    const bool columns = std::any_of(r.gutters.begin(), r.gutters.end(),
                                     [](const gutter& g) { return g.inner() && g.support > 0; });
    bool larger = r.last - r.first == 1;
    for (size_t k = i; larger && k < views.size() && k < i + larger_lines_under; ++k)
        larger = font_size(*views[k].line) < larger_font * font_size(*views[r.first].line);
    return !columns || larger;
}

}  // namespace

bool admit(region& r, const std::vector<line_view>& views, size_t i, bool pause) {
    if (heads_nothing(r, views, i) && views[i].chunks.size() >= 2) return false;
    const bool set_apart =
        r.gaps.size() >= 2 && views[i].gap_above > apart_usual * median(r.gaps, 0) + apart_points;
    const fit_result f = fit(r.gutters, views[i], set_apart);
    // A totals block under the table starts a block of its own.
    if (f.numbers_over > 0) return false;
    // One gap inside a cell (two spaces in a printout) may meet no gutter in a long line.
    const bool gaps_fit = f.unmatched <= (f.gaps >= long_line_gaps ? 1 : 0);
    const bool after_spanning = r.spanning.back() == 2;
    // A line that runs over one gutter spills into a neighbour cell left empty (a long
    // description, as spreadsheets print it); one that runs over more is a title or prose,
    // let in only alone and short, between lines that fit.
    if (gaps_fit && f.broken == 0) {
        add_line(r, views[i], 0);
    } else if (gaps_fit && f.broken == 1) {
        add_line(r, views[i], 1);
    } else if (gaps_fit && !after_spanning && views[i].chunks.size() <= 2 &&
               r.last - r.first >= 2) {
        add_line(r, views[i], 2);
    } else {
        return false;
    }
    if (r.gaps.size() < kept_gaps && !pause) r.gaps.push_back(views[i].gap_above);
    return true;
}

namespace {

// The first line of a short block may be a line of data over the table ("Rapor tarihi:
// 03.12.2026  Depo: Tümü") whose words cover gutters of the table's columns: without it, the
// block may take line i. Then that first line is a block of its own, and the rest regrown comes
// back. (A header, text only, stays: its phrases over columns are no evidence against them.)
std::optional<region> without_data_line(const region& current, const std::vector<line_view>& views,
                                        size_t i) {
    const size_t n = current.last - current.first;
    const auto& first_words = views[current.first].line->words;
    const bool data = std::any_of(first_words.begin(), first_words.end(),
                                  [](const word& w) { return numeric(w.text); });
    if (!(n >= data_line_min_block && n <= data_line_max_block && current.spanning[0] == 0 &&
          current.spanning[1] == 0 && views[current.first].chunks.size() >= 2 && data))
        return std::nullopt;
    region retry = start_region(views, current.first + 1);
    bool fits = true;
    for (size_t j = current.first + 2; j <= i && fits; ++j)
        fits = !too_far(retry, *views[j - 1].line, views[j]) && admit(retry, views, j, false);
    if (!fits) return std::nullopt;
    return retry;
}

// A block ends with a line of its own, not a title run over its columns.
void close(region& current, std::vector<region>& out) {
    while (current.last > current.first + 1 &&
           current.spanning[current.last - current.first - 1] == 2) {
        current.spanning.pop_back();
        --current.last;
    }
    out.push_back(std::move(current));
}

}  // namespace

// Wider than 1.2 line heights and than twice the region's usual gap between lines.
bool too_far(const region& r, const text_line& above, const line_view& view) {
    const text_line& below = *view.line;
    const double gap = view.gap_above;
    double limit = end_gap_heights * std::max(height(above), height(below));
    if (r.gaps.size() >= 2) limit = std::max(limit, end_gap_usual * median(r.gaps, 0));
    return !(gap <= limit);
}

// The first line with several phrases from there on (the one after a group's heading "AKÜ
// GRUBU" at the most) holds a number, stands apart across two of the region's columns or more
// and only across them, runs over none and starts no further left. A table under it with a
// header or columns of its own, a totals block or prose does not.
bool pause_in_table(const region& r, const std::vector<line_view>& views, size_t i) {
    const text_line& above = *views[i - 1].line;
    if (r.last - r.first < 2 ||
        views[i].gap_above > pause_heights * std::max(height(above), height(*views[i].line)))
        return false;
    size_t j = i;
    if (views[j].chunks.size() == 1) {
        if (j + 1 >= views.size()) return false;
        ++j;
        if (views[j].gap_above >
            end_gap_heights * std::max(height(*views[j - 1].line), height(*views[j].line)))
            return false;
    }
    if (views[j].chunks.size() < pause_min_phrases) return false;
    // A line of text only there is a header: a table of its own begins.
    bool number = false;
    for (const word& w : views[j].line->words) number = number || numeric(w.text);
    if (!number) return false;
    const fit_result f = fit(r.gutters, views[j]);
    if (f.broken > 0 || f.unmatched > 0) return false;
    // Gutters that lines of the block stood apart across: two lines, or one in a block of a
    // header and a line or two.
    size_t multi = 0;
    for (size_t k = r.first; k < r.last && k < r.first + head_lines && multi < min_phrase_lines;
         ++k)
        multi += views[k].chunks.size() >= 2;
    const int needed = multi >= min_phrase_lines ? border_support : 1;
    size_t across = 0;
    for (size_t c = 1; c < views[j].chunks.size(); ++c) {
        const size_t k = gutter_met(r.gutters, views[j].chunks[c - 1].x1, views[j].chunks[c].x0);
        across += k < r.gutters.size() && r.gutters[k].inner() && r.gutters[k].support >= needed;
    }
    // Every gap of it on a border of the block, and no text left of the block's (the rows of
    // another table below it). (The open gutter at the left ends where the block's text begins.)
    const double left = !r.gutters.empty() && !std::isfinite(r.gutters.front().lo)
                            ? r.gutters.front().hi
                            : -infinity;
    return across >= 2 && across + 1 == views[j].chunks.size() && views[j].line->box.x0 >= left - 1;
}

// Whether lines from i on stand at one loose pitch: the gap above line i, not too wide, and the
// gaps above the next lines as wide, every line of them with several phrases. A block of rows
// printed double-spaced is one table though each gap is wider than a line, until its own gaps
// are known (from there the region's usual gap decides).
bool even_loose_pitch(const region& r, const std::vector<line_view>& views, size_t i) {
    const size_t last = i + even_pitch_gaps - 1;  // the last line whose gap is looked at
    if (r.gaps.size() >= 2 || last >= views.size()) return false;
    const double gap = views[i].gap_above;
    if (gap > loose_pitch_heights * std::max(height(*views[i - 1].line), height(*views[i].line)))
        return false;
    const double slack = std::max(even_pitch_points, even_pitch_share * gap);
    for (size_t k = i - 1; k <= last; ++k) {
        if (views[k].chunks.size() < 2) return false;
        if (k > i && std::fabs(views[k].gap_above - gap) > slack) return false;
    }
    return true;
}

std::vector<region> grow_regions(const std::vector<line_view>& views) {
    std::vector<region> out;
    if (views.empty()) return out;
    region current = start_region(views, 0);
    for (size_t i = 1; i < views.size(); ++i) {
        const text_line& above = *views[i - 1].line;
        const bool pause =
            too_far(current, above, views[i]) && !even_loose_pitch(current, views, i);
        if (pause && !pause_in_table(current, views, i)) {
            close(current, out);
            current = start_region(views, i);
            continue;
        }
        if (admit(current, views, i, pause)) continue;
        if (std::optional<region> retry = without_data_line(current, views, i)) {
            out.push_back(start_region(views, current.first));
            current = std::move(*retry);
            continue;
        }
        close(current, out);
        current = start_region(views, i);
    }
    close(current, out);
    return out;
}

std::vector<region> lines_to_regions(const std::vector<line_view>& views) {
    std::vector<char> title(views.size(), 0);
    std::vector<region> out = set_titles_apart(grow_regions(views), views, title);
    join_header_blocks(out, views);
    join_headings(out, views, title);
    return out;
}

}  // namespace reader::tables::aligned
