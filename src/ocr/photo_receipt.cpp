// A receipt's columns put right where Tesseract misreads its printer's face: the "%" of a VAT
// rate read as "4", "5", "*" or "#", or dropped; a space read inside an amount ("*83, 60"); a
// capital read as its small letter; a dotted zero read as "@"; an amount's "*" read as a quote.
#include <cctype>
#include <cstring>
#include <optional>
#include <regex>
#include <sstream>
#include <vector>

#include "cells/cells.hpp"
#include "photo_stages.hpp"

namespace ocr {

using cells::trim;
using reader::table;
using reader::table_cells;

namespace {

// The rates Turkish VAT has had: a misread sign is put back only before one of these.
const std::regex VAT_RATE(R"(%(0|1|8|10|18|20))");
// A rate with its sign misread as one character (a "%" before it or not), or dropped. Of the
// digits, "1" and "2" are left out: "18" and "20" are rates whose sign was dropped.
const std::regex MISREAD_RATE(R"(%?([^\d\s]|[03-9])?(0|1|8|10|18|20))");
// An amount with stray spaces around its separators, a receipt's "*" before it or not.
const std::regex SPACED_AMOUNT(R"((\*?) ?(\d{1,3}(?: ?\. ?\d{3})*|\d+) ?(,?) ?(\d{2}))");

// A column holds rates when at least this share of its filled cells read as one already.
constexpr double RATE_COLUMN_SHARE = 0.3;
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

bool has_alnum(const std::string& s) {
    for (unsigned char c : s)
        if (std::isalnum(c) || c >= 0x80) return true;
    return false;
}

}  // namespace

void tidy_receipt_columns(table& t) {
    table_cells& cells = t.cells;
    if (cells.empty()) return;
    const size_t cols = cells.front().size();
    for (size_t c = 0; c < cols; ++c) {
        int filled = 0, rates = 0, rate_like = 0, starred = 0;
        for (const auto& row : cells) {
            if (c >= row.size() || !row[c] || trim(*row[c]).empty()) continue;
            ++filled;
            rates += std::regex_match(trim(*row[c]), VAT_RATE);
            rate_like += std::regex_match(trim(*row[c]), MISREAD_RATE);
            starred += std::regex_match(trim(*row[c]), STARRED_AMOUNT);
        }
        // Enough rates read right, or one among cells that all read as misread rates.
        const bool rate_column = filled > 0 && (rates >= RATE_COLUMN_SHARE * filled ||
                                                (rates >= 1 && rate_like == filled));
        for (auto& row : cells) {
            if (c >= row.size() || !row[c]) continue;
            const std::string text = trim(*row[c]);
            std::smatch m;
            if (rate_column && !std::regex_match(text, VAT_RATE) &&
                std::regex_match(text, m, MISREAD_RATE))
                row[c] = m[2].str().insert(0, 1, '%');  // not "%" + …: GCC 12 warns wrongly
            else if (starred >= STAR_COLUMN_SHARE * filled &&
                     std::regex_match(text, m, MISMARKED_AMOUNT))
                row[c] = m[2].str().insert(0, 1, '*');
            else if (text.find(' ') != std::string::npos &&
                     std::regex_match(text, m, SPACED_AMOUNT) &&
                     ((m[3].matched && m[3].length() > 0) || m[1].length() > 0))
                // Without its comma only a receipt's starred amount: "12 34" may be two numbers.
                row[c] = without_spaces(m);
            else
                row[c] = dotted_zeros(receipt_capitals(*row[c]));
        }
    }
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
