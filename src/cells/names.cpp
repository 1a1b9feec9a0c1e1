/*
 * Makes names by dropping characters or cutting at the last slash and dot, without touching the
 * file system.
 */
#include "cells/names.hpp"

#include "cells/cells.hpp"

namespace cells {

std::string safe_name(const std::string& name, const std::string& fallback) {
    std::string kept;
    for (char c : name) {
        if (c != '/' && c != '\\' && c != ':' && c != '\0') kept += c;
    }
    kept = trim(kept);
    return kept.empty() ? fallback : kept;
}

std::string base_name(const std::string& path) {
    const auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    // In ".pdf" the first non-dot is at 1, after the dot at 0, so the name stays whole; "a.pdf"
    // gives "a".
    if (dot == std::string::npos || name.find_first_not_of('.') >= dot) return name;
    return name.substr(0, dot);
}

}  // namespace cells
