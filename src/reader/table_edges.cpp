// Table finder, first half: painted segments to merged edges to intersections.

#include <algorithm>
#include <cmath>
#include <tuple>

#include "cells/limits.hpp"
#include "table_stages.hpp"

namespace reader::tables {

namespace limits = cells::limits;

namespace {

// How far from level (or plumb) a segment's ends may be and it still counts as a rule.
constexpr double slack = 1.0;

bool finite(const segment& s) {
    return std::isfinite(s.x0) && std::isfinite(s.y0) && std::isfinite(s.x1) && std::isfinite(s.y1);
}

// Clips an edge to [lo, hi] across and along; false when nothing is left.
bool clip(edge& e, double pos_lo, double pos_hi, double lo, double hi) {
    if (e.pos < pos_lo || e.pos > pos_hi) return false;
    e.start = std::max(e.start, lo);
    e.end = std::min(e.end, hi);
    return e.start <= e.end;
}

void snap(std::vector<edge>& edges) {
    std::sort(edges.begin(), edges.end(),
              [](const edge& a, const edge& b) { return a.pos < b.pos; });
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        double sum = 0;
        while (j < edges.size() && edges[j].pos - edges[i].pos <= tolerance) sum += edges[j++].pos;
        double mean = sum / static_cast<double>(j - i);
        for (size_t k = i; k < j; ++k) edges[k].pos = mean;
        i = j;
    }
}

std::vector<edge> join_and_trim(std::vector<edge> edges) {
    std::sort(edges.begin(), edges.end(), [](const edge& a, const edge& b) {
        return std::tie(a.pos, a.start) < std::tie(b.pos, b.start);
    });
    std::vector<edge> joined;
    for (const edge& e : edges) {
        if (!joined.empty() && joined.back().pos == e.pos &&
            e.start <= joined.back().end + tolerance)
            joined.back().end = std::max(joined.back().end, e.end);
        else
            joined.push_back(e);
    }
    std::erase_if(joined, [](const edge& e) { return e.end - e.start < tolerance; });
    return joined;
}

}  // namespace

std::vector<edge> segments_to_edges(const std::vector<segment>& segments, const rect& page) {
    std::vector<edge> out;
    const double x_lo = page.x0 - tolerance, x_hi = page.x1 + tolerance;
    const double y_lo = page.y0 - tolerance, y_hi = page.y1 + tolerance;
    for (const segment& s : segments) {
        if (!finite(s)) continue;
        double dx = std::fabs(s.x1 - s.x0), dy = std::fabs(s.y1 - s.y0);
        edge e;
        if (dy <= slack && dx >= dy) {
            e = {orientation::horizontal, (s.y0 + s.y1) / 2, std::min(s.x0, s.x1),
                 std::max(s.x0, s.x1)};
            if (clip(e, y_lo, y_hi, x_lo, x_hi)) out.push_back(e);
        } else if (dx <= slack) {
            e = {orientation::vertical, (s.x0 + s.x1) / 2, std::min(s.y0, s.y1),
                 std::max(s.y0, s.y1)};
            if (clip(e, x_lo, x_hi, y_lo, y_hi)) out.push_back(e);
        }
    }
    return out;
}

std::vector<edge> merge_edges(std::vector<edge> edges) {
    std::vector<edge> horizontal, vertical;
    for (const edge& e : edges)
        (e.dir == orientation::horizontal ? horizontal : vertical).push_back(e);
    snap(horizontal);
    snap(vertical);
    std::vector<edge> out = join_and_trim(std::move(horizontal));
    std::vector<edge> v = join_and_trim(std::move(vertical));
    out.insert(out.end(), v.begin(), v.end());
    return out;
}

