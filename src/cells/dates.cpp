/*
 * Turns one date text into a checked calendar date in a single pass from left to right. After
 * trimming, one index moves through day, separator, month, separator and year, and each number's
 * digit count is capped as it is read. The calendar checks come last and in order, because the
 * month length is looked up in a table that needs a month from 1 to 12.
 */
#include "cells/dates.hpp"

#include <cctype>

namespace cells {

namespace {

// Excel reads a two-digit year below this as 20xx, from it on as 19xx.
constexpr int TWO_DIGIT_PIVOT = 30;
constexpr int FIRST_YEAR = 1900;  // Excel's dates begin here
constexpr int LAST_YEAR = 9999;

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads 1..max digits at `i`; -1 when there are none or more than `max`.
int digits(std::string_view s, std::size_t& i, std::size_t max, std::size_t& count) {
    int v = 0;
    count = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        // The cap is tested before the digit is added, so v stays within 9999 for the caps of 2
        // and 4 used here.
        if (++count > max) return -1;
        v = v * 10 + (s[i++] - '0');
    }
    return count ? v : -1;
}

int days_in(int year, int month) {
    static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : DAYS[month - 1];
}

}  // namespace

std::optional<calendar_date> parse_date(std::string_view s) {
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    std::size_t i = 0, n = 0;
    const int day = digits(s, i, 2, n);
    if (day < 0 || i >= s.size() || (s[i] != '.' && s[i] != '/')) return std::nullopt;
    const char sep = s[i++];
    const int month = digits(s, i, 2, n);
    if (month < 0 || i >= s.size() || s[i] != sep) return std::nullopt;
    ++i;
    int year = digits(s, i, 4, n);
    if (year < 0 || i != s.size() || (n != 2 && n != 4)) return std::nullopt;
    // The digit count decides, not the value: "29" becomes 2029 and "30" becomes 1930, while
    // "0029" stays 29 and fails the next check.
    if (n == 2) year += year < TWO_DIGIT_PIVOT ? 2000 : 1900;
    if (year < FIRST_YEAR || year > LAST_YEAR || month < 1 || month > 12 || day < 1)
        return std::nullopt;
    if (day > days_in(year, month)) return std::nullopt;
    return calendar_date{year, month, day};
}

}  // namespace cells
