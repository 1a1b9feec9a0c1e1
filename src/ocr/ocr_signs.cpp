// Currency and percent signs that Tesseract's models misread or drop. The models know no "₺":
// it comes out as "&", "#", "4", "6" or nothing, and a "%" before a rate is sometimes dropped.
// A sign is put back only where the page shows one: a separate glyph-sized box after an
// amount, or ink beside a number that no word covers.
#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>

#include "cells/cells.hpp"
#include "ocr_stages.hpp"

namespace ocr {

using cells::trim;

std::vector<hole> holes_in(const ink_map& ink, const pixel_box& b, int widen) {
    const int w = b.x1 - b.x0, h = b.y1 - b.y0;
    std::vector<hole> out;
    if (w <= 2 || h <= 2) return out;
    // Ink widened sideways by `widen` pixels: thin arcs that the scan broke close up again.
    std::vector<char> inked(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink.dark[static_cast<size_t>(b.y0 + y) * static_cast<size_t>(ink.width) +
                         static_cast<size_t>(b.x0 + x)])
                for (int k = std::max(0, x - widen); k <= std::min(w - 1, x + widen); ++k)
                    inked[static_cast<size_t>(y) * w + k] = 1;
    auto dark = [&](int x, int y) { return inked[static_cast<size_t>(y) * w + x] != 0; };
    std::vector<char> seen(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (dark(x, y) || seen[static_cast<size_t>(y) * w + x]) continue;
            hole piece;
            piece.y0 = b.y1;
            double sx = 0, sy = 0;
            bool edge = false;
            stack.push_back({x, y});
            seen[static_cast<size_t>(y) * w + x] = 1;
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                ++piece.n, sx += cx, sy += cy;
                piece.x1 = std::max(piece.x1, b.x0 + cx + 1);
                piece.y0 = std::min(piece.y0, b.y0 + cy),
                piece.y1 = std::max(piece.y1, b.y0 + cy + 1);
                edge = edge || cx == 0 || cy == 0 || cx == w - 1 || cy == h - 1;
                const std::pair<int, int> around[] = {
                    {cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}};
                for (const auto& [nx, ny] : around) {
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || dark(nx, ny)) continue;
                    char& s = seen[static_cast<size_t>(ny) * w + nx];
                    if (s) continue;
                    s = 1;
                    stack.push_back({nx, ny});
                }
            }
            if (edge || piece.n < 3) continue;
            piece.cx = b.x0 + sx / static_cast<double>(piece.n);
            piece.cy = b.y0 + sy / static_cast<double>(piece.n);
            out.push_back(piece);
        }
    std::sort(out.begin(), out.end(), [](const hole& p, const hole& q) { return p.cx < q.cx; });
    return out;
}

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

