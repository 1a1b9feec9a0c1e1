// A receipt's columns put right where Tesseract misreads its printer's face: the "%" of a VAT
// rate read as "4", "5", "*" or "#", or dropped; a space read inside an amount ("*83, 60"); a
// capital read as its small letter; a dotted zero read as "@"; an amount's "*" read as a quote.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <regex>
#include <sstream>
#include <vector>

#include "cells/cells.hpp"
#include "cells/utf8.hpp"
#include "photo_stages.hpp"

namespace ocr {

using cells::trim;
using reader::rect;
using reader::table;
using reader::table_cells;

namespace {

// A rate as registers print it ("%8" or "%08").
const std::regex VAT_RATE("%(" + VAT_RATES + "|01|08)");
const std::regex RATE_DIGITS(VAT_RATES);
// A rate whose sign was read as a digit. Of the digits, "1" and "2" are left out: "18" and "20"
// are rates whose sign was dropped.
const std::regex SIGN_AS_DIGIT("[03-9]" + VAT_RATES);
// An amount with stray spaces around its separators, a receipt's "*" before it or not.
const std::regex SPACED_AMOUNT(R"((\*?) ?(\d{1,3}(?: ?\. ?\d{3})*|\d+) ?(,?) ?(\d{2}))");

// A column holds rates when at least this share of its filled cells read as one already, or
// when one does and the others all read as rates misread; on a receipt, when this share of its
// item lines' cells, of this many lines at least, do.
constexpr double RATE_COLUMN_SHARE = 0.3;
constexpr double MISREAD_RATE_SHARE = 0.75;
constexpr int MIN_RATE_LINES = 3;
// A receipt's amount with its "*", and one whose "*" was read as another mark (a quote, a
// degree sign, a plus); a minus is left alone, since a discount line may print one.
const std::regex STARRED_AMOUNT(R"(\*(\d{1,3}(\.\d{3})*|\d+),\d{2})");
const std::regex MISMARKED_AMOUNT(
    R"((“|”|"|'|`|\^|°|\+|#|~|«|»|¥)((\d{1,3}(\.\d{3})*|\d+),\d{2}))");
// The "*" is put back in a column where at least this share of the cells are starred amounts.
constexpr double STAR_COLUMN_SHARE = 0.5;

// The amount without its spaces; a comma read as a space put back.
std::string without_spaces(const std::smatch& m) {
    std::string out = m[1].str() + m[2].str();
    std::erase(out, ' ');
    return out + "," + m[4].str();
}

// Lower-case letters drawn as their capitals, only smaller: Tesseract takes a capital of these
// for its small letter when nothing on the line shows the letters' height ("su 5 LT").
const std::pair<const char*, const char*> SAME_SHAPE[] = {
    {"c", "C"}, {"o", "O"}, {"s", "S"}, {"u", "U"}, {"v", "V"}, {"w", "W"},
    {"x", "X"}, {"z", "Z"}, {"ç", "Ç"}, {"ö", "Ö"}, {"ş", "Ş"}, {"ü", "Ü"}};

// The word with its same-shape small letters made capitals; nullopt when it holds another small
// letter, or none of them.
std::optional<std::string> capitalised(const std::string& word) {
    std::string out;
    bool changed = false;
    for (size_t i = 0; i < word.size();) {
        bool matched = false;
        for (const auto& [small, capital] : SAME_SHAPE)
            if (word.compare(i, std::strlen(small), small) == 0) {
                out += capital, i += std::strlen(small), changed = matched = true;
                break;
            }
        if (matched) continue;
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (std::islower(c) || word.compare(i, 2, "ı") == 0 || word.compare(i, 2, "ğ") == 0)
            return std::nullopt;
        out += word[i++];
    }
    return changed ? std::optional(out) : std::nullopt;
}

// A receipt prints in capitals: in a cell of capital words, one that reads in small letters
// drawn as their capitals is put in capitals. A cell with any other small letter is left as
// read (a receipt printed in both cases).
std::string receipt_capitals(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    bool capitals = false;
    for (auto& w : words) {
        if (const auto up = capitalised(w)) {
            w = *up;
            continue;
        }
        int letters = 0;
        for (unsigned char c : w) {
            if (std::islower(c)) return text;
            letters += std::isupper(c) != 0;
        }
        capitals = capitals || letters >= 2;
    }
    if (!capitals) return text;
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// A zero with a dot or slash in it, as thermal printers draw it, read as "@": put back beside a
// digit ("1@LU").
std::string dotted_zeros(std::string s) {
    const auto digit = [&](size_t i) {
        return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));
    };
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '@' && ((i > 0 && digit(i - 1)) || digit(i + 1))) s[i] = '0';
    return s;
}

// The rate a cell holds with its "%" read as another mark (a star, a quote, in any script) or a
// digit, or dropped; nullopt when it holds no rate so misread.
std::optional<std::string> misread_rate(std::string s) {
    if (s.starts_with('%')) s.erase(0, 1);
    if (!s.empty() && !std::isdigit(static_cast<unsigned char>(s[0])))
        s.erase(0, cells::utf8::decode(s, 0).len);
    std::smatch m;
    if (std::regex_match(s, RATE_DIGITS))
        return s.insert(0, 1, '%');  // "%" + s: GCC 12 warns wrongly
    if (std::regex_match(s, m, SIGN_AS_DIGIT)) return m[1].str().insert(0, 1, '%');
    return std::nullopt;
}

// A capital letter alone: a monospaced face's narrow letters stand a gap apart that Tesseract
// reads as a space ("L T" for "LT").
bool lone_capital(const std::string& word) {
    if (word.empty() || cells::utf8::length(word) != 1) return false;
    const unsigned char c = static_cast<unsigned char>(word[0]);
    return std::isupper(c) || word == "Ç" || word == "Ğ" || word == "İ" || word == "Ö" ||
           word == "Ş" || word == "Ü";
}

// Two or more capitals standing alone side by side joined into the word they print ("SU 5 L T"
// is "SU 5 LT", "K G" is "KG"); a lone capital beside a longer word is left, being a word.
std::string joined_capitals(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        const bool glued = i > 0 && lone_capital(words[i]) && lone_capital(words[i - 1]);
        out += (out.empty() || glued ? "" : " ") + words[i];
    }
    return out.empty() ? text : out;
}

