// What the drawn documents are made of; see fixture_content.hpp.
#include "fixture_content.hpp"

namespace fixture {

int pick(rng& r, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(r); }

bool chance(rng& r, double p) { return std::uniform_real_distribution<double>(0, 1)(r) < p; }

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on inserting at the front.
std::string money(long long kurus, const money_style& m) {
    const bool negative = kurus < 0;
    const long long v = negative ? -kurus : kurus;
    const std::string whole = std::to_string(v / 100);
    std::string s = negative ? (m.parens ? "(" : "-") : "";
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) s += '.';
        s += whole[i];
    }
    const long long k = v % 100;
    s += k < 10 ? ",0" : ",";
    s += std::to_string(k);
    if (negative && m.parens) s += ')';
    return s + m.suffix;
}

std::string date(int day, int month, int year) {
    auto two = [](int v) {
        std::string s = v < 10 ? "0" : "";
        return s += std::to_string(v);
    };
    return two(day) + "." + two(month) + "." + std::to_string(year);
}

std::string bold_of(const std::string& font) {
    return font == "mono" ? "mono" : font == "serif" ? "serif" : "bold";
}

}  // namespace fixture
