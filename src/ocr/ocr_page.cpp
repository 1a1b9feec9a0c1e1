// Reading one page image: straightened, its ruled tables read cell by cell, the text around
// them read as a whole and then cell by cell, every region in the segmentation mode that
// Tesseract is surest of.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "cells/cells.hpp"
#include "ocr_stages.hpp"

namespace engine {

namespace {

// Below this mean word confidence a region is read a second time in another segmentation mode.
constexpr double DOUBTFUL_CONF = 80;
// At or above this a cell of digits read in the page is not read again alone.
constexpr double SURE_CONF = 90;
// Below this the whole page outside the tables is read a second time.
constexpr double GARBLED_CONF = 60;

double mean_conf(const std::vector<ocr_word>& words) {
    double sum = 0;
    int n = 0;
    for (const auto& w : words)
        if (w.conf >= 0) sum += w.conf, ++n;
    return n ? sum / n : -1;
}

// What one image stands for: a cell of group `group` (a ruled table, or a stretch of text
// between tables), or the whole page outside the tables (group -1).
struct piece {
    int group = -1, row = 0, col = 0;
    bool one_line = false;  // read as one line of text by the first reading
    int x = 0, y = 0;       // where the image's top-left corner lies on the page
    std::vector<ocr_word> words;
};

// How many lines Tesseract found among the words.
size_t lines_in(const std::vector<ocr_word>& words) {
    std::set<std::tuple<int, int, int>> keys;
    for (const auto& w : words) keys.insert({w.block_num, w.par_num, w.line_num});
    return keys.size();
}

// The words' texts with Turkish letters folded to their plain Latin shapes, and how many
// were folded.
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

// Whether reading `a` is to be preferred to `b`. Two readings that differ only in Turkish
// letters' marks keep the one with more of them: Tesseract drops a cedilla or a dot far more
// often than it invents one (a page read as a whole gives "Celik", the cell alone "Çelik").
// Otherwise the surer reading wins.
bool better(const std::vector<ocr_word>& a, const std::vector<ocr_word>& b) {
    const auto [fa, ma] = folded(a);
    const auto [fb, mb] = folded(b);
    if (fa == fb && ma != mb) return ma > mb;
    return mean_conf(a) > mean_conf(b);
}

// The images handed over so far and what each stands for.
struct pieces_on_disk {
    const scratch_dir& dir;
    std::vector<std::string> files;
    std::vector<piece> pieces;

