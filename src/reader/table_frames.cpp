// Tables that report engines draw without a full grid: field boxes (every value its own small
// rectangle, none sharing a side with the next) that line up in rows and columns, and a frame
// (one box, perhaps a rule under its header) round lines whose columns line up only inside it.

#include <algorithm>
#include <cmath>
#include <numeric>

#include "aligned_stages.hpp"
#include "table_stages.hpp"

namespace reader::tables {

namespace {

// Field boxes stand apart by a hair to about a box's height; farther off they are separate
// fields, not cells of one table.
constexpr double field_gap_heights = 1.0;
// A frame's title or notes stand off its rows by more than their usual gap and this much.
constexpr double set_off_points = 1.0;

struct sets {
    std::vector<size_t> parent;
    explicit sets(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    size_t find(size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    void unite(size_t a, size_t b) { parent[find(a)] = find(b); }
};

bool near(double a, double b) { return std::fabs(a - b) <= tolerance; }

// Runs of `order` (indexes into boxes) whose `key` lies within the tolerance of the run's first;
// each run sorted by `along`.
template <class Key, class Along>
std::vector<std::vector<size_t>> runs_by(const std::vector<rect>& boxes, Key key, Along along) {
    std::vector<size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return key(boxes[a]) < key(boxes[b]); });
    std::vector<std::vector<size_t>> runs;
    for (size_t i : order) {
        if (runs.empty() || !near(key(boxes[runs.back().front()]), key(boxes[i])))
            runs.push_back({});
        runs.back().push_back(i);
    }
    for (auto& run : runs)
        std::sort(run.begin(), run.end(),
                  [&](size_t a, size_t b) { return along(boxes[a]) < along(boxes[b]); });
    return runs;
}

// Joins neighbours of each run: boxes as tall (or as wide) whose gap is small.
void join_neighbours(const std::vector<rect>& boxes, const std::vector<std::vector<size_t>>& runs,
                     bool across, sets& groups) {
    for (const auto& run : runs)
        for (size_t k = 1; k < run.size(); ++k) {
            const rect &a = boxes[run[k - 1]], &b = boxes[run[k]];
            const bool same = across ? near(a.y1, b.y1) : near(a.x1, b.x1);
            const double gap = across ? b.x0 - a.x1 : b.y0 - a.y1;
            const double reach = field_gap_heights * std::min(a.y1 - a.y0, b.y1 - b.y0) + tolerance;
            if (same && gap >= -tolerance && gap <= reach) groups.unite(run[k - 1], run[k]);
        }
}

// The values of `v` within the tolerance of each other snapped to the first of them.
void snap_to_first(std::vector<double*> v) {
    std::sort(v.begin(), v.end(), [](double* a, double* b) { return *a < *b; });
    for (size_t i = 0, first = 0; i < v.size(); ++i) {
        if (!near(*v[first], *v[i])) first = i;
        *v[i] = *v[first];
    }
}

// One frame of the boxes `members`, their tops and lefts snapped so that rows and columns are
// shared exactly.
table_frame grid_of(std::vector<rect> cells) {
    std::vector<double*> ys, xs;
    for (rect& c : cells) {
        ys.push_back(&c.y0);
        xs.push_back(&c.x0);
    }
    snap_to_first(ys);
    snap_to_first(xs);
    std::sort(cells.begin(), cells.end(), [](const rect& a, const rect& b) {
        return a.y0 < b.y0 || (a.y0 == b.y0 && a.x0 < b.x0);
    });
    table_frame f{cells.front(), cells};
    for (const rect& c : cells)
        f.box = {std::min(f.box.x0, c.x0), std::min(f.box.y0, c.y0), std::max(f.box.x1, c.x1),
                 std::max(f.box.y1, c.y1)};
    return f;
}

}  // namespace

std::vector<table_frame> join_field_boxes(std::vector<table_frame> frames) {
    std::vector<size_t> single;
    std::vector<rect> boxes;
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].cells.size() == 1) {
            single.push_back(i);
            boxes.push_back(frames[i].box);
        }
    if (boxes.size() < 4) return frames;
    sets groups(boxes.size());
    join_neighbours(
        boxes,
        runs_by(
            boxes, [](const rect& r) { return r.y0; }, [](const rect& r) { return r.x0; }),
        true, groups);
    join_neighbours(
        boxes,
        runs_by(
            boxes, [](const rect& r) { return r.x0; }, [](const rect& r) { return r.y0; }),
        false, groups);
    std::vector<std::vector<rect>> members(boxes.size());
    for (size_t k = 0; k < boxes.size(); ++k) members[groups.find(k)].push_back(boxes[k]);
    // A strip of boxes in one row or one column is a form's line, not a grid: each group is
    // looked at once, at its root.
    auto distinct = [](const std::vector<rect>& m, auto key) {
        std::vector<double> v;
        for (const rect& r : m) v.push_back(key(r));
        std::sort(v.begin(), v.end());
        return static_cast<size_t>(std::unique(v.begin(), v.end(), near) - v.begin());
    };
    std::vector<char> grid(boxes.size(), 0);
    std::vector<table_frame> out;
    for (size_t k = 0; k < boxes.size(); ++k) {
        const std::vector<rect>& m = members[k];
        if (m.size() < 4 || distinct(m, [](const rect& r) { return r.y0; }) < 2 ||
            distinct(m, [](const rect& r) { return r.x0; }) < 2)
            continue;
        grid[k] = 1;
        out.push_back(grid_of(m));
    }
    std::vector<char> joined(frames.size(), 0);
    for (size_t k = 0; k < boxes.size(); ++k) joined[single[k]] = grid[groups.find(k)];
    for (size_t i = 0; i < frames.size(); ++i)
        if (!joined[i]) out.push_back(std::move(frames[i]));
    std::sort(out.begin(), out.end(), [](const table_frame& a, const table_frame& b) {
        return a.box.y0 < b.box.y0 || (a.box.y0 == b.box.y0 && a.box.x0 < b.box.x0);
    });
    return out;
}

