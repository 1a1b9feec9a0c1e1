// OCR read again where the sheet's own arithmetic fails: each suspect cell's image is read once
// more, restricted to the characters its column holds, and the new reading is kept only when
// it makes the failing relation hold.
#include <algorithm>
#include <cstdio>
#include <set>

#include "checks/checks.hpp"
#include "ocr_stages.hpp"

namespace ocr {

using cells::grid;
using cells::trim;

namespace {

// Every character a reading of this column may hold: digits and the separators, and the
// percent sign where the column writes one. A unit such as "₺" is no character the models know;
// it is kept from the first reading instead.
std::string column_characters(const grid& rows, std::size_t col) {
    std::string allowed = "0123456789.,-";
    for (const auto& r : rows)
        if (col < r.size() && r[col].find('%') != std::string::npos) return allowed + "%";
    return allowed;
}

std::string unit_of(const std::string& text) {
    for (const char* unit : {"₺", "TL"}) {
        const std::string u = unit;
        if (text.size() > u.size() && text.compare(text.size() - u.size(), u.size(), u) == 0)
            return " " + u;
    }
    return {};
}

int held(const std::vector<checks::check>& found) {
    int n = 0;
    for (const auto& c : found) n += c.held;
    return n;
}

}  // namespace

int reread_suspect_cells(grid& rows, const reread_fn& read_again) {
    const auto found = checks::find_checks(rows);
    std::vector<std::size_t> failing = checks::failed_rows(found);
    int holding = held(found);
    int changed = 0;
    std::set<std::size_t> fixed;
    for (const auto& check : found)
        for (std::size_t r : check.failed_rows)
            for (std::size_t c : check.columns) {
                if (fixed.count(r) || r >= rows.size() || c >= rows[r].size()) continue;
                const std::string before = rows[r][c];
                auto again = read_again(r, c, column_characters(rows, c));
                if (!again || again->empty()) continue;
                std::string text = trim(*again) + unit_of(trim(before));
                if (text == before) continue;
                rows[r][c] = text;
                // The row must now hold, not merely drop out of the relation (a reading that is
                // no number fails nothing).
                const auto now = checks::find_checks(rows);
                const auto after = checks::failed_rows(now);
                if (after.size() < failing.size() &&
                    !std::binary_search(after.begin(), after.end(), r) && held(now) > holding) {
                    failing = after;
                    holding = held(now);
                    fixed.insert(r);
                    ++changed;
                } else {
                    rows[r][c] = before;
                }
            }
    if (changed > 0)
        std::fprintf(stderr, "varneko: OCR: %d hücre hesabı tutacak biçimde yeniden okundu\n",
                     changed);
    return changed;
}

}  // namespace ocr
