// The chance rule: when do the rows where a relation holds prove it?
#include <algorithm>
#include <cmath>

#include "checks_stages.hpp"

namespace checks {

namespace {

// A row counts at most this much (one chance in 10^4): a round amount or a value copied from
// the row above can match by habit rather than by arithmetic.
constexpr double MAX_ROW_EVIDENCE = 4;
// A relation is tried on some thousand column combinations per sheet and over many sheets:
// the rows where it holds must together be less likely than one in 10^8 by chance.
constexpr double MIN_EVIDENCE = 8;
// And on at least three rows that chance could have matched, whatever their precision.
constexpr int MIN_INFORMATIVE_ROWS = 3;
// A relation the document carries holds on most rows: at least twice as many rows hold as fail
// (a misread or a changed number fails one row or two, not a third of them).
constexpr int HELD_PER_FAILED = 2;

}  // namespace

bool hopeless(const std::vector<row_test>& tests) {
    return tests.size() == PROBE_ROWS &&
           std::none_of(tests.begin(), tests.end(), [](const row_test& t) { return t.holds; });
}

double row_evidence(double tol, double range) {
    if (tol <= 0 || range <= 2 * tol) return 0;
    return std::min(MAX_ROW_EVIDENCE, std::log10(range / (2 * tol)));
}

int held_count(const std::vector<row_test>& tests) {
    return static_cast<int>(
        std::count_if(tests.begin(), tests.end(), [](const row_test& t) { return t.holds; }));
}

bool established(const std::vector<row_test>& tests) {
    double evidence = 0;
    int informative = 0;
    for (const auto& t : tests) {
        if (!t.holds || !t.informative) continue;
        evidence += t.evidence;
        ++informative;
    }
    const int held = held_count(tests);
    const int failed = static_cast<int>(tests.size()) - held;
    return informative >= MIN_INFORMATIVE_ROWS && evidence >= MIN_EVIDENCE &&
           held >= HELD_PER_FAILED * failed;
}

check as_check(const std::string& kind, std::vector<std::size_t> columns,
               const std::vector<row_test>& tests) {
    check c{kind, std::move(columns), held_count(tests), {}};
    for (const auto& t : tests)
        if (!t.holds) c.failed_rows.push_back(t.row);
    return c;
}

}  // namespace checks
