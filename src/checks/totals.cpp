// Totals rows: a row that adds up the rows above it (since the last total, or all of them, or
// the last total plus what came after it: "Genel toplam" = "Ara toplam" + "KDV"), a VAT line
// that is the last total times the rate its label names, and a column of shares summing to 100.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cells/cells.hpp"
#include "checks_stages.hpp"

namespace checks {

namespace {

// Words that name a row summing up others; only the first group may fail as a total.
constexpr const char* TOTAL_WORDS[] = {"toplam", "total", "yekün", "yekun"};
constexpr const char* SUMMARY_WORDS[] = {"kdv",   "matrah", "devir",  "devreden",
                                         "nakli", "vat",    "iskonto"};
// Shares sum to 100 within the rounding of each.
constexpr double WHOLE = 100;

// ASCII letters lowered, and the few Turkish capitals of these words.
std::string lowered(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t at; (at = s.find("Ü")) != std::string::npos;) s.replace(at, 2, "ü");
    return s;
}

bool has_word(const std::vector<std::string>& row, const char* const* words, std::size_t n) {
    for (const auto& cell : row) {
        if (read_number(cell)) continue;
        const std::string low = lowered(cell);
        for (std::size_t i = 0; i < n; ++i)
            if (low.find(words[i]) != std::string::npos) return true;
    }
    return false;
}

bool total_label(const std::vector<std::string>& row) {
    return has_word(row, TOTAL_WORDS, std::size(TOTAL_WORDS));
}

// The rate a label names ("KDV %20", "KDV (%18)"), as a number; nullopt when none.
std::optional<number> label_rate(const std::vector<std::string>& row) {
    for (const auto& cell : row) {
        const auto at = cell.find('%');
        if (at == std::string::npos || read_number(cell)) continue;
        std::size_t end = at + 1;
        while (end < cell.size() && (std::isdigit(static_cast<unsigned char>(cell[end])) ||
                                     cell[end] == ',' || cell[end] == '.'))
            ++end;
        if (auto n = read_number(cell.substr(at + 1, end - at - 1))) return n;
    }
    return std::nullopt;
}

std::size_t filled(const std::vector<std::string>& row) {
    return static_cast<std::size_t>(std::count_if(
        row.begin(), row.end(), [](const std::string& s) { return !cells::trim(s).empty(); }));
}

struct term {
    double value = 0, tol = 0;
    std::size_t row = 0;
};

// How a value stands against the sums of the last rows of a run (the rows a total may add up:
// numbers in a header or a title above them are not among them).
struct against {
    bool held = false;
    double delta = 0;      // value minus the nearest such sum
    std::size_t from = 0;  // the first row of that sum
};

bool near(const number& v, double want, double tol) {
    return std::abs(v.value - want) <= tol + half_unit(v) + 1e-9 * std::abs(v.value);
}

against sum_of_last(const std::vector<term>& terms, const number& v, std::size_t min_terms,
                    double extra = 0, double base_tol = 0) {
    against best{false, 0, 0};
    double sum = extra, tol = base_tol;
    bool any = false;
    for (std::size_t n = 1; n <= terms.size(); ++n) {
        const term& t = terms[terms.size() - n];
        sum += t.value;
        tol += t.tol;
        if (n < min_terms) continue;
        const double delta = v.value - sum;
        if (near(v, sum, tol)) return {true, delta, t.row};
        if (!any || std::abs(delta) < std::abs(best.delta)) best = {false, delta, t.row};
        any = true;
    }
    return best;
}

struct column_totals {
    std::vector<row_test> tests;
    std::vector<bool> labelled;  // per test: the row was labelled as a total
};

// One column from the top: a labelled or sparse row that adds up the run above it is a total
// (and ends the run); a labelled one that does not fails; a VAT line is the last total times
// its rate.
column_totals walk_column(const cells::grid& rows, const number_grid& g, std::size_t j) {
    column_totals out;
    std::vector<term> block, all;
    std::optional<number> last_total;
    const std::size_t width = rows.empty() ? 0 : rows.front().size();
    for (std::size_t r = 0; r < g.size(); ++r) {
        if (j >= g[r].size() || !g[r][j]) continue;
        const number& v = *g[r][j];
        const bool labelled = total_label(rows[r]);
        if (labelled || 2 * filled(rows[r]) <= width) {
            // A labelled total may add up a single row; an unlabelled one needs two.
            against by = sum_of_last(block, v, labelled ? 1 : 2);
            if (!by.held && all.size() > block.size()) {
                const against whole = sum_of_last(all, v, 2);
                if (whole.held) by = whole;
            }
            if (!by.held && last_total && !block.empty()) {
                const against after = sum_of_last(block, v, block.size(), last_total->value,
                                                  operand_half(*last_total));
                if (after.held) by = after;
            }
            if (by.held || (labelled && !block.empty())) {
                if (by.held || block.size() >= 2) {
                    out.tests.push_back({r, by.held, true,
                                         row_evidence(half_unit(v), std::abs(v.value)), by.delta,
                                         by.from});
                    out.labelled.push_back(labelled);
                }
                last_total = v;
                block.clear();
                continue;
            }
            const auto rate = last_total ? label_rate(rows[r]) : std::nullopt;
            if (rate && near(v, last_total->value * rate->value / 100,
                             std::abs(last_total->value) * operand_half(*rate) / 100 +
                                 operand_half(*last_total))) {
                out.tests.push_back(
                    {r, true, true, row_evidence(half_unit(v), std::abs(v.value)), 0, r});
                out.labelled.push_back(true);
            }
        }
        block.push_back({v.value, operand_half(v), r});
        all.push_back(block.back());
    }
    return out;
}

}  // namespace