std::vector<intersection> edges_to_intersections(const std::vector<edge>& edges) {
    // Vertical edges grouped by position, each group sorted by start, with the running maximum
    // of the ends so that the pieces reaching down to a given y are found by binary search.
    // (Merged pieces at one position do not overlap: the maximum is each piece's own end.)
    struct piece {
        double start, end, reach;
        int id;
    };
    struct column {
        double x;
        std::vector<piece> pieces;
    };
    std::vector<int> vertical_ids;
    for (size_t i = 0; i < edges.size(); ++i)
        if (edges[i].dir == orientation::vertical) vertical_ids.push_back(static_cast<int>(i));
    std::sort(vertical_ids.begin(), vertical_ids.end(), [&](int a, int b) {
        return std::tie(edges[a].pos, edges[a].start) < std::tie(edges[b].pos, edges[b].start);
    });
    std::vector<column> columns;
    for (int id : vertical_ids) {
        const edge& v = edges[id];
        if (columns.empty() || columns.back().x != v.pos) columns.push_back({v.pos, {}});
        auto& pieces = columns.back().pieces;
        double reach = pieces.empty() ? v.end : std::max(pieces.back().reach, v.end);
        pieces.push_back({v.start, v.end, reach, id});
    }
    auto first_column = [&](double x) {
        return std::lower_bound(columns.begin(), columns.end(), x,
                                [](const column& c, double v) { return c.x < v; });
    };

    // A mesh denser than any table is refused before anything is allocated for it: each
    // horizontal edge crosses at most the columns within its reach (twice, at a join).
    size_t bound = 0;
    for (const edge& h : edges) {
        if (h.dir != orientation::horizontal) continue;
        bound += static_cast<size_t>(first_column(h.end + tolerance + 1e-9) -
                                     first_column(h.start - tolerance));
        if (bound > limits::MAX_RULE_CROSSINGS) return {};
    }

    struct crossing {
        double y, x;
        int h, v;
    };
    std::vector<crossing> found;
    found.reserve(bound);
    for (size_t hi = 0; hi < edges.size(); ++hi) {
        const edge& h = edges[hi];
        if (h.dir != orientation::horizontal) continue;
        for (auto c = first_column(h.start - tolerance);
             c != columns.end() && c->x <= h.end + tolerance; ++c) {
            auto p = std::lower_bound(c->pieces.begin(), c->pieces.end(), h.pos - tolerance,
                                      [](const piece& pc, double y) { return pc.reach < y; });
            for (; p != c->pieces.end() && p->start - tolerance <= h.pos; ++p)
                if (p->end + tolerance >= h.pos)
                    found.push_back({h.pos, c->x, static_cast<int>(hi), p->id});
        }
    }
    std::sort(found.begin(), found.end(), [](const crossing& a, const crossing& b) {
        return std::tie(a.y, a.x, a.h, a.v) < std::tie(b.y, b.x, b.h, b.v);
    });

    auto add = [](std::array<int, 2>& ids, int id) {
        if (ids[0] == id || ids[1] == id) return;
        if (ids[0] < 0)
            ids[0] = id;
        else if (ids[1] < 0)
            ids[1] = std::max(ids[0], id), ids[0] = std::min(ids[0], id);
    };
    std::vector<intersection> out;
    for (const crossing& c : found) {
        if (out.empty() || out.back().x != c.x || out.back().y != c.y) out.push_back({c.x, c.y});
        add(out.back().h, c.h);
        add(out.back().v, c.v);
    }
    return out;
}

}  // namespace reader::tables

namespace reader::tables {

namespace {

// Rules sharing both ends make a table with open sides from this many (two rows).
constexpr size_t open_side_min_rules = 3;
// Crossing rules looked at per group (bounded work on a mesh).
constexpr size_t open_side_checks = 64;

// The sides to add to rules of direction `along` whose ends are open.
void open_sides_of(const std::vector<edge>& edges, orientation along, std::vector<edge>& added) {
    std::vector<const edge*> rules, cross;
    for (const edge& e : edges) (e.dir == along ? rules : cross).push_back(&e);
    std::sort(cross.begin(), cross.end(),
              [](const edge* a, const edge* b) { return a->pos < b->pos; });
    std::sort(rules.begin(), rules.end(), [](const edge* a, const edge* b) {
        return std::tie(a->start, a->end, a->pos) < std::tie(b->start, b->end, b->pos);
    });
    // A crossing rule at a position in [lo, hi] reaching over [from, to].
    auto crossed = [&](double lo, double hi, double from, double to) {
        auto it = std::lower_bound(cross.begin(), cross.end(), lo,
                                   [](const edge* e, double v) { return e->pos < v; });
        for (size_t k = 0; it != cross.end() && (*it)->pos <= hi && k < open_side_checks; ++it, ++k)
            if ((*it)->start <= from + tolerance && (*it)->end >= to - tolerance) return true;
        return false;
    };
    const orientation side =
        along == orientation::horizontal ? orientation::vertical : orientation::horizontal;
    for (size_t i = 0; i < rules.size();) {
        const double s = rules[i]->start, e = rules[i]->end;
        double lo = rules[i]->pos, hi = lo;
        size_t j = i + 1;
        for (; j < rules.size() && std::fabs(rules[j]->start - s) <= tolerance &&
               std::fabs(rules[j]->end - e) <= tolerance;
             ++j) {
            lo = std::min(lo, rules[j]->pos);
            hi = std::max(hi, rules[j]->pos);
        }
        const size_t count = j - i;
        i = j;
        // Crossed inside, and nothing crossing them at or beyond an end: that end is open.
        if (count < open_side_min_rules || !crossed(s + 2 * tolerance, e - 2 * tolerance, lo, hi))
            continue;
        if (!crossed(-1e300, s + tolerance, lo, hi)) added.push_back({side, s, lo, hi});
        if (!crossed(e - tolerance, 1e300, lo, hi)) added.push_back({side, e, lo, hi});
    }
}

}  // namespace

std::vector<edge> close_open_sides(std::vector<edge> edges) {
    std::vector<edge> added;
    open_sides_of(edges, orientation::horizontal, added);
    open_sides_of(edges, orientation::vertical, added);
    if (added.empty()) return edges;
    edges.insert(edges.end(), added.begin(), added.end());
    return merge_edges(std::move(edges));
}

}  // namespace reader::tables
