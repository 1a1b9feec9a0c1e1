// build_csv: one grid as a semicolon CSV for Excel set up for Turkish. Values are written as
// they are (no normalisation), each in its text form.
#include <stdexcept>

#include "output/writers.hpp"

namespace output {

using cells::text_form;
using cells::value_grid;
using cells::value_row;

namespace {

bool needs_quotes(const std::string& field) {
    return field.find_first_of(";\"\r\n") != std::string::npos;
}

void append_field(std::string& out, const std::string& field) {
    if (!needs_quotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string build_csv(const value_grid& rows) {
    std::string out = "\xEF\xBB\xBF";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const value_row& row = rows[r];
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string field = text_form(row[c]);
            // Excel would cut the line at a NUL byte; refuse rather than lose the rest.
            if (field.find('\0') != std::string::npos) {
                throw std::runtime_error("CSV dosyası NUL karakteri (U+0000) taşıyamaz: satır " +
                                         std::to_string(r + 1) + ", sütun " +
                                         std::to_string(c + 1) + ".");
            }
            if (c > 0) out += ';';
            // A lone empty field would leave an empty line, which reads as no row at all.
            if (row.size() == 1 && field.empty()) {
                out += "\"\"";
            } else {
                append_field(out, field);
            }
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace output
