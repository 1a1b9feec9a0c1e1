// Cell values and their normalisation: the rule by which a cell text becomes a number.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace cells {

// A cell as the writers receive it: null, an integer, a real or a text.
using cell_value = std::variant<std::monostate, long long, double, std::string>;
using value_row = std::vector<cell_value>;
using value_grid = std::vector<value_row>;

// The text form of a value: a text is itself, null is empty, an integer its decimal digits,
// a real the shortest text that reads back as the same double (".0" after a whole value,
// the exponent form below 1e-4 and from 1e16 on, e.g. "1e+16", "1e-05").
std::string text_form(const cell_value& v);

// Normalises one cell: the empty text, a non-empty text, an integer or a real.
// Texts in Turkish notation (1.234,5) are read first, then plain notation (12.5, 123).
// Identifiers stay texts: a text whose digits begin with a 0 directly followed by another digit
// ("0015", "0532 123 45 67", "-05"), or an integer of 12 or more digits without "." or ",".
// Never fails; a digit text beyond the range of a double stays a text.
cell_value clean(const cell_value& v);

// True when the value is null or a text that is empty after trimming Unicode white space.
bool is_blank(const cell_value& v);

// Unicode-aware white-space trimming of UTF-8 text.
std::string trim(const std::string& s);
std::string rtrim(const std::string& s);

}  // namespace cells
