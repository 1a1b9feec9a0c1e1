// File and folder names made from what a user or a PDF supplies.
#pragma once

#include <string>

namespace cells {

// `name` without "/", "\", ":" and NUL (so it can never lead out of its folder), trimmed of
// white space; `fallback` when nothing is left.
std::string safe_name(const std::string& name, const std::string& fallback);

// The part of `path` after its last "/", without its last extension. A name whose last "."
// has only dots before it (".pdf") has no extension and stays whole.
std::string base_name(const std::string& path);

}  // namespace cells
