// Preparing a rendered page for recognition: Tesseract reads a ruled table as one picture and
// gives up on its words, so thin ruling lines are painted white first. Word positions do not
// move; filled areas (a dark heading band with light text) and letters are left alone.
#include <algorithm>
#include <vector>

#include "ocr_stages.hpp"

namespace engine {

namespace {

bool dark(const pixmap& pix, size_t i) {
    const unsigned char* p = &pix.rgb[i * 3];
    return p[0] + p[1] + p[2] < 3 * 128;
}

// Calls on_run(pixels) for every maximal run of consecutive pixels for which in(i) holds,
// walking along rows or along columns; `pixels` maps a position in the run to its index.
template <class In, class OnRun>
void for_each_run(const pixmap& pix, bool along_rows, In in, OnRun on_run) {
    const int w = pix.width, h = pix.height;
    const int lines = along_rows ? h : w, length = along_rows ? w : h;
    for (int l = 0; l < lines; ++l) {
        auto index = [=](int k) {
            return along_rows ? static_cast<size_t>(l) * w + k : static_cast<size_t>(k) * w + l;
        };
        int start = -1;
        for (int k = 0; k <= length; ++k) {
            const bool inside = k < length && in(index(k));
            if (inside && start < 0) start = k;
            if (!inside && start >= 0) {
                on_run(start, k, index);
                start = -1;
            }
        }
    }
}

// Marks the runs of dark pixels along one direction that are at least `min_run` long.
void mark_runs(const pixmap& pix, std::vector<unsigned char>& mark, bool horizontal, int min_run) {
    for_each_run(pix, horizontal, [&](size_t i) { return dark(pix, i); },
                 [&](int first, int end, auto index) {
                     if (end - first < min_run) return;
                     for (int k = first; k < end; ++k) mark[index(k)] = 1;
                 });
}

// Keeps only the marked runs that are thin across their direction (rules, not filled areas).
void keep_thin(const pixmap& pix, std::vector<unsigned char>& mark, bool horizontal, int max_thickness) {
    for_each_run(pix, !horizontal, [&](size_t i) { return mark[i] != 0; },
                 [&](int first, int end, auto index) {
                     if (end - first <= max_thickness) return;
                     for (int k = first; k < end; ++k) mark[index(k)] = 0;
                 });
}

// Anti-aliased edges of a rule are grey rather than dark: take the pixels beside a marked one,
// across the rule, while they are not near white.
void widen(const pixmap& pix, std::vector<unsigned char>& mark, bool horizontal, int reach) {
    const int w = pix.width, h = pix.height;
    std::vector<unsigned char> wide = mark;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!mark[static_cast<size_t>(y) * w + x]) continue;
            for (int d = -reach; d <= reach; ++d) {
                const int xx = horizontal ? x : x + d, yy = horizontal ? y + d : y;
                if (d == 0 || xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                const size_t i = static_cast<size_t>(yy) * w + xx;
                const unsigned char* p = &pix.rgb[i * 3];
                if (p[0] + p[1] + p[2] < 3 * 235) wide[i] = 1;
            }
        }
    }
    mark.swap(wide);
}

}  // namespace

void _erase_rules(pixmap& pix, int dpi) {
    if (pix.width <= 0 || pix.height <= 0) return;
    const size_t n = static_cast<size_t>(pix.width) * static_cast<size_t>(pix.height);
    if (pix.rgb.size() < n * 3) return;
    const int min_run = std::max(20, dpi / 2);             // half an inch
    const int max_thickness = std::max(2, dpi / 30);       // a rule is at most ~2.4 pt thick
    // Both directions are found on the untouched page: erasing one first would cut the other
    // into pieces too short to count as rules.
    std::vector<unsigned char> rules(n, 0);
    for (bool horizontal : {true, false}) {
        std::vector<unsigned char> mark(n, 0);
        mark_runs(pix, mark, horizontal, min_run);
        keep_thin(pix, mark, horizontal, max_thickness);
        widen(pix, mark, horizontal, 2);
        for (size_t i = 0; i < n; ++i) rules[i] |= mark[i];
    }
    for (size_t i = 0; i < n; ++i) {
        if (rules[i]) std::fill_n(&pix.rgb[i * 3], 3, 255);
    }
}

}  // namespace engine
