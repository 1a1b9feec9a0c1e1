// A table's cells as the page loop sees them: null as empty, line feeds as spaces, trimmed.
#pragma once

#include <string>
#include <vector>

#include "reader/pdf.hpp"

namespace readertest {

inline std::vector<std::vector<std::string>> flat(const reader::table& t) {
    std::vector<std::vector<std::string>> out;
    for (const auto& row : t.cells) {
        std::vector<std::string> cells;
        for (const auto& c : row) {
            std::string s = c.value_or("");
            for (auto& ch : s)
                if (ch == '\n') ch = ' ';
            while (!s.empty() && s.back() == ' ') s.pop_back();
            while (!s.empty() && s.front() == ' ') s.erase(s.begin());
            cells.push_back(s);
        }
        out.push_back(cells);
    }
    return out;
}

}  // namespace readertest
