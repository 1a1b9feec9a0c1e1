// Which of two readings of one region is kept. Tesseract reads a region as a block, then as one
// line cut close round its words: the block keeps the page's word spaces, the close cut the
// marks of "Ö", "Ç" and "İ" on small print, so each is taken for what it reads better.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cells/utf8.hpp"
#include "ocr_stages.hpp"

namespace ocr {

namespace utf8 = cells::utf8;

namespace {

// White between two words of a line this share of their height or more is a word space: about a
// third in the faces offices print with, where the white between two letters is a tenth.
constexpr double SPACE_SHARE = 0.2;

// The words' texts joined by single spaces, Turkish letters folded to their plain Latin shapes,
// and how many were folded.
std::pair<std::string, int> folded(const std::vector<ocr_word>& words) {
    static const std::pair<const char*, const char*> FOLDS[] = {
        {"Ç", "C"}, {"ç", "c"}, {"Ş", "S"}, {"ş", "s"}, {"Ğ", "G"}, {"ğ", "g"},
        {"İ", "I"}, {"ı", "i"}, {"Ö", "O"}, {"ö", "o"}, {"Ü", "U"}, {"ü", "u"}};
    std::string text;
    for (const auto& w : words) text += (text.empty() ? "" : " ") + w.text;
    int marks = 0;
    for (const auto& [from, to] : FOLDS) {
        const std::string f = from;
        for (size_t at = text.find(f); at != std::string::npos; at = text.find(f, at)) {
            text.replace(at, f.size(), to);
            ++marks;
        }
    }
    return {text, marks};
}

std::string unspaced(std::string text) {
    std::erase(text, ' ');
    return text;
}

std::vector<std::string> code_points(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const size_t len = utf8::decode(text, i).len;
        if (text[i] != ' ') out.push_back(text.substr(i, len));
        i += len;
    }
    return out;
}

// `spaced`'s words with the letters of `marked`, which reads the same letters but for their
// marks and spaces: each word takes as many of them as it has.
std::vector<ocr_word> marks_into(std::vector<ocr_word> spaced,
                                 const std::vector<ocr_word>& marked) {
    std::string all;
    for (const auto& w : marked) all += w.text;
    const std::vector<std::string> letters = code_points(all);
    size_t next = 0;
    for (auto& w : spaced) {
        const size_t n = code_points(w.text).size();
        std::string text;
        for (size_t k = 0; k < n && next < letters.size(); ++k) text += letters[next++];
        w.text = std::move(text);
    }
    return spaced;
}

// After how many letters a reading puts a space, with whether the page shows one there: white
// between the two words' boxes of at least SPACE_SHARE of their height, or a new line.
std::vector<std::pair<size_t, bool>> spaces_of(const std::vector<ocr_word>& words) {
    std::vector<std::pair<size_t, bool>> out;
    size_t letters = 0;
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        letters += code_points(words[i].text).size();
        const ocr_word &a = words[i], &b = words[i + 1];
        const int h = std::max(a.height, b.height);
        const bool other_line = std::abs((a.top + a.height / 2) - (b.top + b.height / 2)) > h / 2;
        const int gap = b.left - (a.left + a.width);
        out.push_back({letters, other_line || gap >= SPACE_SHARE * h});
    }
    return out;
}

// How many spaces a reading misplaces against the page: those it puts where the page shows none,
// and those it leaves out where the other reading put one that the page shows.
size_t misplaced(const std::vector<std::pair<size_t, bool>>& own,
                 const std::vector<std::pair<size_t, bool>>& other) {
    size_t wrong = 0;
    for (const auto& [at, shown] : own) wrong += !shown;
    for (const auto& [at, shown] : other)
        wrong += shown && std::none_of(own.begin(), own.end(),
                                       [at = at](const auto& s) { return s.first == at; });
    return wrong;
}

}  // namespace

double mean_conf(const std::vector<ocr_word>& words) {
    double sum = 0;
    int n = 0;
    for (const auto& w : words)
        if (w.conf >= 0) sum += w.conf, ++n;
    return n ? sum / n : -1;
}

std::vector<ocr_word> preferred_reading(std::vector<ocr_word> fresh, std::vector<ocr_word> kept,
                                        bool marks_only, bool spaces_shown) {
    const auto [ff, fm] = folded(fresh);
    const auto [kf, km] = folded(kept);
    if (!spaces_shown) {
        if (ff == kf && fm != km) return fm > km ? fresh : kept;
        return mean_conf(fresh) > mean_conf(kept) ? fresh : kept;
    }
    if (unspaced(ff) == unspaced(kf)) {
        // The same letters. Tesseract drops a cedilla or a dot far more often than it invents
        // one (the page read as a whole gives "Celik", the cell alone "Çelik"), so the marks of
        // the one with more are kept; and the spaces of the one that misplaces fewer of those
        // the page shows: either may join "200 TL" or "Mal / Hizmet".
        if (ff == kf) return fm > km ? fresh : kept;
        const auto fs = spaces_of(fresh), ks = spaces_of(kept);
        const size_t fresh_wrong = misplaced(fs, ks), kept_wrong = misplaced(ks, fs);
        std::vector<ocr_word>& spaced = fresh_wrong < kept_wrong ? fresh : kept;
        const std::vector<ocr_word>& marked = fm > km ? fresh : kept;
        return &spaced == &marked ? spaced : marks_into(std::move(spaced), marked);
    }
    if (marks_only) return kept;
    return mean_conf(fresh) > mean_conf(kept) ? fresh : kept;
}

}  // namespace ocr
