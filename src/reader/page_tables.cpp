// The driver of the table finders: ruled tables, then tables without rules among the words that
// no ruled table holds.

#include <algorithm>
#include <tuple>

#include "table_stages.hpp"

namespace reader {

namespace {

// The words of `lines` whose centres lie in `box`, line by line. `lines` are sorted by top.
std::vector<text_line> lines_within(const std::vector<text_line>& lines, const rect& box) {
    std::vector<text_line> out;
    auto first = std::lower_bound(lines.begin(), lines.end(), box.y0,
                                  [](const text_line& l, double y) { return l.box.y1 < y; });
    for (auto it = first; it != lines.end() && it->box.y0 <= box.y1; ++it) {
        text_line part;
        for (const word& w : it->words) {
            const double cx = (w.box.x0 + w.box.x1) / 2, cy = (w.box.y0 + w.box.y1) / 2;
            if (cx < box.x0 || cx > box.x1 || cy < box.y0 || cy > box.y1) continue;
            part.box = part.words.empty()
                           ? w.box
                           : rect{std::min(part.box.x0, w.box.x0), std::min(part.box.y0, w.box.y0),
                                  std::max(part.box.x1, w.box.x1), std::max(part.box.y1, w.box.y1)};
            part.words.push_back(w);
        }
        if (!part.words.empty()) out.push_back(std::move(part));
    }
    return out;
}

// A ruled table one of whose cells holds a table of its own is a frame: rules round a header, a
// box round a body whose columns only line up. Only cells tall enough for three lines are looked
// into.
bool frames_a_table(const table& t, const std::vector<text_line>& lines) {
    for (const auto& row : t.cell_boxes)
        for (const auto& cell : row) {
            if (!cell || cell->y1 - cell->y0 < 24) continue;
            std::vector<text_line> inside = lines_within(lines, *cell);
            if (inside.size() >= 3 && !tables::aligned_tables(inside, {}).empty()) return true;
        }
    return false;
}

}  // namespace

std::vector<table> page_tables(const page_content& page, const std::vector<text_line>& lines,
                               std::vector<table_candidate>* refused) {
    // Frames that hold no ruled table may box a few labels with their amounts.
    std::vector<table_candidate> unruled;
    std::vector<table> out = tables::ruled_tables(page, &unruled);
    std::vector<rect> frames;
    for (const table_candidate& c : unruled) frames.push_back(c.box);
    if (refused) refused->insert(refused->end(), unruled.begin(), unruled.end());
    std::erase_if(out, [&](const table& t) {
        if (!frames_a_table(t, lines)) return false;
        if (refused)
            refused->push_back({"ruled", t.box, "a frame round a table whose columns line up"});
        return true;
    });
    std::vector<rect> taken;
    for (const table& t : out) taken.push_back(t.box);
    for (table& t : tables::aligned_tables(lines, taken, refused, frames))
        out.push_back(std::move(t));
    std::stable_sort(out.begin(), out.end(), [](const table& a, const table& b) {
        return std::tie(a.box.y0, a.box.x0) < std::tie(b.box.y0, b.box.x0);
    });
    return out;
}

std::vector<table> page_tables(const page_content& page) {
    return page_tables(page, glyphs_to_lines(page.glyphs));
}

std::vector<table_cells> find_tables(const page_content& page) {
    std::vector<table_cells> out;
    for (table& t : page_tables(page)) out.push_back(std::move(t.cells));
    return out;
}

}  // namespace reader
