// Rebuilding rows and columns from recognised words and their boxes alone.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "cells/cells.hpp"
#include "cells/utf8.hpp"
#include "ocr_stages.hpp"

namespace ocr {

using cells::grid;
using cells::sheet;
using cells::trim;
namespace utf8 = cells::utf8;

namespace {

constexpr double DEFAULT_MEDIAN_HEIGHT = 20;
constexpr double COLUMN_GAP_FACTOR = 1.4;

struct ocr_line {
    std::vector<ocr_word> words;
    int top = 0;
    double centre = 0;
    std::vector<ocr_cell> cells;  // start x only; the words are in cell_words
    std::vector<std::vector<ocr_word>> cell_words;
};

// A lone piece of a ruling line that survived erasing: a bar taller than the text around it,
// or a bare "|". It is no word, and its height would pull its line out of place.
bool rule_fragment(const ocr_word& w, double median_height) {
    const std::string t = trim(w.text);
    if (t.empty()) return false;
    if (t.find_first_not_of("|") == std::string::npos) return true;
    return t.find_first_not_of("|Il![]") == std::string::npos && w.height > 1.5 * median_height &&
           w.width * 3 < w.height;
}

// The line's vertical centre: the median of its words' centres, so one tall box (a bar, a
// bracket) does not move the line.
double line_centre(const std::vector<ocr_word>& words) {
    std::vector<double> c;
    for (const auto& w : words) c.push_back(w.top + w.height / 2.0);
    std::sort(c.begin(), c.end());
    return c[c.size() / 2];
}

void split_cells(ocr_line& line, double col_gap) {
    std::stable_sort(line.words.begin(), line.words.end(),
                     [](const ocr_word& a, const ocr_word& b) { return a.left < b.left; });
    line.top = line.words.front().top;
    const ocr_word* prev = nullptr;
    for (const auto& w : line.words) {
        line.top = std::min(line.top, w.top);
        // Compared with the word just before, not the furthest edge: overlaps always join.
        if (!prev || static_cast<double>(w.left - (prev->left + prev->width)) > col_gap) {
            line.cells.push_back({w.left, {}});
            line.cell_words.emplace_back();
        }
        line.cell_words.back().push_back(w);
        prev = &w;
    }
}

size_t nearest_column(const std::vector<double>& centres, int x) {
    size_t best = 0;
    for (size_t i = 1; i < centres.size(); ++i) {
        // Strictly nearer only: a tie stays with the left column.
        if (std::abs(x - centres[i]) < std::abs(x - centres[best])) best = i;
    }
    return best;
}

// The white channels that run down a borderless table, as [from, to) in x: positions that
// words of at most one line in ten cover, with words on both sides in at least three lines, as
// wide as half a word's height. A page of a few lines or without such channels gives none.
std::vector<std::pair<int, int>> gutters(const std::vector<ocr_line>& lines, double median) {
    size_t multi = 0;
    int right = 0;
    for (const auto& l : lines) {
        multi += l.words.size() >= 2;
        for (const auto& w : l.words) right = std::max(right, w.left + w.width);
    }
    if (multi < 3 || right <= 0) return {};
    const size_t n = static_cast<size_t>(right) + 1;
    std::vector<int> covered(n, 0), between(n + 1, 0);
    for (const auto& l : lines) {
        std::vector<char> mark(n, 0);
        for (const auto& w : l.words)
            for (int x = std::max(0, w.left); x < w.left + w.width && x < right; ++x)
                mark[static_cast<size_t>(x)] = 1;
        for (size_t x = 0; x < n; ++x) covered[x] += mark[x];
        // Lines with a word wholly left of x and one wholly right of it.
        const int first_right = l.words.front().left + l.words.front().width;
        const int last_left = l.words.back().left;
        if (l.words.size() >= 2 && first_right < last_left)
            for (int x = first_right; x <= last_left; ++x) ++between[static_cast<size_t>(x)];
    }
    const int allowed = static_cast<int>(lines.size() / 10);
    // A few lines may cross a channel (a speck read as a word, a title over the columns), but a
    // real word that stands wholly in what would be a channel without it is a column of its
    // own: a sparse one, such as the one debit among credits.
    std::vector<char> closed(n, 0);
    for (const auto& l : lines)
        for (const auto& w : l.words) {
            const int from = std::max(0, w.left), to = std::min(right, w.left + w.width);
            if (utf8::length(w.text) < 3 || w.width < median || from >= to) continue;
            bool inside = true;
            for (int x = from; x < to && inside; ++x)
                inside = covered[static_cast<size_t>(x)] - 1 <= allowed &&
                         between[static_cast<size_t>(x)] >= 3;
            if (inside) std::fill(closed.begin() + from, closed.begin() + to, 1);
        }
    std::vector<std::pair<int, int>> out;
    int run = -1;
    for (size_t x = 0; x <= n; ++x) {
        const bool open = x < n && covered[x] <= allowed && !closed[x] && between[x] >= 3;
        if (open && run < 0) run = static_cast<int>(x);
        if (!open && run >= 0) {
            if (static_cast<double>(static_cast<int>(x) - run) >= 0.5 * median) {
                // A speck read as a word can split one channel in two: runs a little apart with
                // next to nothing between them are one. A narrow column between is full.
                int between_most = 0;
                if (!out.empty())
                    for (int k = out.back().second; k < run; ++k)
                        between_most = std::max(between_most, covered[static_cast<size_t>(k)]);
                if (!out.empty() && run - out.back().second < 3 * median &&
                    between_most <= std::max(2, static_cast<int>(lines.size() / 5)))
                    out.back().second = static_cast<int>(x);
                else
                    out.push_back({run, static_cast<int>(x)});
            }
            run = -1;
        }
    }
    return out;
}

// Rows cut at the gutters: a word opens a new cell when the gap before it is wider than a space
// between words and reaches into a gutter (a title across the columns stays whole), and a cell
// goes to the column whose gutter it starts after.
word_grid cells_by_gutters(const std::vector<ocr_line>& lines,
                           const std::vector<std::pair<int, int>>& runs, double median) {
    word_grid rows;
    for (const auto& l : lines) {
        std::vector<std::vector<ocr_word>> row(runs.size() + 1);
        const ocr_word* prev = nullptr;
        size_t col = 0;
        for (const auto& w : l.words) {
            bool cut = !prev;
            if (prev) {
                const int from = prev->left + prev->width, to = w.left;
                for (const auto& [a, b] : runs)
                    cut = cut || (to - from >= 0.6 * median && std::min(to, b) > std::max(from, a));
            }
            if (cut)
                col =
                    static_cast<size_t>(std::count_if(runs.begin(), runs.end(), [&](const auto& r) {
                        return (r.first + r.second) / 2 < w.left;
                    }));
            row[col].push_back(w);
            prev = &w;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

std::vector<double> cluster_columns(const std::vector<std::vector<ocr_cell>>& cells, double tol) {
    std::vector<int> xs;
    for (const auto& line : cells) {
        for (const auto& c : line) xs.push_back(c.x);
    }
    std::sort(xs.begin(), xs.end());
    std::vector<double> centres;
    size_t start = 0;
    for (size_t i = 1; i <= xs.size(); ++i) {
        if (i == xs.size() || static_cast<double>(xs[i] - xs[i - 1]) > tol) {
            if (i > start) {
                double sum = 0;
                for (size_t k = start; k < i; ++k) sum += xs[k];
                centres.push_back(sum / static_cast<double>(i - start));
            }
            start = i;
        }
    }
    return centres;
}

grid merge_exclusive_cols(const grid& rows) {
    if (rows.empty()) return rows;
    grid g = rows;
    size_t width = 0;
    for (const auto& r : g) width = std::max(width, r.size());
    for (auto& r : g) r.resize(width);
    auto filled = [](const std::string& s) { return !trim(s).empty(); };
    size_t i = 0;
    while (width > 0 && i < width - 1) {
        bool side_by_side = false;
        for (const auto& r : g) side_by_side = side_by_side || (filled(r[i]) && filled(r[i + 1]));
        if (side_by_side) {
            ++i;
            continue;
        }
        for (auto& r : g) {
            r[i] = trim(r[i] + " " + r[i + 1]);
            r.erase(r.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
        --width;
    }
    return g;
}

word_grid word_cells(const std::vector<ocr_word>& words) {
    std::vector<ocr_line> lines;
    std::map<std::tuple<int, int, int>, size_t> line_of_key;
    std::vector<int> heights;
    for (const auto& w : words) {
        std::string text = trim(w.text);
        if (text.empty()) continue;
        const auto key = std::make_tuple(w.block_num, w.par_num, w.line_num);
        auto [it, fresh] = line_of_key.try_emplace(key, lines.size());
        if (fresh) lines.emplace_back();
        ocr_word kept = w;
        kept.text = std::move(text);
        lines[it->second].words.push_back(std::move(kept));
        if (w.height > 0) heights.push_back(w.height);
    }
    if (lines.empty()) return {};

    std::sort(heights.begin(), heights.end());
    const double median = heights.empty() ? DEFAULT_MEDIAN_HEIGHT : heights[heights.size() / 2];
    const double col_gap = median * COLUMN_GAP_FACTOR;

    for (auto& line : lines) {
        std::erase_if(line.words, [&](const ocr_word& w) { return rule_fragment(w, median); });
        if (!line.words.empty()) line.centre = line_centre(line.words);
    }
    std::erase_if(lines, [](const ocr_line& l) { return l.words.empty(); });
    if (lines.empty()) return {};
    // Ordered by centre, not by top: a skewed line's tallest box can reach above the line before.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const ocr_line& a, const ocr_line& b) { return a.centre < b.centre; });
    for (auto& line : lines)
        std::stable_sort(line.words.begin(), line.words.end(),
                         [](const ocr_word& a, const ocr_word& b) { return a.left < b.left; });
    const auto runs = gutters(lines, median);
    if (!runs.empty()) return cells_by_gutters(lines, runs, median);
    for (auto& line : lines) split_cells(line, col_gap);

    std::vector<std::vector<ocr_cell>> cells;
    cells.reserve(lines.size());
    for (const auto& line : lines) cells.push_back(line.cells);
    const std::vector<double> centres = cluster_columns(cells, col_gap);

    word_grid rows;
    rows.reserve(lines.size());
    for (const auto& line : lines) {
        std::vector<std::vector<ocr_word>> row(centres.size());
        for (size_t i = 0; i < line.cells.size(); ++i) {
            auto& target = row[nearest_column(centres, line.cells[i].x)];
            target.insert(target.end(), line.cell_words[i].begin(), line.cell_words[i].end());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

grid rows_from_words(const std::vector<ocr_word>& words, const ink_map* ink) {
    grid rows;
    for (const auto& cells : word_cells(words)) {
        std::vector<std::string> row;
        for (const auto& c : cells) row.push_back(fix_signs(c, ink));
        rows.push_back(std::move(row));
    }
    return merge_exclusive_cols(rows);
}

std::string cell_text(const std::vector<ocr_word>& words, const ink_map* ink) {
    std::map<std::tuple<int, int, int>, std::vector<ocr_word>> by_line;
    for (const auto& w : words) {
        if (trim(w.text).empty()) continue;
        by_line[{w.block_num, w.par_num, w.line_num}].push_back(w);
    }
    std::vector<std::pair<double, std::vector<ocr_word>>> lines;
    for (auto& [key, ws] : by_line) {
        std::stable_sort(ws.begin(), ws.end(),
                         [](const ocr_word& a, const ocr_word& b) { return a.left < b.left; });
        lines.emplace_back(line_centre(ws), std::move(ws));
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& [centre, ws] : lines) {
        const std::string t = fix_signs(ws, ink);
        if (t.empty()) continue;
        out += (out.empty() ? "" : " ") + t;
    }
    return out;
}

void sort_by_page(std::vector<sheet>& sheets) {
    // Digits compared as numbers of any length: fewer significant digits is smaller.
    auto page_key = [](const std::string& name) {
        if (name.size() < 2 || name[0] != 'S' || !std::isdigit(static_cast<unsigned char>(name[1])))
            return std::string();
        size_t end = 1;
        while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
        std::string digits = name.substr(1, end - 1);
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
        return digits;
    };
    std::stable_sort(sheets.begin(), sheets.end(), [&](const sheet& a, const sheet& b) {
        const std::string ka = page_key(a.name), kb = page_key(b.name);
        if (ka.size() != kb.size()) return ka.size() < kb.size();
        return ka < kb;
    });
}

}  // namespace ocr
