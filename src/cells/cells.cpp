#include "cells/cells.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "cells/cell_view.hpp"
#include "cells/sheet.hpp"
#include "cells/utf8.hpp"

namespace cells {

namespace {

struct bounds {
    std::size_t begin = 0, end = 0;
};

bool ascii_space(unsigned char b) { return b == ' ' || (b >= 0x09 && b <= 0x0D); }

// The part of s without Unicode white space at either end. Looks at the ends only.
bounds trimmed(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const auto byte = static_cast<unsigned char>(s[begin]);
        if (byte < 0x80) {
            if (!ascii_space(byte)) break;
            ++begin;
            continue;
        }
        const auto d = utf8::decode(s, begin);
        if (!utf8::is_white_space(d.cp)) break;
        begin += d.len;
    }
    std::size_t end = s.size();
    while (end > begin) {
        const auto byte = static_cast<unsigned char>(s[end - 1]);
        if (byte < 0x80) {
            if (!ascii_space(byte)) break;
            --end;
            continue;
        }
        // Back to the lead byte of the last sequence (at most four bytes).
        std::size_t lead = end - 1;
        while (lead > begin && end - lead < 4 &&
               (static_cast<unsigned char>(s[lead]) & 0xC0) == 0x80) {
            --lead;
        }
        const auto d = utf8::decode(s, lead);
        if (lead + d.len != end || !utf8::is_white_space(d.cp)) break;
        end = lead;
    }
    return begin < end ? bounds{begin, end} : bounds{};
}

std::size_t digit_run(std::string_view a, std::size_t i) {
    std::size_t n = 0;
    while (i + n < a.size() && a[i + n] >= '0' && a[i + n] <= '9') ++n;
    return n;
}

// "-?\d{1,3}(\.\d{3})*(,\d+)?$" over the ASCII image; `separated` tells whether a "." or ","
// was met. A group of three digits may only be followed by ".", "," or the end, so the match
// needs no backtracking.
bool fits_turkish(std::string_view a, bool& separated) {
    std::size_t i = (!a.empty() && a[0] == '-') ? 1 : 0;
    const std::size_t lead = digit_run(a, i);
    if (lead < 1 || lead > 3) return false;
    i += lead;
    separated = false;
    while (i < a.size() && a[i] == '.') {
        if (digit_run(a, i + 1) != 3) return false;
        i += 4;
        separated = true;
    }
    if (i < a.size() && a[i] == ',') {
        const std::size_t frac = digit_run(a, i + 1);
        if (frac == 0) return false;
        i += 1 + frac;
        separated = true;
    }
    return i == a.size();
}

// "-?\d+(\.\d+)?$" over the ASCII image.
bool fits_plain(std::string_view a) {
    std::size_t i = (!a.empty() && a[0] == '-') ? 1 : 0;
    const std::size_t whole = digit_run(a, i);
    if (whole == 0) return false;
    i += whole;
    if (i == a.size()) return true;
    if (a[i] != '.') return false;
    const std::size_t frac = digit_run(a, i + 1);
    return frac > 0 && i + 1 + frac == a.size();
}

// The nearest double to a decimal text of digits, "-" and at most one ".";
// nothing when the value lies beyond the range of a double.
std::optional<double> read_double(std::string_view a) {
    double v = 0;
    const auto r = std::from_chars(a.data(), a.data() + a.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        const std::size_t start = (a[0] == '-') ? 1 : 0;
        for (std::size_t i = start; i < a.size() && a[i] != '.'; ++i) {
            if (a[i] != '0') return std::nullopt;  // too large
        }
        return a[0] == '-' ? -0.0 : 0.0;  // too small: the nearest double is zero
    }
    if (r.ec != std::errc{}) return std::nullopt;
    return v;
}

// Identifiers written with digits: a leading 0 directly before another digit ("0015", "0532 123
// 45 67") or an integer of IDENTIFIER_DIGITS digits or more without "." or "," (barcodes, account
// numbers). As numbers they would lose their leading zeros or, past 15 digits, their last
// digits, and Excel would show them as 8,69742E+12: they stay texts. Spaces do not count as
// separators here, so a card number written in groups of four stays a text too.
constexpr std::size_t IDENTIFIER_DIGITS = 12;

bool identifier(std::string_view image) {
    const std::size_t start = (!image.empty() && image[0] == '-') ? 1 : 0;
    const std::size_t digits = digit_run(image, start);
    if (digits >= 2 && image[start] == '0') return true;
    return digits >= IDENTIFIER_DIGITS && start + digits == image.size();
}

// The number that a trimmed cell text stands for, if any. With `identifiers_stay_text`,
// identifier() texts are no numbers.
std::optional<cell_value> read_number(std::string_view text, bool identifiers_stay_text) {
    // The compact text's ASCII image: spaces (and the line feeds that became spaces) dropped,
    // every decimal digit replaced by its ASCII digit. It is never longer than the text; short
    // texts use the stack. Most texts fail at their first character.
    char small[64];
    std::string large;
    char* a = small;
    if (text.size() > sizeof small) {
        large.resize(text.size());
        a = large.data();
    }
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ++i;
            if (byte == ' ' || byte == '\n') continue;
            if ((byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == ',') {
                a[n++] = static_cast<char>(byte);
                continue;
            }
            return std::nullopt;
        }
        const auto d = utf8::decode(text, i);
        i += d.len;
        const int digit = utf8::decimal_digit(d.cp);
        if (digit < 0) return std::nullopt;
        a[n++] = static_cast<char>('0' + digit);
    }
    const std::string_view image(a, n);
    if (identifiers_stay_text && identifier(image)) return std::nullopt;
    bool separated = false;
    if (fits_turkish(image, separated) && separated) {
        // Thousands dots dropped and the decimal comma made a point, in place.
        std::size_t k = 0;
        for (char c : image) {
            if (c != '.') a[k++] = c == ',' ? '.' : c;
        }
        if (auto v = read_double(std::string_view(a, k))) return cell_value{*v};
        return std::nullopt;
    }
    if (!fits_plain(image)) return std::nullopt;
    // Up to 15 digits without a point, the nearest double is the integer itself.
    if (n <= 15 && image.find('.') == std::string_view::npos) {
        long long i = 0;
        std::from_chars(a, a + n, i);
        return cell_value{i};
    }
    const auto v = read_double(image);
    if (!v) return std::nullopt;
    // 2^63 is exactly representable; whole values at or beyond it stay reals.
    constexpr double LIMIT = 9223372036854775808.0;
    if (std::trunc(*v) == *v && *v >= -LIMIT && *v < LIMIT) {
        return cell_value{static_cast<long long>(*v)};
    }
    return cell_value{*v};
}

