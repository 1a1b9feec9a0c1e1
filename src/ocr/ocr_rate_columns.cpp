// A VAT rate column's "%" misread as a digit: on a scanned e-invoice "%20,00" comes back as
// "920,00" or "620,00", a rate of 920 that still looks like an amount. Under a header that names
// the VAT rate ("KDV Oranı", "KDV %"), in a column that prints its rates with the sign, a cell
// that is no rate as read but is one with its first character read as the sign is put right.
// Under a header naming another rate ("İskonto Oranı") only a sign read as a mark ("“0,25") is:
// such a rate may be any number, and one read with a digit for its sign looks like one.
#include <regex>
#include <string>

#include "cells/cells.hpp"
#include "cells/utf8.hpp"
#include "ocr_stages.hpp"

namespace ocr {

namespace {

using cells::trim;
using reader::table_cells;

// A VAT rate with or without decimals ("%20", "%20,00", "% 8").
const std::string DECIMALS = R"((,\d{1,2})?)";
const std::regex SIGNED_RATE("% ?" + VAT_RATES + DECIMALS);
const std::regex BARE_RATE(VAT_RATES + DECIMALS);
// The sign read as one or two other characters (digits or marks, "920,00", "“010,00": up to
// four bytes, a curly quote being three), a space after it or not.
const std::regex SIGN_MISREAD(R"((?:\d|[^\d\s%]){1,4}?\s?()" + VAT_RATES + DECIMALS + ")");
// A VAT label's rate in brackets, "KDV (%10)", its sign read as one or two other characters
// ("KDV (9610)", "Hesaplanan KDV(9020)"; up to four bytes, a curly quote being three), the space
// some print after the sign kept ("KDV (% 20,00 )" read "KDV (96 20,00 )").
const std::regex LABEL_RATE_MISREAD(R"(((?:kdv|KDV|Kdv)\s?\(\s?)([^\s%()]{1,4}?)(\s?))" +
                                    VAT_RATES + DECIMALS + R"((\s?\)))");
// The header rows looked at for the column's name.
constexpr size_t HEADER_ROWS = 2;

bool names_vat_rate(const std::string& header) {
    const std::string h = cells::utf8::fold_case(header);
    return h.find("kdv") != std::string::npos &&
           (h.find("oran") != std::string::npos || h.find('%') != std::string::npos);
}

}  // namespace

std::string label_rate_put_back(const std::string& text) {
    std::smatch m;
    if (!std::regex_search(text, m, LABEL_RATE_MISREAD)) return text;
    // A bracket that holds a rate as read ("KDV (18)") is left as printed.
    const std::string inside = m[2].str() + m[4].str() + m[5].str();
    if (m[3].length() == 0 && std::regex_match(inside, BARE_RATE)) return text;
    return m.prefix().str() + m[1].str() + "%" + m[3].str() + m[4].str() + m[5].str() + m[6].str() +
           m.suffix().str();
}

namespace {

// How a column prints its rates: the rate as a sign would go before it, bare, and with its sign
// misread; whether a bare one is a rate whose sign was dropped (a VAT rate: of any other, "900,25"
// may be "%0,25" with its sign read as a "9").
struct rate_shapes {
    const std::regex &with_sign, &bare, &misread;
    bool bare_lost_its_sign = false;
};

// Any other rate a header names ("İskonto Oranı", "İndirim %"): a number of up to three digits
// with up to four decimals, its sign misread only as marks ("“0,25"): a digit before it may be
// the rate's own ("90,25" is a rate of 90,25 as read).
const std::string ANY_RATE = R"((\d{1,3}(?:,\d{1,4})?))";
const std::regex SIGNED_ANY("% ?" + ANY_RATE);
const std::regex BARE_ANY(ANY_RATE);
const std::regex MARK_MISREAD(R"([^\d\s%]{1,4}?\s?)" + ANY_RATE);

bool names_a_rate(const std::string& header) {
    const std::string h = cells::utf8::fold_case(header);
    return h.find("oran") != std::string::npos || h.find('%') != std::string::npos;
}

// The rows under the header are put right where the column prints its rates with the sign: at
// least as many cells read so, or with the sign misread, as read bare (one "%" read by chance
// among a price list's "10" and "20" is none).
void put_back_column(table_cells& rows, size_t c, size_t first, const rate_shapes& shape) {
    int signed_rates = 0, bare_rates = 0;
    for (size_t r = first; r < rows.size(); ++r) {
        if (!rows[r][c]) continue;
        const std::string text = trim(*rows[r][c]);
        const bool bare = std::regex_match(text, shape.bare);
        signed_rates += std::regex_match(text, shape.with_sign) ||
                        (!bare && std::regex_match(text, shape.misread));
        bare_rates += bare;
    }
    if (signed_rates == 0 || signed_rates < bare_rates) return;
    for (size_t r = first; r < rows.size(); ++r) {
        if (!rows[r][c]) continue;
        const std::string text = trim(*rows[r][c]);
        std::smatch m;
        if (std::regex_match(text, shape.with_sign)) continue;
        if (std::regex_match(text, shape.bare)) {
            if (shape.bare_lost_its_sign) rows[r][c] = std::string(1, '%').append(text);
        } else if (std::regex_match(text, m, shape.misread)) {
            rows[r][c] = std::string(1, '%').append(m[1].str());
        }
    }
}

}  // namespace

void put_back_vat_rates(table& t) {
    table_cells& rows = t.cells;
    if (rows.empty()) return;
    for (auto& row : rows)
        for (auto& cell : row)
            if (cell) cell = label_rate_put_back(*cell);
    const rate_shapes vat{SIGNED_RATE, BARE_RATE, SIGN_MISREAD, true},
        other{SIGNED_ANY, BARE_ANY, MARK_MISREAD, false};
    for (size_t c = 0; c < rows.front().size(); ++c) {
        size_t first = rows.size();  // the first row under the header
        bool is_vat = false;
        for (size_t r = 0; r < std::min(HEADER_ROWS, rows.size()) && first == rows.size(); ++r)
            if (rows[r][c] && names_a_rate(*rows[r][c])) {
                first = r + 1;
                is_vat = names_vat_rate(*rows[r][c]);
            }
        if (first < rows.size()) put_back_column(rows, c, first, is_vat ? vat : other);
    }
}

}  // namespace ocr