bool has_alnum(const std::string& s) {
    for (unsigned char c : s)
        if (std::isalnum(c) || c >= 0x80) return true;
    return false;
}

// A column of a receipt's table that only a few of its lines reach is a name cut where a
// crumpled line's words ran apart ("SÜT 1" | "LT"), or a heading line's date beside its label:
// joined to the column on its left when it holds no rate and no amount.
constexpr double SPARSE_COLUMN_SHARE = 0.5;
const std::regex ANY_AMOUNT(R"(\*?(\d{1,3}(\.\d{3})*|\d+),\d{2})");

bool is_receipt(const table_cells& cells) {
    const size_t cols = cells.front().size();
    for (size_t c = 0; c < cols; ++c) {
        int filled = 0, starred = 0;
        for (const auto& row : cells)
            if (row[c] && !trim(*row[c]).empty())
                ++filled, starred += std::regex_match(trim(*row[c]), STARRED_AMOUNT);
        if (filled > 0 && starred >= STAR_COLUMN_SHARE * filled) return true;
    }
    return false;
}

// The cell of row r that column c's left neighbour belongs to: the start of a span reaching
// over it (a total's label may span the columns of the names and rates), or nullopt when the
// row has none (a span from above).
std::optional<size_t> left_start(const std::vector<std::optional<std::string>>& row, size_t c) {
    for (size_t i = c; i-- > 0;)
        if (row[i]) return i;
    return std::nullopt;
}

// True when column c may join its left neighbour: few of the rows reach it, none holds a rate
// or an amount there, and each of its cells has a cell on its left to join.
bool joins_left(const table_cells& cells, size_t c) {
    int filled = 0;
    for (const auto& row : cells) {
        const std::string text = row[c] ? trim(*row[c]) : "";
        if (text.empty()) continue;
        if (std::regex_match(text, VAT_RATE) || std::regex_match(text, ANY_AMOUNT) ||
            !left_start(row, c))
            return false;
        ++filled;
    }
    return filled > 0 && filled < SPARSE_COLUMN_SHARE * static_cast<double>(cells.size());
}

void join_into(std::optional<rect>& into, const std::optional<rect>& from) {
    if (!into || !from) {
        if (!into) into = from;
        return;
    }
    into = rect{std::min(into->x0, from->x0), std::min(into->y0, from->y0),
                std::max(into->x1, from->x1), std::max(into->y1, from->y1)};
}