// Writes the text form of a real into out (at least 32 chars); returns its length.
std::size_t real_text(double v, char* out) {
    const auto put = [&](std::string_view s) {
        s.copy(out, s.size());
        return s.size();
    };
    if (std::isnan(v)) return put("nan");
    if (std::isinf(v)) return put(v < 0 ? "-inf" : "inf");
    char sci[32];
    const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    // sci is "[-]d[.ddd]e±xx" with the shortest digits that read back as v.
    const char* p = sci;
    std::size_t n = 0;
    if (*p == '-') out[n++] = *p++;
    char digits[20];
    std::size_t nd = 0;
    for (; *p != 'e'; ++p) {
        if (*p != '.') digits[nd++] = *p;
    }
    ++p;  // 'e'
    const bool negative_exp = *p == '-';
    int exp = 0;
    std::from_chars(p + 1, r.ptr, exp);
    if (negative_exp) exp = -exp;
    if (exp < -4 || exp >= 16) {
        out[n++] = digits[0];
        if (nd > 1) {
            out[n++] = '.';
            for (std::size_t k = 1; k < nd; ++k) out[n++] = digits[k];
        }
        out[n++] = 'e';
        out[n++] = negative_exp ? '-' : '+';
        const int mag = negative_exp ? -exp : exp;
        if (mag < 10) out[n++] = '0';
        n = static_cast<std::size_t>(std::to_chars(out + n, out + n + 4, mag).ptr - out);
    } else if (exp < 0) {
        out[n++] = '0';
        out[n++] = '.';
        for (int k = -1; k > exp; --k) out[n++] = '0';
        for (std::size_t k = 0; k < nd; ++k) out[n++] = digits[k];
    } else {
        const auto whole = static_cast<std::size_t>(exp) + 1;
        for (std::size_t k = 0; k < std::max(nd, whole); ++k) {
            if (k == whole) out[n++] = '.';
            out[n++] = k < nd ? digits[k] : '0';
        }
        if (nd <= whole) {
            out[n++] = '.';
            out[n++] = '0';
        }
    }
    return n;
}

}  // namespace

