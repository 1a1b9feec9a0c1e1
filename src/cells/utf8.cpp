/*
 * Decodes, encodes, classifies and case-folds UTF-8 with fixed ranges and tables, holding no state
 * between calls. The decoder is the base: validation, prefixes and folding step through a text by
 * the length it returns, which is at least 1 even for an ill-formed byte, so their loops always
 * advance. Folding sends each decoded character through a case mapping and encodes the result
 * again.
 */
#include "cells/utf8.hpp"

#include <algorithm>
#include <array>

namespace cells::utf8 {

namespace {

// The zero of every run of ten decimal digits (category Nd) up to Unicode 15; each run holds
// the digits 0-9 in order.
constexpr std::array<char32_t, 68> DIGIT_ZEROS = {
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,
    0xC66,   0xCE6,   0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,
    0x1810,  0x1946,  0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,
    0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066,
    0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0,
    0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x11F50, 0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8,
    0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E4F0, 0x1E950, 0x1FBF0,
};

char32_t fold(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    // Dotted and dotless i in both cases: Excel's own comparison may pair them either way.
    if (c == 0x130 || c == 0x131) return 'i';
    // 0xD7 is the multiplication sign, which lies among the capitals but has no lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x178) return 0xFF;
        if (c == 0x17F) return 's';
        // Capitals and small letters alternate in this block, but which parity is the capital
        // changes: 0x15E folds to 0x15F, and 0x141 to 0x142. 0x138 and 0x149 lie outside both
        // ranges and stay unchanged.
        const bool upper_even = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        const bool upper_odd = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (upper_even && c % 2 == 0) return c + 1;
        if (upper_odd && c % 2 == 1) return c + 1;
        return c;
    }
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c >= 0x391 && c <= 0x3AB) return c + 0x20;
    // The final sigma folds to the ordinary one, so both small forms match the capital.
    if (c == 0x3C2) return 0x3C3;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    // Even code points are the capitals here, except in two stretches: 0x482-0x489 holds a sign
    // and combining marks, and in 0x4C1-0x4CE the capitals are odd.
    if (c >= 0x460 && c <= 0x4FF && c != 0x4C0 && c % 2 == 0 && !(c >= 0x482 && c <= 0x489) &&
        !(c >= 0x4C1 && c <= 0x4CE)) {
        return c + 1;
    }
    if (c >= 0x4C1 && c <= 0x4CE && c % 2 == 1) return c + 1;
    if (c == 0x4C0) return 0x4CF;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
    return c;
}

}  // namespace

decoded decode(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1};
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms; lead bytes above
    // 0xF4 would pass U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return {};
    }
    // Must come before the loop, which would otherwise read past the end of a sequence cut short.
    if (i + len > s.size()) return {};
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return {};
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // The minimum for the length rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
    return {cp, len};
}

// The value is not checked, so callers must pass a real code point; fold_case keeps INVALID away
// from here.
void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool is_white_space(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

int decimal_digit(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    // From 0x660 on, the search below has an entry at or before c, so stepping back one is valid.
    if (c < 0x660 || c == INVALID) return -1;
    // Needs the table in ascending order. For 0x665 it finds 0x6F0, the entry before is 0x660, and
    // the digit is 5; 0x66A is 10 away and gives -1.
    auto it = std::upper_bound(DIGIT_ZEROS.begin(), DIGIT_ZEROS.end(), c);
    const char32_t zero = *(it - 1);
    return c - zero < 10 ? static_cast<int>(c - zero) : -1;
}

std::size_t length(std::string_view s) {
    // Every byte but a continuation byte starts a code point (or is an ill-formed one).
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

bool valid(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const decoded d = decode(s, i);
        if (d.cp == INVALID) return false;
        i += d.len;
    }
    return true;
}

std::string_view prefix(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    // An ill-formed byte uses up one of the n, even a stray continuation byte, which length does
    // not count.
    for (; i < s.size() && n > 0; --n) i += decode(s, i).len;
    return s.substr(0, i);
}

std::string fold_case(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const decoded d = decode(s, i);
        if (d.cp == INVALID) {
            // Ill-formed bytes are copied unchanged, so texts that differ in them keep different
            // keys.
            out += s[i];
        } else {
            append(out, fold(d.cp));
        }
        i += d.len;
    }
    return out;
}

}  // namespace cells::utf8
