// What both families of drawn documents are made of: seeded choices, amounts and dates written
// the Turkish way, the bold face of a font.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace fixture {

using rng = std::mt19937;

// A whole number from lo to hi, both included.
int pick(rng& r, int lo, int hi);
// True with probability p.
bool chance(rng& r, double p);
template <class T>
const T& one_of(rng& r, const std::vector<T>& v) {
    return v[static_cast<size_t>(pick(r, 0, static_cast<int>(v.size()) - 1))];
}

// How a document writes an amount: a negative one "-1.234,56" or "(1.234,56)", and a suffix.
struct money_style {
    bool parens = false;
    std::string suffix;  // "", " TL" or " ₺"
};
// "1.234.567,89" from kuruş.
std::string money(long long kurus, const money_style& m = {});
// "03.12.2026".
std::string date(int day, int month, int year = 2026);
// The bold face that goes with `font` ("" the default sans): the monospaced and serif faces
// have none of their own.
std::string bold_of(const std::string& font);

}  // namespace fixture
