// The marks over a word's capitals, told on the grey page. A capital "I" read as "İ": Tesseract's
// Turkish model puts the dot on where the page prints none ("MERCIMEK" read "MERCİMEK", as
// registers and forms printed without Turkish letters write it). The dot, where printed, stands
// over the letters' tops; being small it blurs paler than the strokes, so it is looked for in the
// grey page, not in the ink maps. And the other way: a mark a small scan blurs away ("Iskonto",
// "lade" for "İade") put back where the page shows it.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "cells/utf8.hpp"
#include "ocr_stages.hpp"

namespace ocr {

namespace {

const std::string DOTTED_I = "İ";
// A word holding a small letter (whose ascenders reach as high as a dot) is no word in capitals;
// one holding a capital with a mark over it tells nothing of whether an "İ" has its dot.
const char* const MARKED_CAPITALS[] = {"Ü", "Ö", "Ğ", "Â", "Î", "Û", "Ê", "Ô", "É"};
const char* const SMALL_LETTERS[] = {"ı", "ş", "ç", "ğ", "ü", "ö", "â", "î", "û", "é"};
// The band over a glyph where a capital's dot stands, as shares of the letters' height above
// their tops: clear of the blur of the tops themselves, short of the line above.
constexpr double DOT_FROM = 0.08, DOT_TO = 0.45;
// A cedilla hangs under the letters' feet no deeper than this share of their height; the marks
// of a line set close under it may reach up to DOT_TO, and are told by their ink below this.
constexpr double CEDILLA_TO = 0.3;
// A dot darkens its band by this share of the word's contrast beyond what its neighbours'
// bands hold; a faint dot (a photo's thermal print) still does by half of it.
constexpr double DOT_DARKNESS = 0.25;
// Going up from a letter's top, a row darker by this share of the word's contrast than the one
// under it is ink of its own, not the letter's blur fading.
constexpr double VALLEY = 0.1;
// A dot put where Tesseract read none must darken its band by this share, over a glyph this many
// times narrower than the word's usual one or more (an "I" is a stroke; other capitals are wide).
constexpr double PLAIN_DOT = 0.5;
constexpr int NARROW_GLYPH = 2;
// Words of less contrast than this (grey levels) or letters smaller than this many pixels show
// no dot to measure; a word of fewer glyphs has no neighbours to hold a dot against.
constexpr int MIN_CONTRAST = 40;
constexpr int MIN_LETTER_HEIGHT = 10;
constexpr size_t MIN_GLYPHS = 3;
// The paper's and the ink's grey in a word's box: these shares of its pixels up and down.
constexpr double PAPER_RANK = 0.9, INK_RANK = 0.03;

// Whether the word is set in capitals; with `unmarked`, none of them marked either.
bool in_capitals(const std::string& text, bool unmarked = true) {
    for (unsigned char c : text)
        if (c < 0x80 && std::islower(c)) return false;
    const auto holds = [&](const char* m) { return text.find(m) != std::string::npos; };
    return std::none_of(std::begin(SMALL_LETTERS), std::end(SMALL_LETTERS), holds) &&
           !(unmarked &&
             std::any_of(std::begin(MARKED_CAPITALS), std::end(MARKED_CAPITALS), holds));
}

struct glyph_run {
    int x0 = 0, x1 = 0, top = 0, bottom = 0;
    int body = 0;  // the top of its letter, under a dot or accent standing apart
};

// The word's glyphs as runs of columns holding a pixel darker than `mid`, each with its top and
// bottom row in the box.
std::vector<glyph_run> glyph_runs(const gray_image& page, const pixel_box& b, int mid) {
    std::vector<glyph_run> runs;
    int from = -1;
    for (int x = b.x0; x <= b.x1; ++x) {
        int top = b.y1, bottom = b.y0;
        if (x < b.x1)
            for (int y = b.y0; y < b.y1; ++y)
                if (page.at(x, y) < mid) top = std::min(top, y), bottom = std::max(bottom, y + 1);
        const bool inked = top < b.y1;
        if (inked && from < 0) runs.push_back({x, x, top, bottom}), from = x;
        if (inked) {
            glyph_run& r = runs.back();
            r.x1 = x + 1, r.top = std::min(r.top, top), r.bottom = std::max(r.bottom, bottom);
        }
        if (!inked) from = -1;
    }
    std::erase_if(runs, [](const glyph_run& r) { return r.x1 - r.x0 < 2; });
    return runs;
}

// The top of the run's letter: under the last row clear of ink in the upper part of the run,
// where a dot or an accent stands apart.
int body_top(const gray_image& page, const glyph_run& r, int mid, int letters) {
    int body = r.top;
    const auto inked = [&](int y) {
        for (int x = r.x0; x < r.x1; ++x)
            if (page.at(x, y) < mid) return true;
        return false;
    };
    for (int y = r.top; y < std::min(r.bottom, r.top + static_cast<int>(DOT_TO * letters)); ++y)
        if (!inked(y)) body = y + 1;
    return body;
}

// The darkness (paper's grey less the darkest pixel's) of rows [y0, y1) over the run.
int band_darkness(const gray_image& page, const glyph_run& r, int y0, int y1, int paper) {
    int darkest = 255;
    for (int y = std::max(0, y0); y < std::min(page.height, y1); ++y)
        for (int x = r.x0; x < r.x1; ++x) darkest = std::min<int>(darkest, page.at(x, y));
    return std::max(0, paper - darkest);
}

}  // namespace

namespace {

// A word's glyphs on the grey page, with the paper's and the ink's grey in its box and the level
// between them; none where the word is too small or too faint to tell its glyphs apart.
struct word_glyphs {
    int paper = 0, ink = 0, mid = 0;
    std::vector<glyph_run> runs;
};
std::optional<word_glyphs> glyphs_of(const gray_image& page, const ocr_word& w) {
    const pixel_box b{std::max(0, w.left), std::max(0, w.top),
                      std::min(page.width, w.left + w.width),
                      std::min(page.height, w.top + w.height)};
    if (b.x1 - b.x0 < 2 || b.y1 - b.y0 < MIN_LETTER_HEIGHT) return std::nullopt;
    std::vector<unsigned char> greys;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) greys.push_back(page.at(x, y));
    std::sort(greys.begin(), greys.end());
    word_glyphs g;
    g.paper = greys[static_cast<size_t>(PAPER_RANK * (greys.size() - 1))];
    g.ink = greys[static_cast<size_t>(INK_RANK * (greys.size() - 1))];
    if (g.paper - g.ink < MIN_CONTRAST) return std::nullopt;
    g.mid = (g.paper + g.ink) / 2;
    g.runs = glyph_runs(page, b, g.mid);
    if (g.runs.size() < MIN_GLYPHS) return std::nullopt;
    return g;
}

// Per glyph of the word, how much darker the band over the letters' tops is over it than over the
// glyphs beside it, in shares of the word's contrast (a dot: DOT_DARKNESS or more), and the
// glyph's width. None where the word shows too little to tell.
struct over_glyph {
    double dot = 0;
    int width = 0;
    bool from_above = false;  // ink over it runs on up through the band's top: the line above's
    double under = 0;         // as `dot`, for the band under the letters' feet (a cedilla)
    bool from_below = false;  // ink under it reaches down past where a cedilla ends
};
std::optional<std::vector<over_glyph>> dots_over(const gray_image& page, const ocr_word& w) {
    std::optional<word_glyphs> word = glyphs_of(page, w);
    if (!word) return std::nullopt;
    const int paper = word->paper, ink = word->ink, mid = word->mid;
    std::vector<glyph_run>& runs = word->runs;
    std::vector<int> heights;
    for (const auto& r : runs) heights.push_back(r.bottom - r.top);
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    const int letters = heights[heights.size() / 2];
    if (letters < MIN_LETTER_HEIGHT) return std::nullopt;
    for (auto& r : runs) r.body = body_top(page, r, mid, letters);
    const auto darkness = [&](const glyph_run& r, int cap) {
        return band_darkness(page, r, cap - static_cast<int>(DOT_TO * letters),
                             cap - static_cast<int>(DOT_FROM * letters), paper);
    };
    const size_t n = runs.size();
    std::vector<over_glyph> dotted(n);
    for (size_t i = 0; i < n; ++i) {
        // Held against the two glyphs beside it (at an end, the next two), whose letters' tops
        // give the line there, drawn through them where it rises along a crumpled line.
        const size_t a = i == 0 ? 1 : i - 1, c = i == 0 ? 2 : i + 1 < n ? i + 1 : i - 2;
        const int line = i == 0       ? 2 * runs[1].body - runs[2].body
                         : i + 1 == n ? 2 * runs[a].body - runs[c].body
                                      : (runs[a].body + runs[c].body) / 2;
        const int cap = std::min({line, runs[a].body, runs[c].body});
        const int beside = std::min(darkness(runs[a], cap), darkness(runs[c], cap));
        const int band_top = cap - static_cast<int>(DOT_TO * letters);
        const bool through = band_darkness(page, runs[i], band_top - 1, band_top + 1, paper) >
                             DOT_DARKNESS * (paper - ink);
        // Under the feet, held against the higher of the two glyphs' feet beside it.
        const int base = std::min(runs[a].bottom, runs[c].bottom);
        const auto low = [&](const glyph_run& r, double from, double to) {
            return band_darkness(page, r, base + static_cast<int>(from * letters),
                                 base + static_cast<int>(to * letters), paper);
        };
        const int below =
            std::min(low(runs[a], DOT_FROM, CEDILLA_TO), low(runs[c], DOT_FROM, CEDILLA_TO));
        dotted[i] = {
            static_cast<double>(darkness(runs[i], cap) - beside) / (paper - ink),
            runs[i].x1 - runs[i].x0, through,
            static_cast<double>(low(runs[i], DOT_FROM, CEDILLA_TO) - below) / (paper - ink),
            low(runs[i], CEDILLA_TO, DOT_TO) > DOT_DARKNESS * (paper - ink)};
    }
    return dotted;
}

}  // namespace

