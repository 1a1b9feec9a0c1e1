// Rows printed in a typewriter face. Their letters stand a fixed pitch apart and a space is as
// wide as a letter, twice what a text face's is: read with the page's usual space, the words of
// one phrase ("Kuzey Katılım Bankası", an IBAN's groups) would stand apart as columns do, where
// the digital page's own space joins them.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "cells/utf8.hpp"
#include "ocr_stages.hpp"

namespace ocr {

namespace utf8 = cells::utf8;

namespace {

// A word's ink is its letters' pitches less the side bearings of its first and last letter:
// about a tenth of the size in Courier-, DejaVu- and Liberation-like typewriter faces.
constexpr double BEARINGS_PER_SIZE = 0.1;
// Typewriter faces set letters 0.6 of their size apart; measured on a scan's cap heights the
// pitch comes out within this range. Text faces' letters average 0.45–0.55 of the size.
constexpr double LEAST_PITCH = 0.54, MOST_PITCH = 0.72;
// Every measured word's width lies within this many pitches of its letters' count times the
// pitch: a typewriter row's words miss by a tenth, a text face's row of words as long by a
// fifth or more (its letters' widths differ by half a size).
constexpr double WIDTH_MISS = 0.16;
// One word may miss by this much: a word begun and ended by letters that fill their cells
// ("Yatırım") has next to no side bearings.
constexpr double ONE_WORD_MISS = 0.25;
// Words measured: at least this many letters each, and at least this many different ones, two of
// them holding letters (a row of one date and time repeated, or of digits alone, which text
// faces set at a fixed width too, tells nothing).
constexpr size_t LEAST_LETTERS = 3, LEAST_WORDS = 4, LEAST_LETTER_WORDS = 2;

bool holds_letter(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const utf8::decoded d = utf8::decode(text, i);
        i += d.len;
        if (d.cp >= 0x80 ? d.cp >= 0xC0 : std::isalpha(static_cast<int>(d.cp)) != 0) return true;
    }
    return false;
}

}  // namespace

typewriter_row monospace_pitch(const std::vector<const ocr_word*>& row, double size_px) {
    std::vector<std::pair<double, size_t>> measured;  // width, letters
    std::vector<std::string> texts;
    size_t with_letters = 0;
    for (const ocr_word* w : row) {
        const size_t n = utf8::length(w->text);
        if (n < LEAST_LETTERS) continue;
        measured.push_back({w->width, n});
        if (std::find(texts.begin(), texts.end(), w->text) == texts.end()) {
            texts.push_back(w->text);
            with_letters += holds_letter(w->text);
        }
    }
    if (texts.size() < LEAST_WORDS || with_letters < LEAST_LETTER_WORDS) return {};
    const double bearings = BEARINGS_PER_SIZE * size_px;
    std::vector<double> pitches;
    for (const auto& [width, n] : measured) pitches.push_back((width + bearings) / n);
    std::nth_element(pitches.begin(),
                     pitches.begin() + static_cast<std::ptrdiff_t>(pitches.size() / 2),
                     pitches.end());
    const double pitch = pitches[pitches.size() / 2];
    if (pitch < LEAST_PITCH * size_px || pitch > MOST_PITCH * size_px) return {};
    size_t missed = 0;
    for (const auto& [width, n] : measured) {
        const double miss = std::abs(width + bearings - pitch * static_cast<double>(n)) / pitch;
        if (miss > ONE_WORD_MISS || (miss > WIDTH_MISS && ++missed > 1)) return {};
    }
    return {pitch, bearings / 2};
}

}  // namespace ocr
