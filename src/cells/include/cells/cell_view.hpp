// clean() without copying, for the writers' inner loops.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "cells/cells.hpp"

namespace cells {

// A normalised value whose text, if any, is borrowed. The empty text is an empty view.
using cell_view = std::variant<std::monostate, long long, double, std::string_view>;

// The value clean(v) gives, as a view. A text result views the text of `v` itself, or
// `scratch` when it had to be changed (line feeds, trailing white space, a number's text
// form); either way it is followed by a NUL byte in memory, so data() is a C string. The view
// lives as long as `v` and `scratch` stay unchanged. Never fails.
cell_view clean_view(const cell_value& v, std::string& scratch);

// An already normalised value as a view of itself (texts are not copied).
cell_view as_view(const cell_value& normalised);

}  // namespace cells
