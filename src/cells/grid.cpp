// Grid helpers: blank rows and columns, fill ratio, sheet names cut to a title's length.
#include "cells/grid.hpp"

#include <algorithm>

#include "cells/cells.hpp"

namespace engine {

namespace {

constexpr size_t MAX_NAME = 31;

bool blank(const std::string& s) { return trim(s).empty(); }

// The first `n` characters (code points) of UTF-8 text.
std::string cut_chars(const std::string& s, size_t n) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == n) return s.substr(0, i);
    }
    return s;
}

}  // namespace

std::string _sheet_name(const std::string& name) { return cut_chars(name, MAX_NAME); }

grid _clean_grid(const grid& rows) {
    grid kept;
    for (const auto& r : rows) {
        for (const auto& c : r) {
            if (!blank(c)) {
                kept.push_back(r);
                break;
            }
        }
    }
    if (kept.empty()) return {};
    size_t width = 0;
    for (const auto& r : kept) width = std::max(width, r.size());
    std::vector<bool> used(width, false);
    for (auto& r : kept) {
        r.resize(width);
        for (size_t c = 0; c < width; ++c) used[c] = used[c] || !blank(r[c]);
    }
    grid out;
    out.reserve(kept.size());
    for (const auto& r : kept) {
        std::vector<std::string> row;
        for (size_t c = 0; c < width; ++c) {
            if (used[c]) row.push_back(r[c]);
        }
        out.push_back(std::move(row));
    }
    return out;
}

double _fill_ratio(const grid& rows) {
    size_t all = 0, filled = 0;
    for (const auto& r : rows) {
        all += r.size();
        for (const auto& c : r) filled += blank(c) ? 0 : 1;
    }
    return all == 0 ? 0.0 : static_cast<double>(filled) / static_cast<double>(all);
}

}  // namespace engine
