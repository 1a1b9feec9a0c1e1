// One workbook for several PDFs: tables that share a header row stacked, the rest side by side.
#include <map>
#include <set>

#include "cells/cells.hpp"
#include "cells/names.hpp"
#include "cells/utf8.hpp"
#include "reading.hpp"

namespace donustur::detail {

namespace {

// Characters of a file name kept in front of its sheets' names: the title keeps room for the
// sheet's own name ("S12-T3") within the 31 characters a title may have.
constexpr std::size_t SHORT_NAME_LENGTH = 12;

const std::string SOURCE_HEADING = "Kaynak";
const std::string STACKED_NAME = "Birleşik";

// The header row as a key: cells trimmed, joined with a separator no cell text holds.
std::string header_key(const cells::sheet& s) {
    std::string key;
    for (const auto& cell : s.rows.front()) key += cells::trim(cell) + '\x1f';
    return key;
}

bool stackable(const cells::sheet& s) { return s.kind != "text" && s.rows.size() >= 2; }

// The start of the file's base name, without the characters a sheet title may not hold.
std::string short_name(const std::string& file_name) {
    std::string kept;
    for (char c : cells::base_name(file_name)) {
        if (std::string_view("\\*?:/[]'").find(c) == std::string_view::npos) kept += c;
    }
    return cells::trim(std::string(cells::utf8::prefix(kept, SHORT_NAME_LENGTH)));
}

std::string source(const std::string& file_name, int page) {
    return page > 0 ? file_name + ", s. " + std::to_string(page) : file_name;
}

// The header keys that tables of two files or more share.
std::set<std::string> shared_headers(const std::vector<reading>& readings) {
    std::map<std::string, std::set<std::size_t>> files;
    for (std::size_t f = 0; f < readings.size(); ++f) {
        for (const auto& s : readings[f].sheets) {
            if (stackable(s)) files[header_key(s)].insert(f);
        }
    }
    std::set<std::string> shared;
    for (const auto& [key, in] : files) {
        if (in.size() >= 2) shared.insert(key);
    }
    return shared;
}

}  // namespace

std::vector<cells::sheet> one_book(const std::vector<std::string>& names,
                                   const std::vector<reading>& readings) {
    const std::set<std::string> shared = shared_headers(readings);
    std::vector<cells::sheet> book;
    std::map<std::string, std::size_t> stacked;  // header key -> its sheet in `book`
    for (std::size_t f = 0; f < readings.size(); ++f) {
        for (const auto& s : readings[f].sheets) {
            if (!stackable(s) || !shared.contains(header_key(s))) {
                const std::string prefix = short_name(names[f]);
                book.push_back(s);
                book.back().name = prefix.empty() ? s.name : prefix + " " + s.name;
                continue;
            }
            auto [at, first] = stacked.try_emplace(header_key(s), book.size());
            if (first) {
                std::vector<std::string> header{SOURCE_HEADING};
                header.insert(header.end(), s.rows.front().begin(), s.rows.front().end());
                const std::size_t n = stacked.size();
                book.push_back(
                    {.name = n == 1 ? STACKED_NAME : STACKED_NAME + " " + std::to_string(n),
                     .rows = {std::move(header)},
                     .kind = "table"});
            }
            auto& rows = book[at->second].rows;
            for (std::size_t r = 1; r < s.rows.size(); ++r) {
                std::vector<std::string> row{source(names[f], s.page)};
                row.insert(row.end(), s.rows[r].begin(), s.rows[r].end());
                rows.push_back(std::move(row));
            }
        }
    }
    return book;
}

}  // namespace donustur::detail
