// Ink that is no text: logos, QR and bar codes, stamps and signatures. Tesseract reads them as
// words of noise ("zi Ml ei") that would become cells; they are found as pieces of ink far
// taller than the page's letters, and the words read inside them go unless read surely.
#include <algorithm>
#include <cstdio>
#include <numeric>

#include "ocr_stages.hpp"

namespace ocr {

namespace {

// A connected piece of ink this many usual word heights tall is no letter: a QR code's modules
// run together, a bar code's bars, a signature's strokes and a logo stand that tall, while a
// title is set at most about twice the size of the text under it.
constexpr double FIGURE_HEIGHTS = 2.5;
// A tall piece at most this many word heights wide is a line: a rule's remnant, or a bar.
constexpr double LINE_WIDTH = 0.5;
// Figures closer than this many word heights are one (a bar code's bars, a logo's parts).
constexpr double FIGURE_JOIN = 1.0;
// Pieces closer to a figure than this many word heights are part of it (white between a code's
// modules is narrower, between a figure and the text beside it wider); a few rounds take in
// what the pieces taken leave close.
constexpr double FIGURE_TOUCH = 0.3;
constexpr int FIGURE_ROUNDS = 8;
// A piece of the paler ink this densely inked over its box is a code (a QR code's modules fill
// half of it); text, even bold and set tight, fills far less of the box round its lines.
constexpr double CODE_DENSITY = 0.4;
// A word inside a figure stays only when read this surely with letters or digits: a title set
// large enough to count as a figure reads clean, noise read into a code does not.
constexpr double FIGURE_WORD_CONF = 85;

struct ink_run {
    int y = 0, x0 = 0, x1 = 0;  // [x0, x1) on row y
};

size_t root(std::vector<size_t>& parent, size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

// The boxes of the ink's 8-connected pieces, from runs of dark pixels joined row to row (far
// less memory than a label per pixel).
std::vector<pixel_box> ink_pieces(const ink_map& ink) {
    std::vector<ink_run> runs;
    std::vector<size_t> parent;
    size_t prev_from = 0, prev_to = 0;
    for (int y = 0; y < ink.height; ++y) {
        const size_t from = runs.size();
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(ink.width);
        for (int x = 0; x < ink.width;) {
            if (!ink.dark[row + static_cast<size_t>(x)]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < ink.width && ink.dark[row + static_cast<size_t>(end)]) ++end;
            runs.push_back({y, x, end});
            parent.push_back(parent.size());
            x = end;
        }
        // Runs of the row above that touch one of this row's, corners included.
        size_t p = prev_from;
        for (size_t i = from; i < runs.size(); ++i) {
            while (p < prev_to && runs[p].x1 < runs[i].x0) ++p;
            for (size_t q = p; q < prev_to && runs[q].x0 <= runs[i].x1; ++q)
                parent[root(parent, q)] = root(parent, i);
        }
        prev_from = from, prev_to = runs.size();
    }
    std::vector<pixel_box> boxes(runs.size());
    std::vector<char> used(runs.size(), 0);
    for (size_t i = 0; i < runs.size(); ++i) {
        const size_t r = root(parent, i);
        const pixel_box b{runs[i].x0, runs[i].y, runs[i].x1, runs[i].y + 1};
        if (!used[r]) {
            boxes[r] = b, used[r] = 1;
            continue;
        }
        boxes[r] = {std::min(boxes[r].x0, b.x0), std::min(boxes[r].y0, b.y0),
                    std::max(boxes[r].x1, b.x1), std::max(boxes[r].y1, b.y1)};
    }
    std::vector<pixel_box> out;
    for (size_t i = 0; i < runs.size(); ++i)
        if (used[i]) out.push_back(boxes[i]);
    return out;
}

bool near(const pixel_box& a, const pixel_box& b, int reach) {
    return a.x0 - reach < b.x1 && b.x0 - reach < a.x1 && a.y0 - reach < b.y1 && b.y0 - reach < a.y1;
}

bool letters_or_digits(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               static_cast<unsigned char>(c) >= 0x80;
    });
}

}  // namespace