std::string dotless_capital_i(const gray_image& page, const ocr_word& w, const std::string& text) {
    if (text.find(DOTTED_I) == std::string::npos || !in_capitals(text)) return text;
    const auto dotted = dots_over(page, w);
    if (!dotted || std::any_of(dotted->begin(), dotted->end(),
                               [](const over_glyph& g) { return g.dot >= DOT_DARKNESS; }))
        return text;
    std::string out;
    for (size_t i = 0; i < text.size();)
        if (text.compare(i, DOTTED_I.size(), DOTTED_I) == 0)
            out.push_back('I'), i += DOTTED_I.size();
        else
            out.push_back(text[i++]);
    return out;
}

namespace {

// The capitals that take a mark in Turkish, what they become with it, and whether it hangs
// under the letter (a cedilla) rather than over it.
struct markable_capital {
    std::string plain, marked;
    bool under = false;
};
const markable_capital MARKABLE[] = {{"I", DOTTED_I}, {"O", "Ö"},       {"U", "Ü"},
                                     {"G", "Ğ"},      {"S", "Ş", true}, {"C", "Ç", true}};

}  // namespace

std::string capital_dots_put_back(const gray_image& page, const ocr_word& w,
                                  const std::string& text, bool wide_capitals) {
    if (!in_capitals(text, false) ||
        std::none_of(std::begin(MARKABLE), std::end(MARKABLE),
                     [&](const auto& m) { return text.find(m.plain) != std::string::npos; }))
        return text;
    std::vector<std::string> letters;
    for (size_t i = 0; i < text.size();) {
        const size_t len = cells::utf8::decode(text, i).len;
        letters.push_back(text.substr(i, len));
        i += len;
    }
    // Only where each letter stands apart as a glyph of its own is the mark's letter known; the
    // mark added must be plain and end under the line above's reach. An "I" must be as narrow as
    // one (a speck of a 150 dpi scan over a wide glyph tells nothing); the other capitals are wide,
    // and their mark (two dots, a breve) wider than a speck.
    const auto dotted = dots_over(page, w);
    if (!dotted || dotted->size() != letters.size()) return text;
    std::vector<int> widths;
    for (const auto& g : *dotted) widths.push_back(g.width);
    std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
    const int usual = widths[widths.size() / 2];
    std::string out;
    for (size_t k = 0; k < letters.size(); ++k) {
        const over_glyph& g = (*dotted)[k];
        const auto m = std::find_if(std::begin(MARKABLE), std::end(MARKABLE),
                                    [&](const auto& c) { return c.plain == letters[k]; });
        if (m == std::end(MARKABLE) || (g.width * NARROW_GLYPH <= usual) != (m->plain == "I") ||
            (m->plain != "I" && !wide_capitals)) {
            out += letters[k];
            continue;
        }
        // An "I" is told by its narrow stroke; a wide capital's mark must end short of the lines
        // above and below, whose marks and cedillas may reach over it.
        const bool marked = m->under          ? g.under >= PLAIN_DOT && !g.from_below
                            : m->plain == "I" ? g.dot >= PLAIN_DOT
                                              : g.dot >= PLAIN_DOT && !g.from_above;
        out += marked ? m->marked : letters[k];
    }
    return out;
}

