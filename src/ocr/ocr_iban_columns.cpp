// An IBAN parted over two columns put back together. Printed in groups of four, an IBAN's gap
// after its second group comes out of a scan now and then as wide as a column's gutter, and an
// aligned table's bank list gains a column: "TR41 0006" | "2000 1230 0006 2987 15".
#include <algorithm>
#include <cctype>
#include <regex>
#include <string>

#include "ocr_stages.hpp"

namespace ocr {

namespace {

// An IBAN's beginning (its "TR" and check digits, then groups) and the groups of its end.
const std::regex IBAN_START(R"(TR\d\d( \d{1,4})*)");
const std::regex DIGIT_GROUPS(R"(\d{1,4}( \d{1,4})*)");

size_t digits_in(const std::string& s) {
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }));
}

// Whether the two cells are one IBAN's beginning and its end.
bool iban_parted(const std::optional<std::string>& left, const std::optional<std::string>& right) {
    return left && right && std::regex_match(*left, IBAN_START) &&
           std::regex_match(*right, DIGIT_GROUPS) &&
           digits_in(*left) + digits_in(*right) == IBAN_DIGITS;
}

// The column right of `col` holds nothing but the ends of IBANs begun in `col`, on two rows or
// more: a row with anything else in it keeps the columns apart.
bool holds_iban_ends(const table& t, size_t col) {
    int parted = 0;
    for (const auto& row : t.cells) {
        const auto& right = row[col + 1];
        if (!right || right->empty()) continue;
        if (!iban_parted(row[col], right)) return false;
        ++parted;
    }
    return parted >= 2;
}

void join_columns(table& t, size_t col) {
    for (size_t r = 0; r < t.cells.size(); ++r) {
        auto& row = t.cells[r];
        if (iban_parted(row[col], row[col + 1])) *row[col] += " " + *row[col + 1];
        row.erase(row.begin() + static_cast<std::ptrdiff_t>(col + 1));
        if (r >= t.cell_boxes.size()) continue;
        auto& boxes = t.cell_boxes[r];
        if (col + 1 >= boxes.size()) continue;
        if (boxes[col] && boxes[col + 1]) {
            boxes[col]->x0 = std::min(boxes[col]->x0, boxes[col + 1]->x0);
            boxes[col]->y0 = std::min(boxes[col]->y0, boxes[col + 1]->y0);
            boxes[col]->x1 = std::max(boxes[col]->x1, boxes[col + 1]->x1);
            boxes[col]->y1 = std::max(boxes[col]->y1, boxes[col + 1]->y1);
        }
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(col + 1));
    }
}

}  // namespace

void parted_ibans_joined(table& t) {
    // A table keeps two columns at least.
    for (size_t col = 0; !t.cells.empty() && t.cells[0].size() > 2 && col + 1 < t.cells[0].size();)
        if (holds_iban_ends(t, col))
            join_columns(t, col);
        else
            ++col;
}

}  // namespace ocr
