// Relations inside one row: a product of two columns (quantity x price = amount), a rate
// applied to a base (VAT = base x rate, net = list x (1 - discount), gross = net x (1 + VAT)),
// and a sum of two columns (net + VAT = total).
#include <cmath>
#include <functional>

#include "checks_stages.hpp"

namespace checks {

namespace {

// A rate column holds percentages: marked with "%", or every value between 0 and 100.
constexpr double MAX_RATE = 100;

const number* at(const number_grid& g, std::size_t r, std::size_t c) {
    return c < g[r].size() && g[r][c] ? &*g[r][c] : nullptr;
}

// What one relation computes from a row: the result expected, its tolerance, and whether a
// match on this row says anything (a zero or unit operand makes it trivial).
struct computed {
    double value = 0, tol = 0;
    bool informative = false;
};
using formula = std::function<computed(const number& a, const number& b)>;

std::vector<row_test> test_rows(const number_grid& g, const std::vector<bool>& skip, std::size_t a,
                                std::size_t b, std::size_t c, const formula& f, double range) {
    std::vector<row_test> tests;
    for (std::size_t r = 0; r < g.size(); ++r) {
        const number *x = at(g, r, a), *y = at(g, r, b), *z = at(g, r, c);
        if (!x || !y || !z || skip[r]) continue;
        const computed e = f(*x, *y);
        const double tol = e.tol + half_unit(*z) + 1e-9 * std::abs(z->value);
        const double delta = z->value - e.value;
        tests.push_back({r, std::abs(delta) <= tol, e.informative && z->value != 0,
                         row_evidence(tol, range), delta});
        if (hopeless(tests)) return {};
    }
    return tests;
}

computed product(const number& a, const number& b) {
    const double ta = operand_half(a), tb = operand_half(b);
    return {a.value * b.value, std::abs(b.value) * ta + std::abs(a.value) * tb + ta * tb,
            a.value != 0 && b.value != 0 && std::abs(a.value) != 1 && std::abs(b.value) != 1};
}

computed sum(const number& a, const number& b) {
    return {a.value + b.value, operand_half(a) + operand_half(b), a.value != 0 && b.value != 0};
}

// factor(r) turns the rate (a fraction) into what multiplies the base.
formula applied_rate(double (*factor)(double)) {
    return [factor](const number& base, const number& rate) {
        const double r = rate.value / 100, f = factor(r);
        return computed{
            base.value * f,
            std::abs(f) * operand_half(base) + std::abs(base.value) * operand_half(rate) / 100,
            base.value != 0 && rate.value != 0};
    };
}

bool rate_column(const number_grid& g, std::size_t c) {
    bool marked = false, within = true;
    for (const auto& row : g) {
        if (c >= row.size() || !row[c]) continue;
        marked = marked || row[c]->percent;
        within = within && row[c]->value >= 0 && row[c]->value <= MAX_RATE;
    }
    return marked || within;
}

}  // namespace

std::vector<trial> row_relations(const number_grid& g, const std::vector<bool>& skip,
                                 const std::vector<std::size_t>& cols) {
    std::vector<trial> found;
    auto keep = [&](const char* kind, std::vector<std::size_t> columns,
                    std::vector<row_test> tests) {
        if (established(tests))
            found.push_back({as_check(kind, std::move(columns), tests), std::move(tests)});
    };
    static const std::array<double (*)(double), 3> rate_forms = {
        [](double r) { return r; }, [](double r) { return 1 - r; }, [](double r) { return 1 + r; }};
    for (std::size_t c : cols) {
        const double range = spread(g, c);
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const std::size_t a = cols[i];
            if (a == c) continue;
            for (std::size_t j = i + 1; j < cols.size(); ++j) {
                const std::size_t b = cols[j];
                if (b == c) continue;
                keep("product", {a, b, c}, test_rows(g, skip, a, b, c, product, range));
                keep("sum", {a, b, c}, test_rows(g, skip, a, b, c, sum, range));
            }
            for (std::size_t r : cols) {
                if (r == c || r == a || !rate_column(g, r)) continue;
                std::optional<trial> best;
                for (auto form : rate_forms) {
                    auto tests = test_rows(g, skip, a, r, c, applied_rate(form), range);
                    if (established(tests) && (!best || held_count(tests) > best->found.held))
                        best = trial{as_check("rate", {a, r, c}, tests), tests};
                }
                if (best) found.push_back(std::move(*best));
            }
        }
    }
    return found;
}

}  // namespace checks
