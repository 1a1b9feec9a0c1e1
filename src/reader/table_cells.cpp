// Table finder, second half: intersections to cells to tables, the tables' text, and the
// driver that chains every stage.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <tuple>
#include <unordered_map>

#include "cells/limits.hpp"
#include "table_stages.hpp"

namespace engine::tables {

namespace {

// Hash key of an exact point: positions are snapped, so equal corners are bitwise equal.
struct point_key {
    double x, y;
    bool operator==(const point_key&) const = default;
};
struct point_hash {
    size_t operator()(const point_key& p) const noexcept {
        uint64_t a, b;
        std::memcpy(&a, &p.x, sizeof a);
        std::memcpy(&b, &p.y, sizeof b);
        return std::hash<uint64_t>{}(a * 0x9E3779B97F4A7C15ULL ^ b);
    }
};

bool share(const std::vector<int>& a, const std::vector<int>& b) {
    for (int x : a)
        if (std::binary_search(b.begin(), b.end(), x)) return true;
    return false;
}

// Corner tests are capped per page: a grid of broken rules cannot take unbounded time.
constexpr long long max_corner_tests = limits::MAX_CORNER_TESTS;

struct disjoint_sets {
    std::vector<size_t> parent;
    explicit disjoint_sets(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    size_t find(size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    void unite(size_t a, size_t b) { parent[find(a)] = find(b); }
};

bool inside(double v, double lo, double hi) { return v >= lo && v < hi; }

}  // namespace

std::vector<rect> intersections_to_cells(const std::vector<intersection>& points) {
    std::unordered_map<point_key, size_t, point_hash> at;
    at.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) at.emplace(point_key{points[i].x, points[i].y}, i);
    // Indexes of the points by column (ascending y) and by row (ascending x).
    std::vector<size_t> by_column(points.size());
    std::iota(by_column.begin(), by_column.end(), 0);
    std::sort(by_column.begin(), by_column.end(), [&](size_t a, size_t b) {
        return std::tie(points[a].x, points[a].y) < std::tie(points[b].x, points[b].y);
    });
    std::vector<size_t> column_rank(points.size());
    for (size_t r = 0; r < by_column.size(); ++r) column_rank[by_column[r]] = r;
    // `points` is sorted by y, then x: the next points of a row follow each point directly.

