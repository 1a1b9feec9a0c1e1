// A running balance: each balance is the one before it plus the row's credit and minus its
// debit (or the other way round: a card's balance of debt), or plus a signed amount.
#include <algorithm>
#include <cmath>

#include "checks_stages.hpp"

namespace checks {

namespace {

// Which columns move the balance: one signed amount (`debit` unused), or a debit and a credit.
struct layout {
    std::size_t debit = 0, credit = 0, balance = 0;
    bool pair = false;
    double sign = 1;  // single column: +1 adds it, -1 takes it off
};

struct movement {
    bool any = false;
    double amount = 0, tol = 0;
};

const std::optional<number>& cell(const number_grid& g, std::size_t r, std::size_t c) {
    static const std::optional<number> none;
    return c < g[r].size() ? g[r][c] : none;
}

movement row_movement(const number_grid& g, std::size_t r, const layout& l) {
    movement m;
    const auto& in = cell(g, r, l.credit);
    if (in) m = {true, l.sign * in->value, operand_half(*in)};
    if (!l.pair) return m;
    if (const auto& out = cell(g, r, l.debit)) {
        m.any = true;
        m.amount -= out->value;
        m.tol += operand_half(*out);
    }
    return m;
}

// A balance written twice in a row (a closing line with the column totals repeats the last
// balance) or a row whose only number is the balance (a "Devir" carried in, a page's carried
// balance) restarts the chain rather than testing it.
std::vector<row_test> test_layout(const number_grid& g, const layout& l, double range) {
    std::vector<row_test> tests;
    std::optional<number> prev;
    movement pending;  // rows with amounts but no balance since the last balance
    for (std::size_t r = 0; r < g.size(); ++r) {
        const movement own = row_movement(g, r, l);
        const auto& bal = cell(g, r, l.balance);
        if (!bal) {
            if (own.any && prev)
                pending = {true, pending.amount + own.amount, pending.tol + own.tol};
            continue;
        }
        if (!own.any || !prev) {
            prev = bal;
            pending = {};
            continue;
        }
        const double tol = own.tol + pending.tol + half_unit(*bal) + operand_half(*prev) +
                           1e-9 * std::abs(bal->value);
        double delta = bal->value - (prev->value + pending.amount + own.amount);
        // Amounts without a balance just above may be a subtotal line rather than movements.
        if (std::abs(delta) > tol && pending.any &&
            std::abs(bal->value - prev->value - own.amount) <= tol)
            delta = 0;
        const bool repeated = std::abs(bal->value - prev->value) <= tol;
        if (std::abs(delta) > tol && repeated) {
            pending = {};
            continue;
        }
        tests.push_back(
            {r, std::abs(delta) <= tol, own.amount != 0, row_evidence(tol, range), delta});
        if (hopeless(tests)) return {};
        prev = bal;
        pending = {};
    }
    // One wrong balance fails its row and the next by the same amount, once each way: the
    // fault is that one cell, and the next row is right.
    for (std::size_t i = 0; i + 1 < tests.size(); ++i) {
        auto& a = tests[i];
        auto& b = tests[i + 1];
        if (!a.holds && !b.holds &&
            std::abs(a.delta + b.delta) <= 1e-6 * std::max(1.0, std::abs(a.delta))) {
            b.holds = true;
        }
    }
    return tests;
}

bool better(const std::vector<row_test>& a, const std::vector<row_test>& b) {
    const int ha = held_count(a), hb = held_count(b);
    if (ha != hb) return ha > hb;
    return a.size() - ha < b.size() - hb;
}

}  // namespace

std::optional<trial> best_balance(const number_grid& numbers,
                                  const std::vector<std::size_t>& cols) {
    std::optional<trial> best;
    auto consider = [&](const layout& l, std::vector<std::size_t> columns) {
        auto tests = test_layout(numbers, l, spread(numbers, l.balance));
        if (!established(tests) || (best && !better(tests, best->tests))) return;
        best = trial{as_check("balance", std::move(columns), tests), std::move(tests)};
    };
    for (std::size_t b : cols) {
        for (std::size_t a : cols) {
            if (a == b) continue;
            for (double sign : {1.0, -1.0}) consider({0, a, b, false, sign}, {a, b});
        }
        for (std::size_t d : cols)
            for (std::size_t c : cols) {
                if (d == b || c == b || d == c) continue;
                consider({d, c, b, true, 1}, {std::min(c, d), std::max(c, d), b});
            }
    }
    return best;
}

}  // namespace checks