std::string text_form(const cell_value& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<long long>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        char buf[32];
        return std::string(buf, real_text(*d, buf));
    }
    return {};
}

cell_view clean_view(const cell_value& v, std::string& scratch) {
    if (std::holds_alternative<std::monostate>(v)) return std::string_view{};
    std::string_view text;
    const auto* typed = std::get_if<std::string>(&v);
    if (typed) {
        text = *typed;
    } else {
        scratch = text_form(v);
        text = scratch;
    }
    // Line feeds are white space, so trimming before turning them into spaces is the same.
    const bounds b = trimmed(text);
    if (b.begin == b.end) return std::string_view{};
    const bool to_end = b.end == text.size();
    text = text.substr(b.begin, b.end - b.begin);
    // A number that arrives as a number has no leading zeros left to keep: it stays a number.
    if (auto number = read_number(text, typed != nullptr)) {
        if (auto i = std::get_if<long long>(&*number)) return *i;
        return std::get<double>(*number);
    }
    const bool line_feeds = text.find('\n') != std::string_view::npos;
    if (to_end && !line_feeds) return text;  // already followed by the input's NUL
    if (text.data() != scratch.data()) scratch.assign(text);
    scratch.resize(text.size());
    for (char& c : scratch) {
        if (c == '\n') c = ' ';
    }
    return std::string_view(scratch);
}

cell_view as_view(const cell_value& normalised) {
    switch (normalised.index()) {
        case 1:
            return std::get<long long>(normalised);
        case 2:
            return std::get<double>(normalised);
        case 3:
            return std::string_view(std::get<std::string>(normalised));
        default:
            return std::string_view{};
    }
}

cell_value clean(const cell_value& v) {
    std::string scratch;
    const cell_view view = clean_view(v, scratch);
    if (auto i = std::get_if<long long>(&view)) return *i;
    if (auto d = std::get_if<double>(&view)) return *d;
    if (auto t = std::get_if<std::string_view>(&view)) return std::string(*t);
    return std::string{};
}

bool is_blank(const cell_value& v) {
    if (std::holds_alternative<std::monostate>(v)) return true;
    if (auto s = std::get_if<std::string>(&v)) {
        const bounds b = trimmed(*s);
        return b.begin == b.end;
    }
    return false;
}

std::string trim(const std::string& s) {
    const bounds b = trimmed(s);
    return s.substr(b.begin, b.end - b.begin);
}

std::string rtrim(const std::string& s) {
    const bounds b = trimmed(s);
    return b.begin == b.end ? std::string{} : s.substr(0, b.end);
}

namespace {

// Digits in groups of three with "." between them, as Turkish writes counts.
std::string grouped(int n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::string missing_pages_text(int first, int last) {
    if (first == last) return "Sayfa " + grouped(first) + " okunamadı";
    return "Sayfa " + grouped(first) + "–" + grouped(last) + " okunamadı";
}

}  // namespace cells