std::vector<pixel_box> find_figures(const ink_map& ink, double word_height) {
    const int tall = static_cast<int>(FIGURE_HEIGHTS * word_height);
    std::vector<pixel_box> figures, rest;
    for (const pixel_box& b : ink_pieces(ink)) (b.y1 - b.y0 >= tall ? figures : rest).push_back(b);
    // A lone tall piece no wider than a stroke is what erasing left of a rule (a box's heavy
    // frame, a little wider than found): taken as a figure it would take in every word set
    // against it. Beside others like it, it is a bar code's bar.
    const double reach = FIGURE_JOIN * word_height, stroke = LINE_WIDTH * word_height;
    std::vector<pixel_box> seeds;
    for (const pixel_box& b : figures) {
        const bool line = b.x1 - b.x0 <= stroke;
        const bool beside = std::any_of(figures.begin(), figures.end(), [&](const pixel_box& o) {
            return &o != &b && near(b, o, static_cast<int>(reach));
        });
        if (!line || beside) seeds.push_back(b);
    }
    figures = std::move(seeds);
    if (figures.empty()) return figures;
    auto unite = [](pixel_box& a, const pixel_box& b) {
        a = {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
             std::max(a.y1, b.y1)};
    };
    // Small pieces packed against a figure are its own (a QR code's loose modules and finder
    // squares, a stamp's letters), taken in until none is left that close.
    const int touch = static_cast<int>(FIGURE_TOUCH * word_height);
    for (int round = 0; round < FIGURE_ROUNDS; ++round) {
        bool grown = false;
        for (pixel_box& f : figures)
            std::erase_if(rest, [&](const pixel_box& b) {
                if (!near(f, b, touch)) return false;
                unite(f, b);
                return grown = true;
            });
        if (!grown) break;
    }
    // Joined while any two lie close, so a figure is one box however its parts are ordered.
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < figures.size() && !joined; ++i)
            for (size_t k = i + 1; k < figures.size() && !joined; ++k)
                if (near(figures[i], figures[k], static_cast<int>(reach))) {
                    unite(figures[i], figures[k]);
                    figures.erase(figures.begin() + static_cast<std::ptrdiff_t>(k));
                    joined = true;
                }
    }
    return figures;
}

void drop_figure_words(std::vector<ocr_word>& words, const ink_map& ink, const ink_map& light) {
    if (words.empty()) return;
    std::vector<int> heights;
    for (const auto& w : words) heights.push_back(w.height);
    std::nth_element(heights.begin(),
                     heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2),
                     heights.end());
    const int usual = std::max(1, heights[heights.size() / 2]);
    auto figures = find_figures(ink, usual);
    // A code photographed in dim light breaks into modules too small to count in the usual ink;
    // in the paler ink it is whole, and denser than any text or drawing.
    for (const pixel_box& f : find_figures(light, usual)) {
        const double area = static_cast<double>(f.x1 - f.x0) * static_cast<double>(f.y1 - f.y0);
        if (static_cast<double>(light.count(f)) >= CODE_DENSITY * area) figures.push_back(f);
    }
    const size_t before = words.size();
    std::erase_if(words, [&](const ocr_word& w) {
        const int cx = w.left + w.width / 2, cy = w.top + w.height / 2;
        const bool inside = std::any_of(figures.begin(), figures.end(), [&](const pixel_box& f) {
            return cx >= f.x0 && cx < f.x1 && cy >= f.y0 && cy < f.y1;
        });
        // A word as tall as a figure, read unsurely, was read from one that no piece showed.
        const bool tall = w.height >= FIGURE_HEIGHTS * usual;
        return (inside || tall) && !(w.conf >= FIGURE_WORD_CONF && letters_or_digits(w.text));
    });
    if (words.size() < before)
        std::fprintf(stderr,
                     "varneko: OCR: %zu şekil (logo, kod, imza); içlerinden %zu sözcük okunmadı\n",
                     figures.size(), before - words.size());
}

}  // namespace ocr
