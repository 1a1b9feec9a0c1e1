// A receipt's columns put right where Tesseract misreads its printer's face: the "%" of a VAT
// rate read as "4", "5", "*" or "#", or dropped; a space read inside an amount ("*83, 60").
#include <cctype>
#include <regex>

#include "cells/cells.hpp"
#include "photo_stages.hpp"

namespace ocr {

using cells::trim;
using reader::table;
using reader::table_cells;

namespace {

// The rates Turkish VAT has had: a misread sign is put back only before one of these.
const std::regex VAT_RATE(R"(%(0|1|8|10|18|20))");
// A rate with its sign misread as one character (a "%" before it or not), or dropped.
const std::regex MISREAD_RATE(R"(%?([^\d\s]|4|5|9)?(0|1|8|10|18|20))");
// An amount with stray spaces around its separators, a receipt's "*" before it or not.
const std::regex SPACED_AMOUNT(R"((\*?) ?(\d{1,3}(?: ?\. ?\d{3})*|\d+) ?(,?) ?(\d{2}))");

// A column holds rates when at least this share of its filled cells read as one already.
constexpr double RATE_COLUMN_SHARE = 0.3;

// The amount without its spaces; a comma read as a space put back.
std::string without_spaces(const std::smatch& m) {
    std::string out = m[1].str() + m[2].str();
    std::erase(out, ' ');
    return out + "," + m[4].str();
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
        int filled = 0, rates = 0, rate_like = 0;
        for (const auto& row : cells) {
            if (c >= row.size() || !row[c] || trim(*row[c]).empty()) continue;
            ++filled;
            rates += std::regex_match(trim(*row[c]), VAT_RATE);
            rate_like += std::regex_match(trim(*row[c]), MISREAD_RATE);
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
                row[c] = "%" + m[2].str();
            else if (text.find(' ') != std::string::npos &&
                     std::regex_match(text, m, SPACED_AMOUNT) &&
                     ((m[3].matched && m[3].length() > 0) || m[1].length() > 0))
                // Without its comma only a receipt's starred amount: "12 34" may be two numbers.
                row[c] = without_spaces(m);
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
