// The driver of the table finders: ruled tables, then tables without rules among the words that
// no ruled table holds.

#include <algorithm>
#include <cmath>
#include <tuple>

#include "aligned_stages.hpp"
#include "table_stages.hpp"

namespace reader {

std::vector<text_line> tables::lines_within(const std::vector<text_line>& lines, const rect& box) {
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

namespace {

using tables::lines_within;

// Tables whose tops lie closer than this, in points, stand side by side: boxes set in one row
// of a page put their first lines a padding or a border apart, far less than half a line.
constexpr double SAME_TOP = 4;

// Top to bottom, and tables side by side left to right, as one reads them: a box whose text
// sits a point higher than its left neighbour's comes after it.
void in_reading_order(std::vector<table>& out) {
    std::stable_sort(out.begin(), out.end(), [](const table& a, const table& b) {
        return std::tie(a.box.y0, a.box.x0) < std::tie(b.box.y0, b.box.x0);
    });
    for (size_t a = 0; a < out.size();) {
        size_t b = a + 1;
        while (b < out.size() && out[b].box.y0 - out[a].box.y0 < SAME_TOP) ++b;
        std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(a),
                         out.begin() + static_cast<std::ptrdiff_t>(b),
                         [](const table& x, const table& y) { return x.box.x0 < y.box.x0; });
        a = b;
    }
}

// The upright words of `lines` whose centres lie in `box`.
std::vector<text_line> upright_within(const std::vector<text_line>& lines, const rect& box) {
    std::vector<text_line> inside = lines_within(lines, box);
    for (text_line& l : inside) {
        std::erase_if(l.words, [](const word& w) { return !w.upright; });
        for (const word& w : l.words)
            l.box = &w == &l.words.front() ? w.box : tables::aligned::unite(l.box, w.box);
    }
    std::erase_if(inside, [](const text_line& l) { return l.words.empty(); });
    return inside;
}

// A ruled table one of whose cells holds a table of its own is a frame: rules round a header, a
// box round a body whose columns only line up, a cell round notes and a bank table. Only cells
// tall enough for three lines are looked into, and only a table of three rows counts there.
bool frames_a_table(const table& t, const std::vector<text_line>& lines) {
    for (const auto& row : t.cell_boxes)
        for (const auto& cell : row) {
            if (!cell || cell->y1 - cell->y0 < 24) continue;
            std::vector<text_line> inside = lines_within(lines, *cell);
            if (inside.size() < 3) continue;
            if (!tables::aligned_tables(inside, {}).empty() ||
                tables::framed_table(upright_within(lines, *cell), {}, nullptr,
                                     tables::aligned::min_rows))
                return true;
        }
    return false;
}

// A ruled table whose rows are mostly boxes of one cell across, each holding phrases that stand
// apart, under a row of columns: the rules box the rows, the columns are set without them. Two
// such rows at least, and half the rows; a heading or a note across a table is one phrase.
bool rows_boxed_whole(const table& t, const std::vector<text_line>& lines) {
    constexpr size_t least_rows = 2;
    size_t whole = 0, widest = 0;
    for (size_t r = 0; r < t.cells.size(); ++r) {
        const auto& row = t.cells[r];
        const size_t cells = static_cast<size_t>(
            std::count_if(row.begin(), row.end(), [](const auto& c) { return c.has_value(); }));
        widest = std::max(widest, cells);
        if (cells != 1 || !row[0] || !t.cell_boxes[r][0]) continue;
        for (const text_line& l : lines_within(lines, *t.cell_boxes[r][0]))
            if (tables::aligned::line_chunks(l).size() >= 2) {
                ++whole;
                break;
            }
    }
    return whole >= least_rows && 2 * whole >= t.cells.size() && widest >= 3;
}

bool holds(const rect& outer, const rect& inner) {
    return inner.x0 >= outer.x0 - tables::tolerance && inner.x1 <= outer.x1 + tables::tolerance &&
           inner.y0 >= outer.y0 - tables::tolerance && inner.y1 <= outer.y1 + tables::tolerance;
}

// The glyphs whose centres lie in `box`.
std::vector<glyph> glyphs_within(const std::vector<glyph>& glyphs, const rect& box) {
    std::vector<glyph> out;
    for (const glyph& g : glyphs) {
        const double cx = (g.box.x0 + g.box.x1) / 2, cy = (g.box.y0 + g.box.y1) / 2;
        if (cx >= box.x0 && cx <= box.x1 && cy >= box.y0 && cy <= box.y1) out.push_back(g);
    }
    return out;
}

// Whether half of the lines with words in `box` go on beside it: the box frames part of a wider
// table (its figures boxed, their labels outside), not a table of its own. Words in another of
// `frames` beside it are a box of their own (a statement's summaries in boxes side by side).
bool lines_go_on_beside(const std::vector<text_line>& lines, const rect& box,
                        const std::vector<rect>& frames) {
    auto in_other_frame = [&](double x, double y) {
        return std::any_of(frames.begin(), frames.end(), [&](const rect& f) {
            return !holds(f, box) && x >= f.x0 && x <= f.x1 && y >= f.y0 && y <= f.y1;
        });
    };
    size_t in = 0, beside = 0;
    auto first = std::lower_bound(lines.begin(), lines.end(), box.y0,
                                  [](const text_line& l, double y) { return l.box.y1 < y; });
    for (auto it = first; it != lines.end() && it->box.y0 <= box.y1; ++it) {
        bool inside = false, outside = false;
        for (const word& w : it->words) {
            const double cx = (w.box.x0 + w.box.x1) / 2, cy = (w.box.y0 + w.box.y1) / 2;
            if (cy < box.y0 || cy > box.y1) continue;
            if (cx >= box.x0 && cx <= box.x1)
                inside = true;
            else if (!in_other_frame(cx, cy))
                outside = true;
        }
        in += inside;
        beside += inside && outside;
    }
    return 2 * beside >= in && in > 0;
}

// Tables read inside frames that hold no table and no other frame (a page's border holds the
// page): a frame bounds a table of few rows, and its lines' spacing tells nothing of where it
// ends. A frame that this reading refuses is left to the finder of tables without rules.
std::vector<table> framed_tables(const page_content& page, const std::vector<text_line>& lines,
                                 const std::vector<rect>& frames, const std::vector<rect>& taken,
                                 std::vector<table_candidate>* refused) {
    std::vector<table> out;
    std::string why;
    std::vector<glyph> turned;  // only turned text is placed apart from the lines
    for (const glyph& g : page.glyphs)
        if (!g.upright) turned.push_back(g);
    for (size_t i = 0; i < frames.size(); ++i) {
        const rect& f = frames[i];
        auto within = [&](const rect& r) { return &r != &f && holds(f, r); };
        if (std::any_of(frames.begin(), frames.end(), within) ||
            std::any_of(taken.begin(), taken.end(), within))
            continue;
        std::vector<text_line> inside = upright_within(lines, f);
        if (inside.size() < 2 || lines_go_on_beside(lines, f, frames)) continue;
        // A frame round blocks side by side (a bill's halves in its border) holds no one table.
        if (tables::aligned::blocks_apart(inside).size() > 1) continue;
        std::optional<table> t = tables::framed_table(inside, glyphs_within(turned, f), &why);
        if (!t) {
            if (refused && why != tables::frame_too_few_rows)
                refused->push_back({"aligned", f, why});
            continue;
        }
        // Where the finder of tables without rules reads more in the frame's lines as they stand
        // (several tables, more rows, or more columns), the frame is left to it.
        const std::vector<table> plain = tables::aligned_tables(inside, {});
        auto width = [](const table& x) { return x.cells.empty() ? size_t{0} : x.cells[0].size(); };
        if (plain.size() > 1 || (plain.size() == 1 && (plain[0].cells.size() > t->cells.size() ||
                                                       width(plain[0]) > width(*t))))
            continue;
        out.push_back(std::move(*t));
    }
    return out;
}

bool overlap(const rect& a, const rect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Whether a table read without rules reads a header band as its header: it starts at the band,
// with a column for each of the band's cells.
bool reads_band(const table& t, const tables::table_frame& band) {
    return std::fabs(t.box.y0 - band.box.y0) <= band.box.y1 - band.box.y0 && !t.cells.empty() &&
           t.cells[0].size() == band.cells.size();
}

// The tables under header bands that no ruled table holds and no table found without rules
// reads as its header (one that took in lines over the band, or cut its columns otherwise).
std::vector<table> tables_under_bands(const std::vector<tables::table_frame>& bands,
                                      const std::vector<text_line>& lines,
                                      const std::vector<rect>& taken,
                                      const std::vector<table>& aligned) {
    std::vector<table> out;
    for (const tables::table_frame& band : bands) {
        auto over = [&](const rect& r) { return overlap(r, band.box); };
        if (std::any_of(taken.begin(), taken.end(), over) ||
            std::any_of(out.begin(), out.end(), [&](const table& t) { return over(t.box); }))
            continue;
        if (std::any_of(aligned.begin(), aligned.end(), [&](const table& t) {
                return overlap(t.box, band.box) && reads_band(t, band);
            }))
            continue;
        if (std::optional<table> t = tables::banded_table(band, lines))
            out.push_back(std::move(*t));
    }
    return out;
}

}  // namespace

std::vector<table> page_tables(const page_content& page, const std::vector<text_line>& lines,
                               std::vector<table_candidate>* refused) {
    std::vector<rect> frames;  // boxes round text that no grid of rules reads
    std::vector<tables::table_frame> bands;
    std::vector<table> out = tables::ruled_tables(page, refused, &frames, &bands);
    std::erase_if(out, [&](const table& t) {
        const bool frame = frames_a_table(t, lines);
        const bool boxed_rows = !frame && rows_boxed_whole(t, lines);
        if (!frame && !boxed_rows) return false;
        if (refused)
            refused->push_back({"ruled", t.box,
                                boxed_rows ? "rows boxed whole, their columns set without rules"
                                           : "a frame round a table whose columns line up"});
        frames.push_back(t.box);
        return true;
    });
    std::vector<rect> taken;
    for (table& t : out) {
        tables::cut_side_box(t);
        tables::split_unruled_rows(t, lines);
        taken.push_back(t.box);
    }
    for (table& t : framed_tables(page, lines, frames, taken, refused)) {
        taken.push_back(t.box);
        out.push_back(std::move(t));
    }
    std::vector<table_candidate> refused_aligned;
    auto* aligned_refused = refused ? &refused_aligned : nullptr;
    std::vector<table> aligned = tables::aligned_tables(lines, taken, aligned_refused, frames);
    if (std::vector<table> banded = tables_under_bands(bands, lines, taken, aligned);
        !banded.empty()) {
        for (table& t : banded) {
            taken.push_back(t.box);
            out.push_back(std::move(t));
        }
        refused_aligned.clear();
        aligned = tables::aligned_tables(lines, taken, aligned_refused, frames);
    }
    if (refused) refused->insert(refused->end(), refused_aligned.begin(), refused_aligned.end());
    const std::vector<text_line> turned = tables::turned_lines(page.glyphs);
    for (table& t : aligned) {
        if (!turned.empty()) tables::place_turned(t, turned);
        out.push_back(std::move(t));
    }
    in_reading_order(out);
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