void join_sparse_columns(table& t) {
    table_cells& cells = t.cells;
    for (size_t c = cells.front().size(); c-- > 1;) {
        if (cells.front().size() <= 2 || !joins_left(cells, c)) continue;
        for (size_t r = 0; r < cells.size(); ++r) {
            auto& row = cells[r];
            const std::string text = row[c] ? trim(*row[c]) : "";
            const auto at = left_start(row, c);
            if (!text.empty()) {
                const std::string left = trim(*row[*at]);
                row[*at] = left.empty() ? text : left + " " + text;
            }
            row.erase(row.begin() + static_cast<std::ptrdiff_t>(c));
            if (r >= t.cell_boxes.size() || c >= t.cell_boxes[r].size()) continue;
            auto& boxes = t.cell_boxes[r];
            if (at && *at < boxes.size()) join_into(boxes[*at], boxes[c]);
            boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(c));
        }
    }
}

}  // namespace

void tidy_receipt_columns(table& t) {
    table_cells& cells = t.cells;
    if (cells.empty()) return;
    const size_t cols = cells.front().size();
    const bool receipt = is_receipt(cells);
    // A receipt's item lines: the rows holding a starred amount (its heading's lines do not).
    std::vector<bool> item_line;
    for (const auto& row : cells)
        item_line.push_back(std::any_of(row.begin(), row.end(), [](const auto& cell) {
            return cell && (std::regex_match(trim(*cell), STARRED_AMOUNT) ||
                            std::regex_match(trim(*cell), MISMARKED_AMOUNT));
        }));
    for (size_t c = 0; c < cols; ++c) {
        int filled = 0, rates = 0, rate_like = 0, starred = 0;
        int item_cells = 0, item_rate_like = 0, item_signs = 0;
        for (size_t r = 0; r < cells.size(); ++r) {
            const auto& cell = cells[r][c];
            if (!cell || trim(*cell).empty()) continue;
            const std::string text = trim(*cell);
            const auto rate = misread_rate(text);
            ++filled;
            rates += std::regex_match(text, VAT_RATE);
            rate_like += rate.has_value();
            starred += std::regex_match(text, STARRED_AMOUNT);
            if (!item_line[r]) continue;
            ++item_cells, item_rate_like += rate.has_value();
            // A sign read as another mark or digit, not merely dropped: "48", "*8", "%8".
            item_signs += rate && text.size() > rate->size() - 1;
        }
        // Enough rates read right, or one among cells that all read as misread rates. On a
        // receipt, which prints every rate with its sign, its item lines tell alone: nearly
        // all their cells read as rates, one with its sign or one misread.
        const bool receipt_rates = receipt && item_cells >= MIN_RATE_LINES &&
                                   (rates >= 1 || item_signs >= 1) &&
                                   item_rate_like >= MISREAD_RATE_SHARE * item_cells;
        const bool rate_column =
            filled > 0 && (rates >= RATE_COLUMN_SHARE * filled ||
                           (rates >= 1 && rate_like == filled) || receipt_rates);
        for (auto& row : cells) {
            if (c >= row.size() || !row[c]) continue;
            const std::string text = trim(*row[c]);
            std::smatch m;
            const auto rate = rate_column && !std::regex_match(text, VAT_RATE) ? misread_rate(text)
                                                                               : std::nullopt;
            if (rate)
                row[c] = *rate;
            else if (starred >= STAR_COLUMN_SHARE * filled &&
                     std::regex_match(text, m, MISMARKED_AMOUNT))
                row[c] = m[2].str().insert(0, 1, '*');
            else if (text.find(' ') != std::string::npos &&
                     std::regex_match(text, m, SPACED_AMOUNT) &&
                     ((m[3].matched && m[3].length() > 0) || m[1].length() > 0))
                // Without its comma only a receipt's starred amount: "12 34" may be two numbers.
                row[c] = without_spaces(m);
            else
                row[c] = joined_capitals(dotted_zeros(receipt_capitals(*row[c])));
        }
    }
    if (receipt) join_sparse_columns(t);
    // A row of nothing but marks is a comma or a crease read on a line of its own.
    for (size_t r = cells.size(); r-- > 0;) {
        bool marks_only = true;
        for (const auto& cell : cells[r]) marks_only = marks_only && !(cell && has_alnum(*cell));
        if (!marks_only) continue;
        cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(r));
        if (r < t.cell_boxes.size())
            t.cell_boxes.erase(t.cell_boxes.begin() + static_cast<std::ptrdiff_t>(r));
    }
}

}  // namespace ocr