std::vector<bool> summary_rows(const cells::grid& rows) {
    std::vector<bool> out;
    out.reserve(rows.size());
    for (const auto& r : rows)
        out.push_back(total_label(r) || has_word(r, SUMMARY_WORDS, std::size(SUMMARY_WORDS)));
    return out;
}

// A total counts when a labelled row adds up somewhere on the sheet, or unlabelled ones do
// beyond chance; a labelled row that fails is reported only where the sums are known to be
// kept: its column holds a total elsewhere, or its row holds one in another column.
std::vector<trial> totals(const cells::grid& rows, const number_grid& g,
                          const std::vector<std::size_t>& cols) {
    std::vector<column_totals> per;
    bool labelled_held = false;
    double unlabelled = 0;
    std::vector<bool> row_held(rows.size(), false);
    for (std::size_t j : cols) {
        per.push_back(walk_column(rows, g, j));
        const auto& t = per.back();
        for (std::size_t i = 0; i < t.tests.size(); ++i) {
            if (!t.tests[i].holds) continue;
            row_held[t.tests[i].row] = true;
            if (t.labelled[i])
                labelled_held = true;
            else
                unlabelled += t.tests[i].evidence;
        }
    }
    std::vector<trial> out;
    if (!labelled_held && unlabelled < 8) return out;
    for (std::size_t k = 0; k < cols.size(); ++k) {
        std::vector<row_test> kept;
        const bool column_held = held_count(per[k].tests) > 0;
        for (const auto& t : per[k].tests)
            if (t.holds || column_held || row_held[t.row]) kept.push_back(t);
        if (kept.empty()) continue;
        out.push_back({as_check("total", {cols[k]}, kept), std::move(kept)});
    }
    return out;
}

std::optional<trial> percent_shares(const cells::grid& rows, const number_grid& g,
                                    std::size_t column, const std::vector<bool>& total_rows) {
    double sum = 0, tol = 0;
    int n = 0;
    bool marked = false;
    for (const auto& row : rows)
        if (column < row.size() && !read_number(row[column]) &&
            row[column].find('%') != std::string::npos)
            marked = true;
    std::vector<row_test> tests;
    for (std::size_t r = 0; r < g.size(); ++r) {
        if (column >= g[r].size() || !g[r][column] || total_rows[r]) continue;
        const number& v = *g[r][column];
        if (v.value < 0 || v.value > WHOLE) return std::nullopt;
        marked = marked || v.percent;
        sum += v.value;
        tol += half_unit(v);
        ++n;
        tests.push_back({r, true, true, 0, 0, r});
    }
    if (!marked || n < 3 || std::abs(sum - WHOLE) > tol) return std::nullopt;
    return trial{as_check("percent", {column}, tests), std::move(tests)};
}

}  // namespace checks