std::optional<table> framed_table(const std::vector<text_line>& inside,
                                  const std::vector<glyph>& glyphs, std::string* why,
                                  size_t least_rows) {
    auto refuse = [&](const char* reason) -> std::optional<table> {
        if (why) *why = reason;
        return std::nullopt;
    };
    // Lines of one phrase at the frame's top and foot are its title and notes, not its rows,
    // when they stand off the rest by more than the usual gap between lines; a wrapped cell's
    // last line stands as close as any.
    size_t first = 0, last = inside.size();
    auto one_phrase = [&](size_t i) { return aligned::line_chunks(inside[i]).size() < 2; };
    std::vector<double> gaps;
    for (size_t i = 1; i < inside.size(); ++i)
        gaps.push_back(inside[i].box.y0 - inside[i - 1].box.y1);
    const double usual = aligned::median(gaps, 0) + set_off_points;
    auto gap_above = [&](size_t i) { return inside[i].box.y0 - inside[i - 1].box.y1; };
    size_t top = 0;
    while (top < last && one_phrase(top)) ++top;
    if (top < last && top > 0 && gap_above(top) > usual) first = top;
    size_t foot = last;
    while (foot > first && one_phrase(foot - 1)) --foot;
    if (foot > first && foot < last && gap_above(foot) > usual) last = foot;
    if (last - first < least_rows) return refuse(frame_too_few_rows);
    const std::vector<char> spanning(last - first, 0);
    std::string reason;
    std::optional<table> t =
        region_to_table(inside, first, last, spanning, &reason, least_rows, /*boxed=*/true);
    if (!t) {
        if (why) *why = "in a frame: " + reason;
        return t;
    }
    place_turned(*t, turned_lines(glyphs));
    return t;
}

void place_turned(table& t, const std::vector<text_line>& turned) {
    for (const text_line& l : turned) {
        // Turned text ends where a header row's line stands, or lower, within the table.
        if (l.box.y1 < t.box.y0 - tolerance || l.box.y1 > t.box.y1 + tolerance) continue;
        const double cx = (l.box.x0 + l.box.x1) / 2, cy = (l.box.y0 + l.box.y1) / 2;
        for (size_t c = 0; c < t.cells[0].size(); ++c) {
            size_t row = 0;
            bool column = false;
            for (size_t r = 0; r < t.cells.size(); ++r) {
                const std::optional<rect>& b = t.cell_boxes[r][c];
                if (!b || cx < b->x0 || cx > b->x1) continue;
                column = true;
                if (cy >= b->y0 && cy <= b->y1) row = r;
            }
            if (!column || !t.cells[row][c]) continue;
            std::string& cell = *t.cells[row][c];
            const std::string text = plain_text({l});
            cell = cell.empty() ? text : cell + "\n" + text;
            break;
        }
    }
}

}  // namespace reader::tables
