// Currency and percent signs that Tesseract's models misread or drop. The models know no "₺":
// it comes out as "&", "#", "4", "6" or nothing, and a "%" before a rate is sometimes dropped.
// A sign is put back only where the page shows one: a separate glyph-sized box after an
// amount, or ink beside a number that no word covers.
#include <algorithm>
#include <cctype>
#include <regex>

#include "cells/cells.hpp"
#include "ocr_stages.hpp"

namespace engine {

namespace {

const std::regex AMOUNT(R"(-?(\d{1,3}(\.\d{3})+|\d+),\d{2})");
const std::regex AMOUNT_AT_END(R"(.*-?(\d{1,3}(\.\d{3})+|\d+),\d{2})");
// An amount with a symbol glued on where "₺" stood; digits glued on are left alone, since an
// amount may have more than two decimals.
const std::regex AMOUNT_GLUED(R"((-?(\d{1,3}(\.\d{3})+|\d+),\d{2})(&|#|\$|£|€|»|%|¢|@|\*|§))");
const std::regex RATE(R"(\d{1,2}(,\d{1,2})?)");
const std::regex PERCENT_MISREAD(R"((0|9|4|Y|y|“|"|°|“0|"0)(\d{1,2}))");

const std::regex AMOUNT_AND_ONE(R"((-?(\d{1,3}(\.\d{3})+|\d+),\d{2})\S)");

// The runs of inked columns inside a word's box, left to right, as [from, to) in x; runs of a
// single column (specks, a stray rule pixel) are left out.
std::vector<std::pair<int, int>> column_runs(const ink_map& ink, const ocr_word& w) {
    std::vector<std::pair<int, int>> runs;
    int from = -1;
    for (int x = w.left; x <= w.left + w.width; ++x) {
        const bool inked =
            x < w.left + w.width && ink.count({x, w.top, x + 1, w.top + w.height}) > 0;
        if (inked && from < 0) from = x;
        if (!inked && from >= 0) {
            if (x - from >= 2) runs.emplace_back(from, x);
            from = -1;
        }
    }
    return runs;
}

// The word's box ends in a glyph set apart by a word space (wider than the gap between two
// digits): a sign Tesseract read into the amount, or inside its box and then dropped.
bool ends_in_separate_glyph(const ink_map& ink, const ocr_word& w) {
    const auto runs = column_runs(ink, w);
    if (runs.size() < 2) return false;
    const auto& [from, to] = runs.back();
    const int gap = from - runs[runs.size() - 2].second;
    return to - from >= w.height / 4 && to - from <= w.height && gap * 10 >= w.height * 3;
}

size_t code_points(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// A word space that Tesseract read through ("5m" for "5 m"), put back where every character
// stands as a glyph of its own and two of them lie a word space apart.
std::string respace(const ink_map& ink, const ocr_word& w, const std::string& text) {
    const auto runs = column_runs(ink, w);
    if (runs.size() < 2 || runs.size() != code_points(text)) return text;
    std::vector<std::string> chars;
    for (size_t i = 0; i < text.size();) {
        size_t len = 1;
        while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80)
            ++len;
        chars.push_back(text.substr(i, len));
        i += len;
    }
    auto digit = [](const std::string& c) {
        return c.size() == 1 && std::isdigit(static_cast<unsigned char>(c[0]));
    };
    auto letter = [](const std::string& c) {
        return c.size() > 1 || std::isalpha(static_cast<unsigned char>(c[0]));
    };
    // A word space is half a letter's height wide, and in a longer word twice the usual gap
    // between its glyphs (a monospaced "r" stands far from its neighbours without a space).
    std::vector<int> gaps;
    for (size_t g = 0; g + 1 < runs.size(); ++g) gaps.push_back(runs[g + 1].first - runs[g].second);
    std::vector<int> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const int usual = sorted[sorted.size() / 2];
    auto wide = [&](int gap) {
        return gap * 2 >= w.height && (gaps.size() < 3 || gap >= 2 * usual);
    };
    std::string out;
    for (size_t g = 0; g < chars.size(); ++g) {
        out += chars[g];
        if (g + 1 == chars.size()) break;
        // Only between a letter and a letter or digit: digits and punctuation of a narrow face
        // ("1" in a serif face, the comma of an amount) stand apart without being words.
        const bool pair = (letter(chars[g]) && (letter(chars[g + 1]) || digit(chars[g + 1]))) ||
                          (digit(chars[g]) && letter(chars[g + 1]));
        if (pair && wide(gaps[g])) out += ' ';
    }
    return out;
}

bool one_of(const std::string& s, std::initializer_list<const char*> set) {
    return std::any_of(set.begin(), set.end(), [&](const char* c) { return s == c; });
}

}  // namespace

long ink_map::count(const pixel_box& b) const {
    long n = 0;
    for (int y = std::max(0, b.y0); y < std::min(height, b.y1); ++y)
        for (int x = std::max(0, b.x0); x < std::min(width, b.x1); ++x)
            n += dark[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    return n;
}

value_shape _shape(const std::string& text) {
    static const std::regex rate(R"(%\d{1,3}(,\d+)?)"),
        signed_amount(R"(-?(\d{1,3}(\.\d{3})+|\d+),\d{2} (₺|TL))"), integer(R"(-?\d+)"),
        date(R"(\d{2}\.\d{2}\.\d{4})");
    if (std::regex_match(text, rate)) return value_shape::rate;
    if (std::regex_match(text, signed_amount)) return value_shape::signed_amount;
    if (std::regex_match(text, AMOUNT)) return value_shape::amount;
    if (std::regex_match(text, integer)) return value_shape::integer;
    if (std::regex_match(text, date)) return value_shape::date;
    return value_shape::other;
}

std::string _fix_signs(const std::vector<ocr_word>& words, const ink_map* ink) {
    std::vector<const ocr_word*> kept;
    std::vector<std::string> texts;
    for (const auto& w : words) {
        std::string t = trim(w.text);
        if (t.empty()) continue;
        kept.push_back(&w);
        texts.push_back(ink ? respace(*ink, w, t) : std::move(t));
    }
    if (texts.empty()) return {};
    const size_t n = texts.size();
    const ocr_word& last = *kept.back();
    std::smatch m;
    if (n >= 2 && std::regex_match(texts[n - 2], AMOUNT_AT_END)) {
        if (one_of(texts[n - 1], {"TE", "TI", "Tl", "T1", "7L", "IL", "TL.", "TL,"}) &&
            last.width < 3 * last.height)
            texts[n - 1] = "TL";
        else if (one_of(texts[n - 1], {"&", "#", "$", "£", "€", "»", "¢", "@", "*",  "§",  "4",
                                       "6", "8", "b", "t", "ł", "z", "Z", "%", "4%", "&%", "$%"}) &&
                 last.width <= last.height * 5 / 4)
            texts[n - 1] = "₺";
    } else if (std::regex_match(texts[n - 1], m, AMOUNT_GLUED)) {
        texts[n - 1] = m[1].str() + " ₺";
    } else if (ink && std::regex_match(texts[n - 1], m, AMOUNT_AND_ONE) &&
               ends_in_separate_glyph(*ink, last)) {
        texts[n - 1] = m[1].str() + " ₺";  // "426,204": the "4" stands a space apart
    } else if (ink && std::regex_match(texts[n - 1], AMOUNT)) {
        // Nothing read after the amount, yet a glyph's worth of ink stands beside it, inside the
        // word's box or just after it.
        const int h = last.height;
        const pixel_box right{last.left + last.width + 2, last.top, last.left + last.width + h,
                              last.top + h};
        if (h > 0 && (ends_in_separate_glyph(*ink, last) ||
                      ink->count(right) * 16 >= static_cast<long>(h) * h))
            texts[n - 1] += " ₺";
    }
    const ocr_word& first = *kept.front();
    if (ink && std::regex_match(texts[0], RATE)) {
        // A glyph before the rate that no letter of the reading accounts for: ink just left of
        // the box, or one wide glyph more inside it than the text has characters.
        const int h = first.height;
        const pixel_box left{first.left - h * 6 / 5, first.top, first.left - 2, first.top + h};
        const auto runs = column_runs(*ink, first);
        const bool extra = runs.size() == texts[0].size() + 1 &&
                           runs.front().second - runs.front().first >= h * 3 / 5;
        if (h > 0 && (extra || ink->count(left) * 16 >= static_cast<long>(h) * h))
            texts[0] = "%" + texts[0];
    } else if (ink && std::regex_match(texts[0], m, PERCENT_MISREAD)) {
        // "010", "Y8", "“010": a "%" read as something else. Its glyph is far wider than any digit.
        const std::string digits = m[2].str();
        const auto runs = column_runs(*ink, first);
        int widest_digit = 0;
        for (size_t k = 1; k < runs.size(); ++k)
            widest_digit = std::max(widest_digit, runs[k].second - runs[k].first);
        if (runs.size() == digits.size() + 1 &&
            (runs.front().second - runs.front().first) * 3 >= widest_digit * 4)
            texts[0] = "%" + digits;
    }
    std::string out;
    for (const auto& t : texts) out += (out.empty() ? "" : " ") + t;
    return out;
}

}  // namespace engine