    std::vector<rect> cells;
    long long tests = 0;
    for (size_t i = 0; i < points.size() && tests < max_corner_tests; ++i) {
        const intersection& p = points[i];
        std::vector<size_t> below, right;
        for (size_t r = column_rank[i] + 1; r < by_column.size(); ++r) {
            const intersection& q = points[by_column[r]];
            if (q.x != p.x || !share(p.v, q.v)) break;
            below.push_back(by_column[r]);
        }
        for (size_t j = i + 1; j < points.size(); ++j) {
            const intersection& q = points[j];
            if (q.y != p.y || !share(p.h, q.h)) break;
            right.push_back(j);
        }
        bool done = false;
        for (size_t b : below) {
            for (size_t r : right) {
                if (++tests > max_corner_tests) break;
                auto corner = at.find({points[r].x, points[b].y});
                if (corner == at.end()) continue;
                const intersection& c = points[corner->second];
                if (share(c.v, points[r].v) && share(c.h, points[b].h)) {
                    cells.push_back({p.x, p.y, points[r].x, points[b].y});
                    done = true;
                    break;
                }
            }
            if (done || tests > max_corner_tests) break;
        }
    }
    return cells;
}

std::vector<table_frame> cells_to_tables(const std::vector<rect>& cells) {
    disjoint_sets sets(cells.size());
    std::unordered_map<point_key, size_t, point_hash> owner;
    for (size_t i = 0; i < cells.size(); ++i) {
        const rect& c = cells[i];
        for (point_key k : {point_key{c.x0, c.y0}, point_key{c.x1, c.y0}, point_key{c.x0, c.y1},
                            point_key{c.x1, c.y1}}) {
            auto [it, fresh] = owner.emplace(k, i);
            if (!fresh) sets.unite(i, it->second);
        }
    }
    std::unordered_map<size_t, size_t> table_of_root;
    std::vector<table_frame> tables;
    for (size_t i = 0; i < cells.size(); ++i) {
        auto [it, fresh] = table_of_root.emplace(sets.find(i), tables.size());
        if (fresh) tables.push_back({cells[i], {}});
        table_frame& t = tables[it->second];
        const rect& c = cells[i];
        t.box = {std::min(t.box.x0, c.x0), std::min(t.box.y0, c.y0), std::max(t.box.x1, c.x1),
                 std::max(t.box.y1, c.y1)};
        t.cells.push_back(c);
    }
    auto top_left = [](const rect& a, const rect& b) { return std::tie(a.y0, a.x0) < std::tie(b.y0, b.x0); };
    for (table_frame& t : tables) std::sort(t.cells.begin(), t.cells.end(), top_left);
    std::sort(tables.begin(), tables.end(),
              [&](const table_frame& a, const table_frame& b) { return top_left(a.box, b.box); });
    return tables;
}

table_cells table_text(const table_frame& table, const std::vector<glyph>& glyphs,
                       const std::vector<size_t>& glyph_order) {
    std::vector<double> tops, lefts;
    for (const rect& c : table.cells) {
        tops.push_back(c.y0);
        lefts.push_back(c.x0);
    }
    std::sort(tops.begin(), tops.end());
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    std::sort(lefts.begin(), lefts.end());
    lefts.erase(std::unique(lefts.begin(), lefts.end()), lefts.end());

    auto centre_x = [&](size_t i) { return (glyphs[i].box.x0 + glyphs[i].box.x1) / 2; };
    table_cells grid(tops.size(), std::vector<std::optional<std::string>>(lefts.size()));
    std::vector<size_t> chosen;
    std::vector<glyph> members;
    for (const rect& c : table.cells) {
        chosen.clear();
        auto first = std::lower_bound(glyph_order.begin(), glyph_order.end(), c.x0,
                                      [&](size_t i, double x) { return centre_x(i) < x; });
        for (auto it = first; it != glyph_order.end() && centre_x(*it) < c.x1; ++it) {
            const glyph& g = glyphs[*it];
            if (inside((g.box.y0 + g.box.y1) / 2, c.y0, c.y1)) chosen.push_back(*it);
        }
        // Content order, as the page has them: the line grouping relies on it for ligatures.
        std::sort(chosen.begin(), chosen.end());
        members.clear();
        for (size_t i : chosen) members.push_back(glyphs[i]);
        size_t row = static_cast<size_t>(std::lower_bound(tops.begin(), tops.end(), c.y0) - tops.begin());
        size_t col = static_cast<size_t>(std::lower_bound(lefts.begin(), lefts.end(), c.x0) - lefts.begin());
        grid[row][col] = plain_text(glyphs_to_lines(members));
    }
    return grid;
}

}  // namespace engine::tables

namespace engine {

std::vector<table_cells> find_tables(const page_content& page) {
    using namespace tables;
    // Rules are clipped to the page; a page without a usable size clips nothing real.
    rect bounds{0, 0, page.width, page.height};
    if (!(page.width > 0 && page.height > 0 && std::isfinite(page.width) && std::isfinite(page.height)))
        bounds = {-1e7, -1e7, 1e7, 1e7};
    std::vector<rect> cells = intersections_to_cells(
        edges_to_intersections(merge_edges(segments_to_edges(page.segments, bounds))));
    std::vector<table_frame> frames = cells_to_tables(cells);
    if (frames.empty()) return {};

    std::vector<size_t> order;
    order.reserve(page.glyphs.size());
    for (size_t i = 0; i < page.glyphs.size(); ++i) {
        const rect& b = page.glyphs[i].box;
        if (std::isfinite(b.x0 + b.x1) && std::isfinite(b.y0 + b.y1)) order.push_back(i);
    }
    auto centre_x = [&](size_t i) { return page.glyphs[i].box.x0 + page.glyphs[i].box.x1; };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return centre_x(a) < centre_x(b); });

    std::vector<table_cells> out;
    out.reserve(frames.size());
    for (const table_frame& f : frames) out.push_back(table_text(f, page.glyphs, order));
    return out;
}

}  // namespace engine
