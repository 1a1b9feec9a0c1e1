// Cell texts as numbers, by the cells rule, with a currency or percent sign set aside.
#include <cmath>
#include <string_view>
#include <variant>

#include "cells/cells.hpp"
#include "checks_stages.hpp"

namespace checks {

namespace {

// A column takes part in relations only with this many numbers: fewer rows could not
// establish anything by the chance rule anyway.
constexpr std::size_t MIN_NUMBERS_IN_COLUMN = 3;

// Compares bytes, so case matters. On a match `s` is cut in place and trimmed again, so "₺ 12"
// leaves "12"; otherwise it stays untouched.
bool strip_prefix(std::string& s, std::string_view p) {
    if (s.size() < p.size() || s.compare(0, p.size(), p) != 0) return false;
    s = cells::trim(s.substr(p.size()));
    return true;
}

bool strip_suffix(std::string& s, std::string_view p) {
    if (s.size() < p.size() || s.compare(s.size() - p.size(), p.size(), p) != 0) return false;
    s = cells::trim(s.substr(0, s.size() - p.size()));
    return true;
}

// Decimals shown: digits after the decimal comma, or after a point that is no thousands point.
int shown_decimals(const std::string& s) {
    // A comma wins over any point: "1.234,50" shows 2 decimals. With points alone, exactly three
    // characters after the last one make it a thousands point, so "1.234" shows 0 and "12.50"
    // shows 2.
    const auto comma = s.rfind(',');
    const auto point = s.rfind('.');
    std::size_t from = std::string::npos;
    if (comma != std::string::npos)
        from = comma;
    else if (point != std::string::npos && s.size() - point - 1 != 3)
        from = point;
    if (from == std::string::npos) return 0;
    int n = 0;
    for (std::size_t i = from + 1; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++n;
    return n;
}

}  // namespace

std::optional<number> read_number(const std::string& text) {
    std::string s = cells::trim(text);
    if (s.empty()) return std::nullopt;
    number n;
    // Marks can stand on both sides and in either order, so passes repeat until one strips
    // nothing; each strip shortens `s`, which ends the loop.
    for (bool again = true; again;) {
        again = strip_prefix(s, "₺") || strip_suffix(s, "₺") || strip_prefix(s, "TL") ||
                strip_suffix(s, "TL");
        if (strip_prefix(s, "%") || strip_suffix(s, "%")) n.percent = again = true;
    }
    const cells::cell_value v = cells::clean(s);
    if (const auto* i = std::get_if<long long>(&v))
        n.value = static_cast<double>(*i);
    else if (const auto* d = std::get_if<double>(&v))
        n.value = *d;
    else
        return std::nullopt;
    // An infinity or NaN would spoil the sums and tolerance comparisons built on this value.
    if (!std::isfinite(n.value)) return std::nullopt;
    // Counted from the stripped text, because a double cannot tell 12,5 from 12,50.
    n.decimals = std::holds_alternative<double>(v) ? shown_decimals(s) : 0;
    return n;
}

// Two decimals give 0.005, none gives 0.5.
double half_unit(const number& n) { return 0.5 * std::pow(10.0, -n.decimals); }

// In 3 x 12,50 the 3 adds no error, so the product's tolerance from its operands is 3 x 0.005 =
// 0.015.
double operand_half(const number& n) { return n.decimals == 0 ? 0 : half_unit(n); }

// Cells that are no number stay as empty entries, so row and column indices match the sheet's.
number_grid read_numbers(const cells::grid& rows) {
    number_grid out;
    out.reserve(rows.size());
    for (const auto& r : rows) {
        auto& row = out.emplace_back();
        row.reserve(r.size());
        for (const auto& c : r) row.push_back(read_number(c));
    }
    return out;
}

std::vector<std::size_t> numeric_columns(const number_grid& numbers) {
    std::vector<std::size_t> count;
    for (const auto& r : numbers) {
        // Rows may differ in length; counters added here start at zero.
        if (count.size() < r.size()) count.resize(r.size());
        for (std::size_t c = 0; c < r.size(); ++c) count[c] += r[c] ? 1 : 0;
    }
    std::vector<std::size_t> out;
    for (std::size_t c = 0; c < count.size(); ++c)
        if (count[c] >= MIN_NUMBERS_IN_COLUMN) out.push_back(c);
    return out;
}

double spread(const number_grid& numbers, std::size_t column) {
    bool any = false;
    double lo = 0, hi = 0;
    for (const auto& r : numbers) {
        if (column >= r.size() || !r[column]) continue;
        const double v = r[column]->value;
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    }
    // A column that is empty or holds one repeated value gives 0, for which row_evidence returns
    // no evidence.
    return hi - lo;
}

}  // namespace checks
