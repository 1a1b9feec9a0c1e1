// Dates written as Turkish documents write them, read for the "Tarihe çevir" column tool.
#pragma once

#include <optional>
#include <string_view>

namespace cells {

struct calendar_date {
    int year = 0, month = 0, day = 0;
    bool operator==(const calendar_date&) const = default;
};

// "31.12.2024", "31/12/2024", "31.12.24" (one separator, "." or "/", the same both times; day
// and month of one or two digits; a two-digit year 00-29 in the 2000s and 30-99 in the 1900s,
// as Excel reads it), surrounding white space ignored. nullopt for anything else, and for a
// day that the month does not have or a year outside 1900-9999.
std::optional<calendar_date> parse_date(std::string_view text);

}  // namespace cells