    void add(const gray_image& img, const pixel_box& box, int pad, piece p) {
        files.push_back((dir.path / ("p" + std::to_string(files.size()) + ".pgm")).string());
        _write_file(files.back(), _pgm(img, box, pad));
        p.x = std::max(0, box.x0) - pad;
        p.y = std::max(0, box.y0) - pad;
        pieces.push_back(std::move(p));
    }
};

// Reads pieces [from, end) in `psm`; where `only` is given, only those it accepts. The words
// are moved to page pixels, and a reading replaces the one before when it is `better` (every
// reading replaces none at all).
void read(pieces_on_disk& on, size_t from, const char* psm, const std::string& tag,
          const std::function<bool(const piece&)>& only = {}) {
    std::vector<std::string> files;
    std::vector<size_t> which;
    for (size_t i = from; i < on.files.size(); ++i) {
        if (only && !only(on.pieces[i])) continue;
        files.push_back(on.files[i]);
        which.push_back(i);
    }
    auto words = _recognise_images(on.dir, files, psm, tag);
    if (!words) return;
    for (size_t k = 0; k < which.size(); ++k) {
        piece& p = on.pieces[which[k]];
        for (auto& w : (*words)[k]) w.left += p.x, w.top += p.y;
        const bool first = !only;
        if (first || better((*words)[k], p.words)) p.words = std::move((*words)[k]);
    }
}

// Cells that break their column's pattern: a column of rates, amounts or dates with a cell
// that does not look like one ("Yol" or "Y8" where "%1" or "%8" stands, an amount whose "₺" was
// dropped) is read again as one line restricted to the characters of that pattern (amounts as
// a raw line, since their "₺" is no character the models know), and the new reading is kept
// when it fits the column.
void reread_odd_cells(pieces_on_disk& on, const ink_map& ink, std::vector<std::string>& texts) {
    std::map<std::pair<int, int>, std::map<value_shape, int>> counts;  // by group and column
    for (size_t i = 0; i < texts.size(); ++i)
        if (on.pieces[i].group >= 0 && !texts[i].empty())
            ++counts[{on.pieces[i].group, on.pieces[i].col}][_shape(texts[i])];
    std::map<value_shape, std::vector<size_t>> odd;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (on.pieces[i].group < 0 || texts[i].empty()) continue;
        int total = 0;
        std::pair<value_shape, int> best{value_shape::other, 0};
        for (const auto& [shape, n] : counts[{on.pieces[i].group, on.pieces[i].col}]) {
            total += n;
            if (shape != value_shape::other && n > best.second) best = {shape, n};
        }
        if (best.second * 2 < total || best.second < 2 || _shape(texts[i]) == best.first) continue;
        odd[best.first].push_back(i);
    }
    for (const auto& [shape, which] : odd) {
        std::vector<std::string> files;
        for (size_t i : which) files.push_back(on.files[i]);
        const bool amount = shape == value_shape::amount || shape == value_shape::signed_amount;
        const char* allowed = shape == value_shape::rate      ? "%0123456789,"
                              : shape == value_shape::date    ? "0123456789./"
                              : shape == value_shape::integer ? "-0123456789"
                                                              : "";
        auto again = _recognise_images(on.dir, files, amount ? "13" : "7",
                                       "odd" + std::to_string(static_cast<int>(shape)), allowed);
        if (!again) continue;
        for (size_t k = 0; k < which.size(); ++k) {
            const piece& p = on.pieces[which[k]];
            for (auto& w : (*again)[k]) w.left += p.x, w.top += p.y;
            std::string text = _cell_text((*again)[k], &ink);
            if (_shape(text) == shape) texts[which[k]] = std::move(text);
        }
    }
}

// Where the arithmetic of the rows fails, the cells of a ruled table are read again (their
// images are still on disk); text outside tables may have had its columns merged since, so
// its cells keep their reading.
void reread_suspects(pieces_on_disk& on, const ink_map& ink, grid& rows, const std::vector<size_t>& first_row,
                     size_t table_groups) {
    std::map<std::pair<size_t, size_t>, size_t> piece_at;
    for (size_t i = 0; i < on.pieces.size(); ++i) {
        const piece& p = on.pieces[i];
        if (p.group >= 0 && static_cast<size_t>(p.group) < table_groups)
            piece_at[{first_row[static_cast<size_t>(p.group)] + static_cast<size_t>(p.row), static_cast<size_t>(p.col)}] = i;
    }
    _reread_suspects(rows, [&](size_t r, size_t c, const std::string& allowed) -> std::optional<std::string> {
        const auto at = piece_at.find({r, c});
        if (at == piece_at.end()) return std::nullopt;
        auto again = _recognise_images(on.dir, {on.files[at->second]}, "13", "suspect", allowed);
        if (!again || again->empty()) return std::nullopt;
        const piece& p = on.pieces[at->second];
        for (auto& w : (*again)[0]) w.left += p.x, w.top += p.y;
        return _cell_text((*again)[0], &ink);
    });
}

pixel_box words_box(const std::vector<ocr_word>& words) {
    pixel_box b{words.front().left, words.front().top, words.front().left, words.front().top};
    for (const auto& w : words) {
        b.x0 = std::min(b.x0, w.left);
        b.y0 = std::min(b.y0, w.top);
        b.x1 = std::max(b.x1, w.left + w.width);
        b.y1 = std::max(b.y1, w.top + w.height);
    }
    return b;
}

}  // namespace