namespace {

const std::regex AMOUNT(R"(-?(\d{1,3}(\.\d{3})+|\d+),\d{2})");
const std::regex AMOUNT_AT_END(R"(.*-?(\d{1,3}(\.\d{3})+|\d+),\d{2})");
// An amount with a symbol glued on where "₺" stood; digits glued on are left alone, since an
// amount may have more than two decimals.
const std::regex AMOUNT_GLUED(R"((-?(\d{1,3}(\.\d{3})+|\d+),\d{2})(&|#|\$|£|€|»|%|¢|@|\*|§))");
const std::regex RATE(R"(\d{1,2}(,\d{1,2})?)");
const std::regex PERCENT_MISREAD(R"((0|9|4|Y|y|“|"|°|“0|"0)(\d{1,2}))");
const std::regex PERCENT_MISREAD_LONG(R"([^\s%]{1,2}[0-9lIoO]{1,2}(,[0-9]{1,2})?)");

const std::regex AMOUNT_AND_ONE(R"((-?(\d{1,3}(\.\d{3})+|\d+),\d{2})\S)");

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

// An amount and its "TL" read as one word ("200TL") are two where the widest white in the word,
// a quarter of its height or more (a narrow face's space), stands before its last two glyphs;
// some layouts print them glued ("17.000,00TL"). Grey print falls apart into more pieces than
// it has characters, so only the unit's two are counted.
const std::regex AMOUNT_GLUED_TL(R"(-?(\d{1,3}(\.\d{3})+|\d+)(,\d{2})?TL)");
bool unit_apart(const std::vector<std::pair<int, int>>& runs, int height) {
    if (runs.size() < 3) return false;
    const size_t before = runs.size() - 2;
    int widest = 0;
    for (size_t g = 0; g + 1 < runs.size(); ++g)
        if (g + 1 != before) widest = std::max(widest, runs[g + 1].first - runs[g].second);
    const int gap = runs[before].first - runs[before - 1].second;
    return gap > widest && gap * 4 >= height;
}

// A word space that Tesseract read through ("5m" for "5 m"), put back where every character
// stands as a glyph of its own and two of them lie a word space apart.
std::string respace(const ink_map& ink, const ocr_word& w, const std::string& text) {
    const auto runs = column_runs(ink, w);
    if (std::regex_match(text, AMOUNT_GLUED_TL) && unit_apart(runs, w.height))
        return text.substr(0, text.size() - 2) + " TL";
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
    // Between an amount's last digit and its unit ("200 TL") a third of the height will do: the
    // white a word space leaves in a sans face, where a digit set against a letter leaves a tenth.
    auto wide = [&](int gap, bool unit) {
        return (unit ? gap * 3 >= w.height : gap * 2 >= w.height) &&
               (gaps.size() < 3 || gap >= 2 * usual);
    };
    std::string out;
    for (size_t g = 0; g < chars.size(); ++g) {
        out += chars[g];
        if (g + 1 == chars.size()) break;
        // Only between a letter and a letter or digit: digits and punctuation of a narrow face
        // ("1" in a serif face, the comma of an amount) stand apart without being words.
        const bool pair = (letter(chars[g]) && (letter(chars[g + 1]) || digit(chars[g + 1]))) ||
                          (digit(chars[g]) && letter(chars[g + 1]));
        if (pair && wide(gaps[g], digit(chars[g]))) out += ' ';
    }
    return out;
}

// Whether the word's first two holes are a "%"'s rings: the first at the word's left, the
// second lower and to the right of it, more apart in height than the holes of any two digits
// ("96" comes nearest). Heights are the sign's own, measured on the columns the rings take,
// since a rate's comma reaches below the line ("%18,50").
bool rings_of_sign(const ink_map& ink, const pixel_box& word, const hole& a, const hole& c) {
    const int h = word.y1 - word.y0;
    int sign_top = word.y1, sign_bottom = word.y0;
    for (int y = word.y0; y < word.y1; ++y)
        for (int x = word.x0; x < c.x1; ++x)
            if (ink.dark[static_cast<size_t>(y) * static_cast<size_t>(ink.width) +
                         static_cast<size_t>(x)]) {
                sign_top = std::min(sign_top, y), sign_bottom = std::max(sign_bottom, y + 1);
                break;
            }
    if (a.cx - word.x0 > 0.6 * h || c.cx - a.cx < 0.2 * h) return false;
    const double dy = c.cy - a.cy, sign_h = sign_bottom - sign_top;
    if (dy >= 0.45 * sign_h) return true;
    // Arial's rings are tall ovals, less apart in height; its slash joins them, where two digits
    // leave a blank column between them.
    if (dy < 0.35 * sign_h) return false;
    for (int x = static_cast<int>(a.cx); x <= static_cast<int>(c.cx); ++x)
        if (ink.count({x, word.y0, x + 1, word.y1}) == 0) return false;
    return true;
}

// "2610", "9620", "610", "Yol", "1", "920,00": a "%" read as one or two other characters, or
// dropped inside the word's box. A "%" shows as two rings at the word's left (rings_of_sign);
// the glyphs right of them are the rate's. Empty when the ink does not show that.
std::string rate_behind_rings(const ink_map& ink, const ocr_word& w, const std::string& text) {
    pixel_box b{std::max(0, w.left), std::max(0, w.top), std::min(ink.width, w.left + w.width),
                std::min(ink.height, w.top + w.height)};
    // The word's own ink, tightened, is what heights are measured against.
    int top = b.y1, bottom = b.y0, left = b.x1, right = b.x0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x)
            if (ink.dark[static_cast<size_t>(y) * static_cast<size_t>(ink.width) +
                         static_cast<size_t>(x)]) {
                top = std::min(top, y), bottom = std::max(bottom, y + 1);
                left = std::min(left, x), right = std::max(right, x + 1);
            }
    const int h = bottom - top;
    if (h < 8 || right - left < h / 2) return {};
    const pixel_box tight{left, top, right, bottom};
    // Widened first (thin arcs a scan broke), then as they stand (Arial's small rings close up
    // when widened).
    std::optional<hole> lower;
    for (int widen : {std::max(1, h / 12), 0}) {
        const auto holes = holes_in(ink, tight, widen);
        if (holes.size() >= 2 && rings_of_sign(ink, tight, holes[0], holes[1])) {
            lower = holes[1];
            break;
        }
    }
    if (!lower) return {};
    const hole& c = *lower;
    // The rate's glyphs start at the first blank column after the lower ring.
    int from = c.x1;
    auto column_inked = [&](int x) {
        for (int y = top; y < bottom; ++y)
            if (ink.dark[static_cast<size_t>(y) * static_cast<size_t>(ink.width) +
                         static_cast<size_t>(x)])
                return true;
        return false;
    };
    while (from < right && column_inked(from)) ++from;
    ocr_word after;
    after.left = from, after.top = top, after.width = right - from, after.height = h;
    const size_t tail = from < right ? column_runs(ink, after).size() : 0;
    const size_t chars = code_points(text);
    if (tail == 0 || tail > chars || chars - tail > 2) return {};
    std::string digits;
    size_t seen = 0;
    for (char ch : text) {
        if ((static_cast<unsigned char>(ch) & 0xC0) == 0x80 || seen++ < chars - tail) continue;
        digits += ch == 'l' || ch == 'I' ? '1' : ch == 'o' || ch == 'O' ? '0' : ch;
    }
    return std::regex_match(digits, RATE) ? "%" + digits : std::string();
}

