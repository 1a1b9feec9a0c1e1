/*
 * Finds the words of a page that lie in none of the given table boxes and counts the amounts of
 * money among them. lines_outside tests each word's centre against the boxes and rebuilds the
 * lines from the words left over. For each of these, is_amount strips currency, brackets and
 * signs, and turkish_money checks the digits, dots and comma that remain. No state is kept between
 * calls.
 */
#include "outside.hpp"

#include <algorithm>

namespace extraction {

using reader::rect;
using reader::text_line;
using reader::word;

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// "1.234,56": groups of three after the first, the comma, two digits.
bool turkish_money(const std::string& s) {
    const size_t comma = s.find(',');
    if (comma == std::string::npos || comma == 0 || s.size() - comma != 3) return false;
    if (!digit(s[comma + 1]) || !digit(s[comma + 2])) return false;
    size_t run = 0;
    bool grouped = false;
    // "1234,56" passes without dots, but "1234.567,00" fails at its dot, because the run before it
    // has four digits.
    for (size_t i = 0; i < comma; ++i) {
        if (digit(s[i])) {
            ++run;
        } else if (s[i] == '.' && run > 0 && (grouped ? run == 3 : run <= 3)) {
            grouped = true;
            run = 0;
        } else {
            return false;
        }
    }
    return grouped ? run == 3 : run > 0;
}

}  // namespace

bool is_amount(const std::string& word) {
    std::string s = word;
    for (const char* currency : {"TL", "TRY", "\u20BA"})
        if (ends_with(s, currency)) s.resize(s.size() - std::string(currency).size());
    while (!s.empty() && (s.back() == ')' || s.back() == ';' || s.back() == '.')) s.pop_back();
    // "(340,25)" has already lost its closing bracket here; skipping the opening one leaves
    // "340,25".
    size_t start = 0;
    while (start < s.size() && (s[start] == '(' || s[start] == '-' || s[start] == '+')) ++start;
    return turkish_money(s.substr(start));
}

outside_lines lines_outside(const std::vector<text_line>& lines, const std::vector<rect>& tables) {
    outside_lines out;
    for (const text_line& line : lines) {
        text_line part;
        for (const word& w : line.words) {
            const double cx = (w.box.x0 + w.box.x1) / 2, cy = (w.box.y0 + w.box.y1) / 2;
            bool held = false;
            for (const rect& t : tables)
                held = held || (cx >= t.x0 && cx <= t.x1 && cy >= t.y0 && cy <= t.y1);
            if (held) continue;
            // The box is built anew from the words kept, so it does not stretch over words that a
            // table holds.
            part.box = part.words.empty()
                           ? w.box
                           : rect{std::min(part.box.x0, w.box.x0), std::min(part.box.y0, w.box.y0),
                                  std::max(part.box.x1, w.box.x1), std::max(part.box.y1, w.box.y1)};
            out.amounts += is_amount(w.text);
            part.words.push_back(w);
        }
        if (!part.words.empty()) out.lines.push_back(std::move(part));
    }
    return out;
}

}  // namespace extraction
