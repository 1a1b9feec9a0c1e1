// The relations of a sheet, tried in turn, and the blame placed where several fail together.
#include "checks/checks.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "checks_stages.hpp"

namespace checks {

namespace {

// Relations are tried over every choice of two or three numeric columns; a sheet wider than
// this in numbers is a table of figures (statistics), and its first columns are tried only.
constexpr std::size_t MAX_NUMERIC_COLUMNS = 16;

// A total that fails by what the rows inside it fail by is right: the wrong cell is the one of
// those rows (the amount that was changed), and the total is not to blame too.
void explain_totals(std::vector<trial>& found) {
    for (auto& t : found) {
        if (t.found.kind != "total") continue;
        const std::size_t j = t.found.columns.front();
        std::erase_if(t.tests, [&](const row_test& total) {
            if (total.holds) return false;
            double inner = 0;
            bool any = false;
            for (const auto& r : found) {
                if (r.found.kind == "total" || r.found.kind == "balance" ||
                    r.found.columns.back() != j)
                    continue;
                for (const auto& row : r.tests)
                    if (!row.holds && row.row >= total.from && row.row < total.row) {
                        inner += row.delta;
                        any = true;
                    }
            }
            return any &&
                   std::abs(total.delta + inner) <= 1e-6 * std::max(1.0, std::abs(total.delta));
        });
        t.found = as_check(t.found.kind, t.found.columns, t.tests);
    }
    std::erase_if(found, [](const trial& t) { return t.tests.empty(); });
}

}  // namespace

std::vector<check> find_checks(const cells::grid& rows) {
    const number_grid numbers = read_numbers(rows);
    std::vector<std::size_t> cols = numeric_columns(numbers);
    if (cols.size() > MAX_NUMERIC_COLUMNS) cols.resize(MAX_NUMERIC_COLUMNS);
    const std::vector<bool> summary = summary_rows(rows);
    std::vector<trial> found;
    if (auto b = best_balance(numbers, cols)) found.push_back(std::move(*b));
    for (auto& t : row_relations(numbers, summary, cols)) found.push_back(std::move(t));
    // A balance column is no column of amounts: its closing line repeats the last balance.
    std::vector<std::size_t> additive = cols;
    if (!found.empty() && found.front().found.kind == "balance")
        std::erase(additive, found.front().found.columns.back());
    for (auto& t : totals(rows, numbers, additive)) found.push_back(std::move(t));
    for (std::size_t c : cols)
        if (auto p = percent_shares(rows, numbers, c, summary)) found.push_back(std::move(*p));
    explain_totals(found);
    std::vector<check> out;
    out.reserve(found.size());
    for (auto& t : found) out.push_back(std::move(t.found));
    return out;
}

std::vector<std::size_t> failed_rows(const std::vector<check>& found) {
    std::set<std::size_t> rows;
    for (const auto& c : found) rows.insert(c.failed_rows.begin(), c.failed_rows.end());
    return {rows.begin(), rows.end()};
}

std::string failure_summary(const std::vector<check>& found) {
    std::string kinds;
    for (const auto& c : found) {
        if (c.failed_rows.empty()) continue;
        if (!kinds.empty()) kinds += ", ";
        kinds += kind_name(c.kind) + " " + std::to_string(c.failed_rows.size()) + " satırda";
    }
    if (kinds.empty()) return {};
    std::string rows;
    for (std::size_t r : failed_rows(found))
        rows += (rows.empty() ? "" : ", ") + std::to_string(r + 1);
    return kinds + " tutmuyor (" + rows + ")";
}

std::string kind_name(const std::string& kind) {
    if (kind == "balance") return "bakiye";
    if (kind == "product") return "çarpım";
    if (kind == "rate") return "oran";
    if (kind == "sum") return "toplama";
    if (kind == "total") return "toplam";
    if (kind == "percent") return "yüzde";
    return kind;
}

}  // namespace checks
