// Rules typed with characters: a printout's line of dashes under its header. Tesseract takes it
// for a separator and reads nothing there, so the page would lose a line that its digital twin
// has; the reader lets such a line only space the lines around it, and so must the scan.
#include <algorithm>

#include "ocr_stages.hpp"

namespace ocr {

namespace {

// In heights of a usual word. A typed dash is a fifth to a whole of one long and stands less
// than half of one from the next (a monospace face's hyphens); dots of a leader are shorter.
constexpr double DASH_SHORTEST = 0.2, DASH_LONGEST = 1.2, DASH_GAP = 0.6;
// A line of dashes is this thin, with this much white above and below it: letters' bars and
// tops are as thin but stand in a line's whole height of ink.
constexpr double DASH_THICKEST = 0.25, DASH_CLEAR = 0.3;
// What ink that white may hold: specks of noise, the line's own slight tilt. A line of letters
// that close would fill a tenth of it or more.
constexpr double CLEAR_INK = 0.01;
// Fewer dashes in a row make no rule (a "- -" in a cell, a date's separators).
constexpr int MIN_DASHES = 8;

// One pixel row's longest chain of dash-long runs: where it starts and ends, how many dashes.
struct chain {
    int x0 = 0, x1 = 0, dashes = 0;
};
chain longest_chain(const ink_map& ink, int y, double usual) {
    chain best, cur;
    int x = 0;
    while (x < ink.width) {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(ink.width);
        if (!ink.dark[row + static_cast<size_t>(x)]) {
            ++x;
            continue;
        }
        int end = x;
        while (end < ink.width && ink.dark[row + static_cast<size_t>(end)]) ++end;
        const bool dash = end - x >= DASH_SHORTEST * usual && end - x <= DASH_LONGEST * usual;
        if (dash && cur.dashes > 0 && x - cur.x1 <= DASH_GAP * usual)
            cur.x1 = end, ++cur.dashes;
        else
            cur = dash ? chain{x, end, 1} : chain{};
        if (cur.dashes > best.dashes) best = cur;
        x = end;
    }
    return best;
}

}  // namespace

std::vector<ocr_word> dashed_rules(const ink_map& ink, const ink_map& light,
                                   const std::vector<ocr_word>& words) {
    std::vector<int> heights;
    for (const auto& w : words) heights.push_back(w.height);
    if (heights.empty()) return {};
    std::nth_element(heights.begin(),
                     heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2),
                     heights.end());
    const double usual = heights[heights.size() / 2];
    const int clear = std::max(1, static_cast<int>(DASH_CLEAR * usual));
    std::vector<ocr_word> out;
    for (int y = 0; y < light.height;) {
        chain c = longest_chain(light, y, usual);
        if (c.dashes < MIN_DASHES) {
            ++y;
            continue;
        }
        // The band of rows the chain's dashes fill.
        int y1 = y + 1;
        while (y1 < light.height && y1 - y <= DASH_THICKEST * usual) {
            const chain next = longest_chain(light, y1, usual);
            if (next.dashes < MIN_DASHES || next.x1 <= c.x0 || next.x0 >= c.x1) break;
            c.x0 = std::min(c.x0, next.x0), c.x1 = std::max(c.x1, next.x1);
            c.dashes = std::max(c.dashes, next.dashes);
            ++y1;
        }
        const bool thin = y1 - y <= DASH_THICKEST * usual;
        const long white = static_cast<long>(CLEAR_INK * clear * (c.x1 - c.x0));
        const bool apart = ink.count({c.x0, y - clear, c.x1, y}) <= white &&
                           ink.count({c.x0, y1, c.x1, y1 + clear}) <= white;
        const bool unread = std::none_of(words.begin(), words.end(), [&](const ocr_word& w) {
            return w.left < c.x1 && w.left + w.width > c.x0 && w.top < y1 && w.top + w.height > y;
        });
        if (thin && apart && unread) {
            // A word of the usual height centred on the dashes, as a hyphen stands in its line.
            ocr_word w;
            w.text = std::string(static_cast<size_t>(c.dashes), '-');
            w.left = c.x0, w.width = c.x1 - c.x0;
            w.height = static_cast<int>(usual);
            w.top = (y + y1) / 2 - w.height / 2;
            w.conf = 100;
            out.push_back(std::move(w));
        }
        y = y1;
    }
    return out;
}

}  // namespace ocr
