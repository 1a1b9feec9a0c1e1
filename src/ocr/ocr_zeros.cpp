// A zero drawn with a dot or a slash inside (thermal printers and monospaced faces draw it so,
// to tell it from an "O") read as "9" or "6": its ring's hole spans the glyph's height, where a
// 9's or a 6's loop fills about half of it. An "8" is left alone: with its waist broken its
// two loops make one tall hole.
#include <algorithm>

#include "ocr_stages.hpp"

namespace ocr {

namespace {

// A zero's hole (or, with its dot inked in, each of the two crescents beside the dot) spans at
// least this share of the glyph's height; a 9's or 6's loop about half.
constexpr double ZERO_HOLE_SHARE = 0.6;
// Glyphs too small to hold a measurable hole are left as read.
constexpr int MIN_GLYPH_HEIGHT = 12;

bool zero_shaped(const ink_map& ink, const ocr_word& w, std::pair<int, int> run) {
    int top = w.top + w.height, bottom = w.top;
    for (int y = std::max(0, w.top); y < std::min(ink.height, w.top + w.height); ++y)
        if (ink.count({run.first, y, run.second, y + 1}) > 0)
            top = std::min(top, y), bottom = std::max(bottom, y + 1);
    const int height = bottom - top;
    if (height < MIN_GLYPH_HEIGHT) return false;
    const pixel_box glyph{std::max(0, run.first - 1), top, std::min(ink.width, run.second + 1),
                          bottom};
    for (const hole& h : holes_in(ink, glyph, 0))
        if (h.y1 - h.y0 >= ZERO_HOLE_SHARE * height) return true;
    return false;
}

}  // namespace

std::string zeros_put_back(const ink_map& ink, const ocr_word& w, const std::string& text) {
    // Amounts are left as read: a serif 6 whose hook closes at a low resolution shows a tall
    // hole too, and a wrong sum is worse than a quantity misread in a name ("590 G").
    if (text.find_first_of("96") == std::string::npos ||
        text.find_first_of(",.") != std::string::npos)
        return text;
    // Every character one byte and one glyph: then the n-th run of ink is the n-th character.
    for (unsigned char c : text)
        if (c >= 0x80) return text;
    const auto runs = column_runs(ink, w);
    if (runs.size() != text.size()) return text;
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i)
        if ((out[i] == '9' || out[i] == '6') && zero_shaped(ink, w, runs[i])) out[i] = '0';
    return out;
}

}  // namespace ocr
