// Which way a photographed page's text runs. A photo sent on without its EXIF tag, or paper lying
// turned on the table, shows its lines running up or down the picture, or upside down; Tesseract
// reads such a page as noise.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "ocr/ocr.hpp"
#include "photo_stages.hpp"

namespace ocr {

namespace {

// Letters are the pieces within this factor of the pieces' median size: dots, commas, rules and
// logos say nothing of the lines' direction.
constexpr double LETTER_SPREAD = 1.6;
// A letter's nearest letter is looked for within this many letter sizes: further lies another
// column or a stray mark.
constexpr double NEIGHBOUR_REACH = 3;
// Lines run down the picture when this share of letters have their nearest neighbour above or
// below them: in a line, letters stand a letter's width apart, lines stand more than a letter's
// height apart, so an upright page gives nearly none.
constexpr double SIDEWAYS_SHARE = 0.65;
// Fewer letters than this tell nothing (a page of a few words, a picture).
constexpr size_t MIN_LETTERS = 40;
// The band read to tell upright from upside down: this many pixels tall at most (some fifteen
// lines of letters at the height photos are brought to), across the whole width.
constexpr int SAMPLE_HEIGHT = 600;
// Upright text reads with confidence well above this; a page read upside down rarely gets near.
constexpr double SURE_UPRIGHT_CONF = 70;
// The turned reading is kept only when it is this much surer: a page of numbers reads about
// as well either way, and then it stays as the photo shows it.
constexpr double TURN_MARGIN = 15;

double size_of(const ink_piece& p) { return std::max(p.box.x1 - p.box.x0, p.box.y1 - p.box.y0); }

// The mean confidence of the words with two letters or digits or more, weighted by length.
double confidence(const std::vector<ocr_word>& words) {
    double sum = 0, weight = 0;
    for (const auto& w : words) {
        int alnum = 0;
        for (unsigned char c : w.text) alnum += std::isalnum(c) || c >= 0xC0;
        if (alnum < 2 || w.conf < 0) continue;
        sum += w.conf * alnum;
        weight += alnum;
    }
    return weight > 0 ? sum / weight : 0;
}

// The band of `img` around the middle of its ink, at most SAMPLE_HEIGHT tall.
pixel_box sample_band(const gray_image& img) {
    double rows = 0, ink = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.at(x, y) < 128) rows += y, ink += 1;
    const int mid = ink > 0 ? static_cast<int>(rows / ink) : img.height / 2;
    const int half = std::min(SAMPLE_HEIGHT, img.height) / 2;
    const int y0 = std::clamp(mid - half, 0, std::max(0, img.height - 2 * half));
    return {0, y0, img.width, std::min(img.height, y0 + 2 * half)};
}

}  // namespace

bool lines_run_down(const std::vector<ink_piece>& pieces) {
    if (pieces.size() < MIN_LETTERS) return false;
    std::vector<double> sizes;
    for (const auto& p : pieces) sizes.push_back(size_of(p));
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<long>(sizes.size() / 2),
                     sizes.end());
    const double median = sizes[sizes.size() / 2];
    std::vector<point> letters;
    for (const auto& p : pieces)
        if (size_of(p) * LETTER_SPREAD >= median && size_of(p) <= median * LETTER_SPREAD)
            letters.push_back({(p.box.x0 + p.box.x1) / 2.0, (p.box.y0 + p.box.y1) / 2.0});
    if (letters.size() < MIN_LETTERS) return false;
    // Sorted by x, each letter's nearest is looked for only within reach along x.
    std::sort(letters.begin(), letters.end(), [](point a, point b) { return a.x < b.x; });
    const double reach = NEIGHBOUR_REACH * median;
    size_t across = 0, down = 0;
    for (size_t i = 0; i < letters.size(); ++i) {
        double best = reach * reach;
        bool vertical = false, found = false;
        const auto look = [&](size_t j) {
            const double dx = letters[j].x - letters[i].x, dy = letters[j].y - letters[i].y;
            const double d = dx * dx + dy * dy;
            if (d > 0 && d < best) best = d, vertical = std::abs(dy) > std::abs(dx), found = true;
        };
        for (size_t j = i + 1; j < letters.size() && letters[j].x - letters[i].x < reach; ++j)
            look(j);
        for (size_t j = i; j-- > 0 && letters[i].x - letters[j].x < reach;) look(j);
        if (found) (vertical ? down : across) += 1;
    }
    return down + across >= MIN_LETTERS && down >= SIDEWAYS_SHARE * (down + across);
}

gray_image turned(const gray_image& img, int quarters) {
    quarters = ((quarters % 4) + 4) % 4;
    if (quarters == 0) return img;
    gray_image out;
    const bool swap = quarters % 2 == 1;
    out.width = swap ? img.height : img.width;
    out.height = swap ? img.width : img.height;
    out.px.resize(img.px.size());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Target (x, y) of a clockwise quarter turn comes from source (y, h - 1 - x).
            const int sx = quarters == 1   ? y
                           : quarters == 2 ? img.width - 1 - x
                                           : img.width - 1 - y;
            const int sy = quarters == 1   ? img.height - 1 - x
                           : quarters == 2 ? img.height - 1 - y
                                           : x;
            out.px[static_cast<size_t>(y) * out.width + x] = img.at(sx, sy);
        }
    return out;
}

bool reads_upside_down(const gray_image& page) {
    if (!ocr_available()) return false;
    const pixel_box band = sample_band(page);
    gray_image sample;
    sample.width = band.x1 - band.x0;
    sample.height = band.y1 - band.y0;
    for (int y = band.y0; y < band.y1; ++y)
        sample.px.insert(sample.px.end(), page.px.begin() + static_cast<long>(y) * page.width,
                         page.px.begin() + static_cast<long>(y + 1) * page.width);
    scratch_dir dir;
    const auto read = [&](const gray_image& img, const char* name) {
        const std::string file = (dir.path / name).string();
        write_scratch_file(file, pgm_image(img, {0, 0, img.width, img.height}, 0));
        const auto words = recognise_images(dir, {file}, "6", name);
        return words && !words->empty() ? confidence(words->front()) : 0.0;
    };
    const double upright = read(sample, "upright.pgm");
    if (upright >= SURE_UPRIGHT_CONF) return false;
    return read(turned(sample, 2), "turned.pgm") >= upright + TURN_MARGIN;
}

}  // namespace ocr
