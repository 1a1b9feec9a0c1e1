// What a word or a cell is: a number, a date, a list's item number, a sentence, a typed rule.

#include <algorithm>

#include "aligned_stages.hpp"
#include "aligned_thresholds.hpp"

namespace reader::tables::aligned {

// Counts word starts: a character that is no space, at the start or after a space or newline. Runs
// of spaces count once and a tab does not part words, so "a  b\nc" gives 3 and an empty string 0.
size_t word_count(const std::string& s) {
    size_t n = 0;
    bool in = false;
    for (char c : s) {
        bool space = c == ' ' || c == '\n';
        n += !space && !in;
        in = !space;
    }
    return n;
}

bool opens_iban(const std::string& group) {
    return group.size() >= 2 && group[0] >= 'A' && group[0] <= 'Z' && group[1] >= 'A' &&
           group[1] <= 'Z';
}

bool grouped_number(const std::string& s) {
    size_t digits = 0, groups = 0, start = 0;
    while (start < s.size()) {
        size_t end = s.find_first_of(" \n", start);
        if (end == std::string::npos) end = s.size();
        const std::string g = s.substr(start, end - start);
        // At the last group this steps past the end of the string, which ends the loop.
        start = end + 1;
        if (g.empty()) continue;
        // An IBAN's country letters stand alone or before its check digits.
        const size_t from = groups == 0 && opens_iban(g) ? 2 : 0;
        // The subtraction cannot wrap below zero: two characters are skipped only when opens_iban
        // has found at least two.
        if (g.size() - from > number_group_max_digits) return false;
        for (size_t i = from; i < g.size(); ++i)
            if (g[i] < '0' || g[i] > '9') return false;
        digits += g.size() - from;
        ++groups;
    }
    // Fewer groups are left to numeric, whose own word limit ends where this one begins.
    return groups > numeric_max_words && digits >= grouped_number_min_digits;
}

bool numeric(const std::string& s) {
    if (grouped_number(s)) return true;
    size_t digits = 0, letters = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0) {
            // Bytes 0x80 to 0xBF count as nothing. Signs such as "₺" count as letters too, since
            // only the lead byte is looked at.
            ++letters;  // a non-ASCII letter counts once, at its lead byte
        }
    }
    // A tie passes: "A1" has one digit and one letter and is a number, "AB1" is not.
    return digits > 0 && digits >= letters && word_count(s) <= numeric_max_words;
}

bool turkish_amount(const std::string& cell) {
    std::string s = cell;
    // The spaced forms come first: cutting only "TL" from "1.234,50 TL" would leave a space at the
    // end, and the comma test below would fail.
    for (const char* currency : {" TL", "TL", " \u20BA", "\u20BA"}) {
        const std::string c = currency;
        if (s.size() > c.size() && s.compare(s.size() - c.size(), c.size(), c) == 0) {
            s.resize(s.size() - c.size());
            break;
        }
    }
    if (!s.empty() && s.front() == '-') s.erase(0, 1);
    // Groups of three digits after the first, parted by dots, then a comma and the kuruş.
    const size_t comma = s.find(',');
    if (comma == std::string::npos || comma == 0 || s.size() != comma + 3) return false;
    if (!std::all_of(s.begin() + static_cast<std::ptrdiff_t>(comma) + 1, s.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    size_t run = 0;
    for (size_t i = comma; i-- > 0;) {
        if (s[i] == '.') {
            // Read from right to left, a dot must close exactly three digits: "1.234,50" passes
            // with 234 and then 1, "12.34,50" fails with a run of 2.
            if (run != 3) return false;
            run = 0;
        } else if (s[i] >= '0' && s[i] <= '9') {
            // Without dots the whole part may have any length, so "1234,50" passes and
            // "1234.567,00" does not.
            if (++run > 3 && s.find('.') != std::string::npos) return false;
        } else {
            return false;
        }
    }
    return run > 0;
}

bool dated(const std::string& s) {
    // "年" (year) or "月" (month): an East Asian date.
    if (s.find("\xE5\xB9\xB4") != std::string::npos || s.find("\xE6\x9C\x88") != std::string::npos)
        return numeric(s);
    std::vector<size_t> groups{0};
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            ++groups.back();
        } else if ((c == '.' || c == '/' || c == '-') && groups.back() > 0) {
            groups.push_back(0);
        } else {
            return false;
        }
    }
    // A separator at the end leaves a last group of 0 digits, which the loop below refuses.
    if (groups.size() < 2 || groups.size() > 3) return false;
    size_t years = 0;
    for (size_t g : groups) {
        if (g == 4) {
            ++years;
        } else if (g < 1 || g > 2) {
            return false;
        }
    }
    // Exactly one group of four digits: "12.05.2024" and "05/2024" pass, "12.05.24" and
    // "2024-2025" do not.
    return years == 1;
}

bool list_marker(const std::string& s) {
    if (s.size() < list_marker_min_chars || s.size() > list_marker_max_chars ||
        (s.back() != '.' && s.back() != ')'))
        return false;
    return std::all_of(s.begin(), s.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

bool ends_sentence(const std::string& s) {
    return !s.empty() && (s.back() == '.' || s.back() == '!' || s.back() == '?') &&
           word_count(s) >= sentence_min_words;
}

bool drawn_rule(const text_line& l) {
    size_t n = 0;
    for (const word& w : l.words)
        for (size_t i = 0; i < w.text.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(w.text[i]);
            if (c == 0xE2 && i + 1 < w.text.size() &&
                (static_cast<unsigned char>(w.text[i + 1]) == 0x94 ||
                 static_cast<unsigned char>(w.text[i + 1]) == 0x95)) {
                // With the loop's own step this passes all three bytes, so a box-drawing character
                // counts once.
                i += 2;  // U+2500 to U+257F
                ++n;
                continue;
            }
            if (c != '-' && c != '=' && c != '_' && c != '*' && c != '~' && c != '+' && c != '.')
                return false;
            ++n;
        }
    return n >= drawn_rule_min_chars;
}

}  // namespace reader::tables::aligned
