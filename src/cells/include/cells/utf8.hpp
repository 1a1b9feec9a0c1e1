// UTF-8 decoding and the few Unicode classes that cell normalisation and sheet titles need.
// No locale is consulted, so results never depend on the process.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cells::utf8 {

// Marks a byte that does not start a well-formed UTF-8 sequence.
inline constexpr char32_t INVALID = 0xFFFFFFFF;

struct decoded {
    char32_t cp = INVALID;  // INVALID for an ill-formed sequence
    std::size_t len = 1;    // bytes consumed, at least 1
};

// Decodes the code point that starts at byte i (< s.size()). Overlong forms, surrogates and
// values above U+10FFFF are ill-formed and consume one byte.
decoded decode(std::string_view s, std::size_t i);

// Appends the UTF-8 encoding of cp.
void append(std::string& out, char32_t cp);

// The Unicode White_Space property (tab to carriage return, space, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool is_white_space(char32_t cp);

// The value 0-9 of a character of category Nd (decimal digit), or -1.
int decimal_digit(char32_t cp);

// Number of code points in well-formed UTF-8 (every byte that is not a continuation byte).
std::size_t length(std::string_view s);

// True when the whole text is well-formed UTF-8.
bool valid(std::string_view s);

// The first n code points of s (all of s when shorter).
std::string_view prefix(std::string_view s, std::size_t n);

// A key under which texts that differ only in letter case are equal: ASCII, Latin-1, Latin
// Extended-A (with the Turkish I, ı, İ and i all alike), Greek and Cyrillic fold together.
std::string fold_case(std::string_view s);

}  // namespace cells::utf8
