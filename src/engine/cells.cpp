#include "cells.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "utf8.hpp"

namespace engine {

namespace {

struct bounds {
    std::size_t begin = 0, end = 0;
};

// The part of s without Unicode white space at either end.
bounds trimmed(std::string_view s) {
    bounds b{0, 0};
    bool seen = false;
    for (std::size_t i = 0; i < s.size();) {
        const auto d = utf8::decode(s, i);
        if (!utf8::is_white_space(d.cp)) {
            if (!seen) b.begin = i, seen = true;
            b.end = i + d.len;
        }
        i += d.len;
    }
    return seen ? b : bounds{};
}

std::size_t digit_run(std::string_view a, std::size_t i) {
    std::size_t n = 0;
    while (i + n < a.size() && a[i + n] >= '0' && a[i + n] <= '9') ++n;
    return n;
}

// "-?\d{1,3}(\.\d{3})*(,\d+)?$" over the ASCII image; `separated` tells whether a "." or ","
// was met. A group of three digits may only be followed by ".", "," or the end, so the match
// needs no backtracking.
bool fits_turkish(std::string_view a, bool& separated) {
    std::size_t i = (!a.empty() && a[0] == '-') ? 1 : 0;
    const std::size_t lead = digit_run(a, i);
    if (lead < 1 || lead > 3) return false;
    i += lead;
    separated = false;
    while (i < a.size() && a[i] == '.') {
        if (digit_run(a, i + 1) != 3) return false;
        i += 4;
        separated = true;
    }
    if (i < a.size() && a[i] == ',') {
        const std::size_t frac = digit_run(a, i + 1);
        if (frac == 0) return false;
        i += 1 + frac;
        separated = true;
    }
    return i == a.size();
}

// "-?\d+(\.\d+)?$" over the ASCII image.
bool fits_plain(std::string_view a) {
    std::size_t i = (!a.empty() && a[0] == '-') ? 1 : 0;
    const std::size_t whole = digit_run(a, i);
    if (whole == 0) return false;
    i += whole;
    if (i == a.size()) return true;
    if (a[i] != '.') return false;
    const std::size_t frac = digit_run(a, i + 1);
    return frac > 0 && i + 1 + frac == a.size();
}

// The nearest double to a decimal text of digits, "-" and at most one ".";
// nothing when the value lies beyond the range of a double.
std::optional<double> read_double(std::string_view a) {
    double v = 0;
    const auto r = std::from_chars(a.data(), a.data() + a.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        const std::size_t start = (a[0] == '-') ? 1 : 0;
        for (std::size_t i = start; i < a.size() && a[i] != '.'; ++i) {
            if (a[i] != '0') return std::nullopt;  // too large
        }
        return a[0] == '-' ? -0.0 : 0.0;  // too small: the nearest double is zero
    }
    if (r.ec != std::errc{}) return std::nullopt;
    return v;
}

// The number that a trimmed cell text stands for, if any.
std::optional<cell_value> read_number(std::string_view text) {
    // The compact text's ASCII image: spaces (and the line feeds that became spaces) dropped,
    // every decimal digit replaced by its ASCII digit.
    std::string a;
    a.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto d = utf8::decode(text, i);
        i += d.len;
        if (d.cp == ' ' || d.cp == '\n') continue;
        if (d.cp == '-' || d.cp == '.' || d.cp == ',') {
            a += static_cast<char>(d.cp);
            continue;
        }
        const int digit = utf8::decimal_digit(d.cp);
        if (digit < 0) return std::nullopt;
        a += static_cast<char>('0' + digit);
    }
    bool separated = false;
    if (fits_turkish(a, separated) && separated) {
        std::string plain;
        plain.reserve(a.size());
        for (char c : a) {
            if (c == ',') {
                plain += '.';
            } else if (c != '.') {
                plain += c;
            }
        }
        if (auto v = read_double(plain)) return cell_value{*v};
        return std::nullopt;
    }
    if (!fits_plain(a)) return std::nullopt;
    const auto v = read_double(a);
    if (!v) return std::nullopt;
    // 2^63 is exactly representable; whole values at or beyond it stay reals.
    constexpr double LIMIT = 9223372036854775808.0;
    if (std::trunc(*v) == *v && *v >= -LIMIT && *v < LIMIT) {
        return cell_value{static_cast<long long>(*v)};
    }
    return cell_value{*v};
}

std::string real_text(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
    // sci is "[-]d[.ddd]e±xx" with the shortest digits that read back as v.
    const std::size_t epos = sci.find('e');
    const bool negative = sci[0] == '-';
    std::string digits;
    for (char c : sci.substr(negative ? 1 : 0, epos - (negative ? 1 : 0))) {
        if (c != '.') digits += c;
    }
    int exp = 0;
    std::from_chars(sci.data() + epos + (sci[epos + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                    exp);
    std::string out = negative ? "-" : "";
    if (exp < -4 || exp >= 16) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += exp < 0 ? "e-" : "e+";
        const int mag = exp < 0 ? -exp : exp;
        if (mag < 10) out += '0';
        out += std::to_string(mag);
    } else if (exp < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exp - 1), '0');
        out += digits;
    } else {
        const auto whole = static_cast<std::size_t>(exp) + 1;
        if (digits.size() <= whole) {
            out += digits;
            out.append(whole - digits.size(), '0');
            out += ".0";
        } else {
            out.append(digits, 0, whole);
            out += '.';
            out.append(digits, whole);
        }
    }
    return out;
}

}  // namespace

std::string text_form(const cell_value& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<long long>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) return real_text(*d);
    return {};
}

cell_value clean(const cell_value& v) {
    if (std::holds_alternative<std::monostate>(v)) return std::string{};
    std::string formed;
    std::string_view text;
    if (auto s = std::get_if<std::string>(&v)) {
        text = *s;
    } else {
        formed = text_form(v);
        text = formed;
    }
    // Line feeds are white space, so trimming before turning them into spaces is the same.
    const bounds b = trimmed(text);
    if (b.begin == b.end) return std::string{};
    text = text.substr(b.begin, b.end - b.begin);
    if (auto number = read_number(text)) return *number;
    std::string out(text);
    for (char& c : out) {
        if (c == '\n') c = ' ';
    }
    return out;
}

bool is_blank(const cell_value& v) {
    if (std::holds_alternative<std::monostate>(v)) return true;
    if (auto s = std::get_if<std::string>(&v)) {
        const bounds b = trimmed(*s);
        return b.begin == b.end;
    }
    return false;
}

std::string trim(const std::string& s) {
    const bounds b = trimmed(s);
    return s.substr(b.begin, b.end - b.begin);
}

std::string rtrim(const std::string& s) {
    const bounds b = trimmed(s);
    return b.begin == b.end ? std::string{} : s.substr(0, b.end);
}

}  // namespace engine