grid _ocr_image_rows(gray_image img, int dpi) {
    const pixel_box whole{0, 0, img.width, img.height};
    if (_ink(img, whole) < 20) return {};
    const double skew = _estimate_skew(img);
    if (std::abs(skew) >= 0.05) img = _rotate(img, skew);
    _clean_background(img);
    const rule_lines rules = _find_rules(img, dpi);
    const std::vector<ruled_table> tables = _rules_to_tables(rules, dpi);
    _erase_rules(img, rules);
    ink_map ink{img.width, img.height, std::vector<bool>(img.px.size())};
    for (size_t i = 0; i < img.px.size(); ++i) ink.dark[i] = img.px[i] < 128;

    // Every table cell that holds ink is an image of its own; the page outside the tables is one
    // more.
    scratch_dir dir;
    pieces_on_disk on{dir, {}, {}};
    const int pad = std::max(8, dpi / 25);
    for (size_t t = 0; t < tables.size(); ++t)
        for (const auto& c : tables[t].cells)
            if (_ink(img, c.box) >= 8)
                on.add(img, c.box, pad, {static_cast<int>(t), c.row, c.col, false, 0, 0, {}});
    for (const auto& t : tables)
        for (int y = std::max(0, t.box.y0 - 4); y < std::min(img.height, t.box.y1 + 4); ++y)
            std::fill(img.px.begin() + static_cast<std::ptrdiff_t>(y) * img.width +
                          std::max(0, t.box.x0 - 4),
                      img.px.begin() + static_cast<std::ptrdiff_t>(y) * img.width +
                          std::min(img.width, t.box.x1 + 4),
                      255);
    if (_ink(img, whole) >= 20) on.add(img, whole, 0, {-1, 0, 0, false, 0, 0, {}});

    read(on, 0, "6", "block");
    // Regions that read badly as one uniform block get a second reading: a single line for
    // one-line cells, lines of varying size for the rest. The page outside the tables is read
    // again only when it reads very badly: its cells are read once more one by one anyway.
    for (auto& p : on.pieces) p.one_line = p.group >= 0 && lines_in(p.words) <= 1;
    read(on, 0, "7", "line",
         [](const piece& p) { return p.one_line && mean_conf(p.words) < DOUBTFUL_CONF; });
    read(on, 0, "4", "lines", [](const piece& p) {
        return !p.one_line && mean_conf(p.words) < (p.group < 0 ? GARBLED_CONF : DOUBTFUL_CONF);
    });

    // The text outside the tables, in stretches between them, rebuilt into rows and cells from
    // the page reading; then every cell read again on its own as one line, which keeps letters
    // of neighbouring lines and columns out of its reading.
    std::map<size_t, std::vector<ocr_word>> between;  // by how many tables lie above
    for (const auto& p : on.pieces) {
        if (p.group >= 0) continue;
        for (const auto& w : p.words) {
            size_t above = 0;
            for (const auto& t : tables) above += t.box.y1 <= w.top + w.height / 2.0;
            between[above].push_back(w);
        }
    }
    struct stretch {
        int top = 0;
        int group = 0;
        size_t rows = 0, cols = 0;
    };
    std::vector<stretch> stretches;
    for (size_t t = 0; t < tables.size(); ++t)
        stretches.push_back({tables[t].box.y0, static_cast<int>(t),
                             static_cast<size_t>(tables[t].rows),
                             static_cast<size_t>(tables[t].cols)});
    const size_t cells_from = on.files.size();
    for (const auto& [above, ws] : between) {
        const word_grid cells = _word_cells(ws);
        if (cells.empty()) continue;
        const int group = static_cast<int>(stretches.size());
        stretches.push_back({words_box(ws).y0, group, cells.size(), cells.front().size()});
        for (size_t r = 0; r < cells.size(); ++r)
            for (size_t c = 0; c < cells[r].size(); ++c) {
                if (cells[r][c].empty()) continue;
                const pixel_box b = words_box(cells[r][c]);
                const int m = std::max(4, (b.y1 - b.y0) / 3);
                on.add(img, {b.x0 - m, b.y0 - m, b.x1 + m, b.y1 + m}, pad,
                       {group, static_cast<int>(r), static_cast<int>(c), true, 0, 0, cells[r][c]});
            }
    }
    img = {};  // from here on only the pieces on disk and the ink map remain
    // Plain numbers read confidently in the page are left as they are: the second reading is for
    // letters' marks and doubtful cells.
    read(on, cells_from, "7", "cells", [](const piece& p) {
        if (mean_conf(p.words) < SURE_CONF) return true;
        for (const auto& w : p.words)
            for (unsigned char c : w.text)
                if (std::isalpha(c) || c >= 0x80) return true;
        return false;
    });

    std::vector<std::string> texts(on.pieces.size());
    for (size_t i = 0; i < on.pieces.size(); ++i)
        if (on.pieces[i].group >= 0) texts[i] = _cell_text(on.pieces[i].words, &ink);
    reread_odd_cells(on, ink, texts);

    std::vector<grid> grids;
    for (const auto& s : stretches) grids.emplace_back(s.rows, std::vector<std::string>(s.cols));
    for (size_t i = 0; i < on.pieces.size(); ++i) {
        const piece& p = on.pieces[i];
        if (p.group >= 0)
            grids[static_cast<size_t>(p.group)][static_cast<size_t>(p.row)]
                 [static_cast<size_t>(p.col)] = texts[i];
    }
    for (size_t g = tables.size(); g < grids.size(); ++g)
        grids[g] = _merge_exclusive_cols(grids[g]);
    std::vector<size_t> order(stretches.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return stretches[a].top < stretches[b].top; });
    grid rows;
    size_t width = 0;
    std::vector<size_t> first_row(grids.size());
    for (size_t g : order) {
        first_row[g] = rows.size();
        for (auto& r : grids[g]) {
            width = std::max(width, r.size());
            rows.push_back(std::move(r));
        }
    }
    for (auto& r : rows) r.resize(width);
    reread_suspects(on, ink, rows, first_row, tables.size());
    return rows;
}

}  // namespace engine
