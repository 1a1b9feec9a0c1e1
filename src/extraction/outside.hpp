// Text that no table of its page holds, and the amounts in it: what the page loop reports
// beside the tables so that no figure of the document goes missing without a word.
#pragma once

#include <string>
#include <vector>

#include "reader/pdf.hpp"

namespace extraction {

using reader::rect;
using reader::text_line;
using reader::word;

struct outside_lines {
    std::vector<text_line> lines;  // the words whose centres lie in no table, line by line
    int amounts = 0;               // words among them that are amounts of money
};

outside_lines lines_outside(const std::vector<text_line>& lines, const std::vector<rect>& tables);

// An amount of money in Turkish notation, with its kuruş and an optional currency after it:
// "1.614.442,02", "-12,50", "2.900,00TL", "(340,25)". Integers and dates are none: a stray
// "2026" or "14.09.2026" is no figure a user would miss.
bool is_amount(const std::string& word);

}  // namespace extraction