namespace {

// A word begun by a capital "I", "O" or "U" (or a small "l", which a dotted capital is read as)
// and going on in small letters: where the page prints a mark over its first letter, the word is
// "İade", "İskonto", "Ödeme", "Ürün" (the mark lost at 150 dpi); where none, it is "Irmak",
// "Orta", "Ulus" or "liman". The letter it becomes, or none.
const char* marked_capital(const std::string& text) {
    if (text.size() < 2) return nullptr;
    const unsigned char next = static_cast<unsigned char>(text[1]);
    const bool small = std::islower(next) || text.compare(1, 2, "ı") == 0 ||
                       text.compare(1, 2, "ş") == 0 || text.compare(1, 2, "ç") == 0 ||
                       text.compare(1, 2, "ğ") == 0 || text.compare(1, 2, "ü") == 0 ||
                       text.compare(1, 2, "ö") == 0;
    if (!small) return nullptr;
    switch (text[0]) {
        case 'I':
        case 'l':
            return "İ";
        case 'O':
            return "Ö";
        case 'U':
            return "Ü";
        default:
            return nullptr;
    }
}

}  // namespace

std::string lost_mark_put_back(const gray_image& page, const ocr_word& w, const std::string& text) {
    const char* marked = marked_capital(text);
    if (!marked) return text;
    std::optional<word_glyphs> word = glyphs_of(page, w);
    if (!word) return text;
    const int paper = word->paper, ink = word->ink, mid = word->mid;
    std::vector<glyph_run>& runs = word->runs;
    // The capital's own height measures the band, and the band starts over its top: where its
    // box ends, or higher where its ink (its blur, a box cut a row short) goes on. Nothing but
    // the mark may darken the band: the band over the next letter, a small one, and as wide a
    // band left of the capital are clear of it, where a line above is not.
    glyph_run& capital = runs[0];
    capital.body = body_top(page, capital, mid, capital.bottom - capital.top);
    const int letters = capital.bottom - capital.body;
    if (letters < MIN_LETTER_HEIGHT) return text;
    const int faint = paper - static_cast<int>(DOT_DARKNESS * (paper - ink));
    int top = capital.body;
    // It climbs while the rows above fade; where they darken again the fading was the JPEG's
    // blur in the gap under a dot.
    for (int below = band_darkness(page, capital, top, top + 1, paper); top > 0; --top) {
        const int d = band_darkness(page, capital, top - 1, top, paper);
        if (d <= paper - faint || d > below + static_cast<int>(VALLEY * (paper - ink))) break;
        below = d;
    }
    const int band_top = top - static_cast<int>(DOT_TO * letters);
    const auto darkness = [&](const glyph_run& r) {
        return band_darkness(page, r, band_top, top, paper);
    };
    // A mark ends within the band; ink that goes on up through its top is the line above's (the
    // cedilla of an "Ş" over the "O" under it).
    if (band_darkness(page, capital, band_top - 1, band_top + 1, paper) > paper - faint)
        return text;
    glyph_run left = capital;
    left.x1 = capital.x0 - 1;
    left.x0 = std::max(0, left.x1 - (capital.x1 - capital.x0));
    const int beside = std::max(darkness(runs[1]), left.x1 > left.x0 ? darkness(left) : 0);
    if (darkness(capital) - beside < DOT_DARKNESS * (paper - ink)) return text;
    return std::string(marked).append(text, 1);
}

}  // namespace ocr
