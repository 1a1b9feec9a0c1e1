// Letters read for digits and digits for letters where the shape of the text says which it is.
// In a sans face "0" and "O", "1", "I" and "l" differ by a pixel or two (at 150 dpi "5" and "S",
// "8" and "B" too), and Tesseract's word models lean to letters after letters: a Turkish IBAN's
// "TR02" comes back "TRO2" and its "TR50" "TRSO", a fuel invoice's "17.500 lt" "17.500 It".
#include <regex>
#include <string>

#include "ocr_stages.hpp"

namespace ocr {

namespace {

// "TR", then the check digits and the account's 22 digits, grouped by fours or not; letters
// that look like digits allowed where the digits stand.
const std::regex IBAN_LOOKALIKE(R"(TR[0-9OoIlSB]{2}( ?[0-9OoIlSB]{1,4}){5,22})");
// A quantity in litres, its "l" read as a capital "I".
const std::regex LITRES_MISREAD(R"((\d[\d.,]*) It)");
// An amount with its currency, then a lone quote mark: a speck beside the "L" read as one (no
// suffix follows a bare apostrophe; "TL'dir" goes on in letters).
const std::regex AMOUNT_WITH_SPECK(R"((.*\d,\d{2} ?(?:TL|₺))(?:’|'|‘|`|´)+)");

std::string iban_digits(const std::string& text) {
    std::string out = text.substr(0, 2);
    size_t digits = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        char c = text[i];
        if (c == 'O' || c == 'o') c = '0';
        if (c == 'I' || c == 'l') c = '1';
        if (c == 'S') c = '5';
        if (c == 'B') c = '8';
        digits += c != ' ';
        out += c;
    }
    return digits == IBAN_DIGITS ? out : text;
}

}  // namespace

std::string letter_digits_put_back(const std::string& text) {
    if (std::regex_match(text, IBAN_LOOKALIKE)) return iban_digits(text);
    std::smatch m;
    if (std::regex_match(text, m, LITRES_MISREAD)) return m[1].str() + " lt";
    if (std::regex_match(text, m, AMOUNT_WITH_SPECK)) return m[1].str();
    return text;
}

}  // namespace ocr