// "% 20": the sign, a glyph as wide as half the word's height, stands a word space (wider than
// the bearings between glyphs, a "1" in a face of even digits included) before the rate's digits,
// which Tesseract reads as one word with it.
constexpr double SIGN_SPACE = 0.33;
bool sign_stands_apart(const ink_map& ink, const ocr_word& w) {
    const auto runs = column_runs(ink, w);
    if (runs.size() < 2 || (runs[0].second - runs[0].first) * 2 < w.height) return false;
    return runs[1].first - runs[0].second >= SIGN_SPACE * w.height;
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

value_shape shape_of(const std::string& text) {
    static const std::regex rate(R"(% ?\d{1,3}(,\d+)?)"),
        signed_amount(R"(-?(\d{1,3}(\.\d{3})+|\d+),\d{2} (₺|TL))"), integer(R"(-?\d+)"),
        date(R"(\d{2}\.\d{2}\.\d{4})");
    if (std::regex_match(text, rate)) return value_shape::rate;
    if (std::regex_match(text, signed_amount)) return value_shape::signed_amount;
    if (std::regex_match(text, AMOUNT)) return value_shape::amount;
    if (std::regex_match(text, integer)) return value_shape::integer;
    if (std::regex_match(text, date)) return value_shape::date;
    return value_shape::other;
}

namespace {

// The currency after an amount, the cell's last word `last`: a "TL" or a "₺" misread, glued on,
// or not read at all where its glyph's ink stands beside the amount.
void currency_put_back(std::vector<std::string>& texts, const ocr_word& last, const ink_map* ink) {
    const size_t n = texts.size();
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
}

}  // namespace

std::string fix_signs(const std::vector<ocr_word>& words, const ink_map* ink) {
    std::vector<const ocr_word*> kept;
    std::vector<std::string> texts;
    for (const auto& w : words) {
        std::string t = trim(w.text);
        if (t.empty()) continue;
        kept.push_back(&w);
        texts.push_back(ink ? respace(*ink, w, zeros_put_back(*ink, w, t)) : std::move(t));
    }
    if (texts.empty()) return {};
    // A rate ("% 20,00") carries no currency: ink beside it is a rule's remnant or the next cell.
    if (texts[0].front() != '%') currency_put_back(texts, *kept.back(), ink);
    const ocr_word& first = *kept.front();
    std::smatch m;
    std::string ringed;
    if (ink &&
        (std::regex_match(texts[0], PERCENT_MISREAD_LONG) || std::regex_match(texts[0], RATE)))
        ringed = rate_behind_rings(*ink, first, texts[0]);
    if (!ringed.empty()) {
        texts[0] = ringed;
    } else if (ink && std::regex_match(texts[0], RATE)) {
        // A glyph before the rate that no letter of the reading accounts for: ink just left of
        // the box, or one wide glyph more inside it than the text has characters.
        const int h = first.height;
        const pixel_box left{first.left - h * 6 / 5, first.top, first.left - 2, first.top + h};
        const auto runs = column_runs(*ink, first);
        const bool extra = runs.size() == texts[0].size() + 1 &&
                           runs.front().second - runs.front().first >= h * 3 / 5;
        if (h > 0 && extra) {
            texts[0] = "%" + texts[0];
        } else if (h > 0 && ink->count(left) * 16 >= static_cast<long>(h) * h) {
            // The sign's ink stands before the word: a word space from it ("% 20") or not. Only
            // a glyph as wide as a "%" tells.
            int edge = left.x1;
            while (edge > left.x0 && ink->count({edge - 1, left.y0, edge, left.y1}) == 0) --edge;
            int start = edge;
            while (start > left.x0 && ink->count({start - 1, left.y0, start, left.y1}) > 0) --start;
            const bool apart = (edge - start) * 2 >= h && first.left - edge >= SIGN_SPACE * h;
            texts[0] = (apart ? "% " : "%") + texts[0];
        }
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
    if (ink && texts[0].size() > 1 && texts[0][0] == '%' &&
        std::isdigit(static_cast<unsigned char>(texts[0][1])) && sign_stands_apart(*ink, first))
        texts[0].insert(1, " ");
    std::string out;
    for (const auto& t : texts) out += (out.empty() ? "" : " ") + t;
    return out;
}

}  // namespace ocr
