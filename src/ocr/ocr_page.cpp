// Reading one page image: straightened, its ruled grids read cell by cell, the text around
// them read as a whole; then its tables found by the reader's finders from the words, and their
// cells read again one by one, every region in the segmentation mode Tesseract is surest of.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "cells/cells.hpp"
#include "cells/errors.hpp"
#include "cells/utf8.hpp"
#include "ocr_stages.hpp"

namespace ocr {

using cells::detailed_error;
using cells::grid;
using cells::one_line;
using reader::glyphs_to_lines;
using reader::page_content;
using reader::page_tables;
using reader::table;
using reader::table_cells;
namespace utf8 = cells::utf8;

namespace {

// Below this mean word confidence a region is read a second time in another segmentation mode.
constexpr double DOUBTFUL_CONF = 80;
// At or above this a cell of digits read in the page is not read again alone.
constexpr double SURE_CONF = 90;
// Below this the whole page outside the tables is read a second time.
constexpr double GARBLED_CONF = 60;

// What one image stands for: a cell of group `group` (a ruled table, or a stretch of text
// between tables), or the whole page outside the tables (group -1).
struct piece {
    int group = -1, row = 0, col = 0;
    bool one_line = false;  // read as one line of text by the first reading
    int x = 0, y = 0;       // where the image's top-left corner lies on the page
    std::vector<ocr_word> words;
    bool marks_only = false;  // read well already: a new reading may only add letters' marks
};

// How many lines Tesseract found among the words.
size_t lines_in(const std::vector<ocr_word>& words) {
    std::set<std::tuple<int, int, int>> keys;
    for (const auto& w : words) keys.insert({w.block_num, w.par_num, w.line_num});
    return keys.size();
}

// The images handed over so far and what each stands for.
struct pieces_on_disk {
    const scratch_dir& dir;
    std::vector<std::string> files;
    std::vector<piece> pieces;
    bool photographed = false;  // a photo's page (see preferred_reading)

    void add(const gray_image& img, const pixel_box& box, int pad, piece p) {
        files.push_back(
            (dir.path / (std::string("p").append(std::to_string(files.size())).append(".pgm")))
                .string());
        write_scratch_file(files.back(), pgm_image(img, box, pad));
        p.x = std::max(0, box.x0) - pad;
        p.y = std::max(0, box.y0) - pad;
        pieces.push_back(std::move(p));
    }
};

// Reads pieces [from, end) in `psm`; where `only` is given, only those it accepts. The words
// are moved to page pixels, and each reading after the first is held against the one before
// (see preferred_reading).
void read(pieces_on_disk& on, size_t from, const char* psm, const std::string& tag,
          const std::function<bool(const piece&)>& only = {}) {
    std::vector<std::string> files;
    std::vector<size_t> which;
    for (size_t i = from; i < on.files.size(); ++i) {
        if (only && !only(on.pieces[i])) continue;
        files.push_back(on.files[i]);
        which.push_back(i);
    }
    auto words = recognise_images(on.dir, files, psm, tag);
    if (!words) {
        // Without its first reading the page has no text at all: the page failed. A later
        // reading that fails leaves the one before it.
        if (!only) throw detailed_error("Metin tanıma programı (Tesseract) sayfayı okuyamadı.");
        return;
    }
    for (size_t k = 0; k < which.size(); ++k) {
        piece& p = on.pieces[which[k]];
        for (auto& w : (*words)[k]) w.left += p.x, w.top += p.y;
        const bool first = !only;
        p.words = first ? std::move((*words)[k])
                        : preferred_reading(std::move((*words)[k]), std::move(p.words),
                                            p.marks_only, !on.photographed);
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
            ++counts[{on.pieces[i].group, on.pieces[i].col}][shape_of(texts[i])];
    std::map<value_shape, std::vector<size_t>> odd;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (on.pieces[i].group < 0 || texts[i].empty()) continue;
        int total = 0;
        std::pair<value_shape, int> best{value_shape::other, 0};
        for (const auto& [shape, n] : counts[{on.pieces[i].group, on.pieces[i].col}]) {
            total += n;
            if (shape != value_shape::other && n > best.second) best = {shape, n};
        }
        if (best.second * 2 < total || best.second < 2 || shape_of(texts[i]) == best.first)
            continue;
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
        auto again = recognise_images(on.dir, files, amount ? "13" : "7",
                                      "odd" + std::to_string(static_cast<int>(shape)), allowed);
        if (!again) continue;
        for (size_t k = 0; k < which.size(); ++k) {
            const piece& p = on.pieces[which[k]];
            for (auto& w : (*again)[k]) w.left += p.x, w.top += p.y;
            std::string text = cell_text((*again)[k], &ink);
            if (shape_of(text) == shape) texts[which[k]] = std::move(text);
        }
    }
}

// Where the arithmetic of the rows fails, the cells of a ruled table are read again (their
// images are still on disk); text outside tables may have had its columns merged since, so
// its cells keep their reading.
// Cells where their table's own arithmetic fails, read again table by table (see
// reread_suspect_cells); a new reading is kept only when it makes the table add up.
void reread_suspects(pieces_on_disk& on, const ink_map& ink, std::vector<table>& tables,
                     size_t cells_from) {
    for (size_t g = 0; g < tables.size(); ++g) {
        std::map<std::pair<size_t, size_t>, size_t> piece_at;
        for (size_t i = cells_from; i < on.pieces.size(); ++i) {
            const piece& p = on.pieces[i];
            if (p.group == static_cast<int>(g))
                piece_at[{static_cast<size_t>(p.row), static_cast<size_t>(p.col)}] = i;
        }
        if (piece_at.empty()) continue;
        table_cells& cells = tables[g].cells;
        grid rows;
        for (const auto& r : cells) {
            auto& row = rows.emplace_back();
            for (const auto& c : r) row.push_back(c.value_or(""));
        }
        const grid before = rows;
        reread_suspect_cells(
            rows,
            [&](size_t r, size_t c, const std::string& allowed) -> std::optional<std::string> {
                const auto at = piece_at.find({r, c});
                if (at == piece_at.end()) return std::nullopt;
                auto again =
                    recognise_images(on.dir, {on.files[at->second]}, "13", "suspect", allowed);
                if (!again || again->empty()) return std::nullopt;
                const piece& p = on.pieces[at->second];
                for (auto& w : (*again)[0]) w.left += p.x, w.top += p.y;
                return cell_text((*again)[0], &ink);
            });
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                if (rows[r][c] != before[r][c]) cells[r][c] = rows[r][c];
    }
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

// Straightens the page, makes its paper white, finds its rules and erases them.
struct prepared_page {
    rule_lines rules;
    rule_lines framed;  // the rules and the outlines of shaded boxes
    std::vector<ruled_table> grids;
    ink_map ink;
    // The ink a cell's signs and spaces are told on: on flat paper (a page printed straight to
    // an image) grey print is ink too, and its glyphs come apart at the usual level.
    ink_map glyphs;
    // The level under which a cell's pixels are ink enough to read it: the light-ink level on
    // flat paper, where a cell printed in grey at 150 dpi ("%20,00" in #666) keeps a handful of
    // pixels under the usual one and was taken for empty.
    int cell_ink = INK_LEVEL;
};
prepared_page prepare(gray_image& img, int dpi, bool photographed) {
    const double skew = estimate_skew(img);
    if (std::abs(skew) >= 0.05) img = rotate_image(img, skew);
    std::vector<pixel_box> shaded;
    if (!photographed) shaded = lift_shading(img, dpi);
    const paper_shade shade = measure_paper(img);
    rule_lines hairlines;
    rule_lines grained;
    if (!photographed) {
        hairlines = find_hairlines(img, dpi, shade);
        grained = find_grain_hairlines(img, dpi, shade.paper, shaded);
    }
    const bool flat_paper = !photographed && shade.flat >= FLAT_PAPER;
    clean_background(img, shade);
    prepared_page out;
    out.rules = find_rules(img, dpi, !photographed);
    add_missing_rules(out.rules, hairlines, dpi);
    // Found under grain, a text's edge may pass for a line a cell long: only a line that runs
    // across rules is taken.
    add_missing_rules(out.rules, grained, dpi, true);
    if (flat_paper) bridge_lightened_stretches(out.rules, img, dpi);
    add_row_rules(img, out.rules, dpi, photographed ? INK_LEVEL : LIGHT_INK);
    out.grids = rules_to_tables(out.rules, dpi);
    erase_rules(img, out.rules, dpi, flat_paper);
    // Shaded boxes are frames for the table finders only: no ink of theirs is left to erase,
    // and no word stands on their edges.
    out.framed = out.rules;
    add_box_outlines(out.framed, shaded);
    out.ink = {img.width, img.height, std::vector<bool>(img.px.size())};
    for (size_t i = 0; i < img.px.size(); ++i) out.ink.dark[i] = img.px[i] < 128;
    out.glyphs = out.ink;
    if (flat_paper)
        for (size_t i = 0; i < img.px.size(); ++i) out.glyphs.dark[i] = img.px[i] < LIGHT_INK;
    if (!photographed) out.cell_ink = LIGHT_INK;
    return out;
}

// The first reading: every ruled cell that holds ink as an image of its own, the page outside
// the ruled grids as one more, each read again in another mode where it reads badly. Gives the
// words of the page in page pixels.
std::vector<ocr_word> read_page(gray_image& img, const std::vector<ruled_table>& grids,
                                int cell_ink, pieces_on_disk& on, int pad) {
    const pixel_box whole{0, 0, img.width, img.height};
    for (size_t t = 0; t < grids.size(); ++t)
        for (const auto& c : grids[t].cells)
            if (ink_in(img, c.box, cell_ink) >= 8)
                on.add(img, c.box, pad, {static_cast<int>(t), c.row, c.col, false, 0, 0, {}});
    // A copy: the cells of the tables found later are cut from the page with its ruled grids.
    gray_image outside = img;
    for (const auto& t : grids)
        for (int y = std::max(0, t.box.y0 - 4); y < std::min(img.height, t.box.y1 + 4); ++y)
            std::fill(outside.px.begin() + static_cast<std::ptrdiff_t>(y) * img.width +
                          std::max(0, t.box.x0 - 4),
                      outside.px.begin() + static_cast<std::ptrdiff_t>(y) * img.width +
                          std::min(img.width, t.box.x1 + 4),
                      255);
    if (ink_in(outside, whole) >= 20) on.add(outside, whole, 0, {-1, 0, 0, false, 0, 0, {}});
    outside = {};

    read(on, 0, "6", "block");
    // Regions that read badly as one uniform block get a second reading: a single line for
    // one-line cells, lines of varying size for the rest. The page outside the grids is read
    // again only when it reads very badly: its cells are read once more one by one anyway.
    for (auto& p : on.pieces) p.one_line = p.group >= 0 && lines_in(p.words) <= 1;
    read(on, 0, "7", "line",
         [](const piece& p) { return p.one_line && mean_conf(p.words) < DOUBTFUL_CONF; });
    read(on, 0, "4", "lines", [](const piece& p) {
        return !p.one_line && mean_conf(p.words) < (p.group < 0 ? GARBLED_CONF : DOUBTFUL_CONF);
    });
    std::vector<ocr_word> words;
    for (auto& p : on.pieces) {
        for (auto& w : p.words) {
            w.alone = p.group >= 0;
            words.push_back(std::move(w));
        }
        p.words.clear();
        p.group = -1;  // from here on groups are the tables the reader finds
    }
    return words;
}

// Whether the words stand on one line: their centres within half the tallest one's height.
bool one_line(const std::vector<ocr_word>& words) {
    int lo = words.front().top + words.front().height / 2, hi = lo, tallest = 0;
    for (const auto& w : words) {
        lo = std::min(lo, w.top + w.height / 2);
        hi = std::max(hi, w.top + w.height / 2);
        tallest = std::max(tallest, w.height);
    }
    return hi - lo < tallest / 2;
}

// A cell's text with its signs and spaces told on the page's glyphs where they are whole (see
// prepared_page::glyphs), where both hold as many characters: glyphs run together there too, a
// "%" whose lower ring runs into the "2" after it taking the "2" with it, or a serif "%" read
// as "90" keeping the "9".
std::string told_on_glyphs(const std::vector<ocr_word>& words, const prepared_page& prep) {
    std::string usual = cell_text(words, &prep.ink), whole = cell_text(words, &prep.glyphs);
    auto letters = [](const std::string& t) {
        return utf8::length(t) - static_cast<size_t>(std::count(t.begin(), t.end(), ' '));
    };
    return letters(whole) == letters(usual) ? whole : usual;
}

// Every cell of the tables found that holds words becomes a piece of its own (group: the
// table, its row and column), cut round its words.
void cells_to_pieces(const std::vector<table>& tables, const std::vector<ocr_word>& words,
                     const gray_image& img, int dpi, int pad, pieces_on_disk& on) {
    const double px = dpi / 72.0;
    for (size_t t = 0; t < tables.size(); ++t)
        for (size_t r = 0; r < tables[t].cell_boxes.size(); ++r)
            for (size_t c = 0; c < tables[t].cell_boxes[r].size(); ++c) {
                const auto& box = tables[t].cell_boxes[r][c];
                if (!box) continue;
                std::vector<ocr_word> inside;
                for (const auto& w : words) {
                    const double cx = (w.left + w.width / 2.0) / px,
                                 cy = (w.top + w.height / 2.0) / px;
                    if (cx >= box->x0 && cx <= box->x1 && cy >= box->y0 && cy <= box->y1)
                        inside.push_back(w);
                }
                if (inside.empty()) continue;
                const pixel_box b = words_box(inside);
                const int m = std::max(4, (b.y1 - b.y0) / 3);
                const bool single = one_line(inside);
                on.add(img, {b.x0 - m, b.y0 - m, b.x1 + m, b.y1 + m}, pad,
                       {static_cast<int>(t), static_cast<int>(r), static_cast<int>(c), single, 0, 0,
                        std::move(inside)});
            }
}

ink_map light_ink(const gray_image& img) {
    ink_map out{img.width, img.height, std::vector<bool>(img.px.size())};
    for (size_t i = 0; i < img.px.size(); ++i) out.dark[i] = img.px[i] < LIGHT_INK;
    return out;
}

}  // namespace

namespace {

// A dot Tesseract put on a capital "I" where the page prints none comes off, and a mark it lost
// where the page prints one goes back, told on the grey page.
void marks_told_on_page(const gray_image& img, std::vector<ocr_word>& words, bool photographed) {
    for (auto& w : words)
        w.text = lost_mark_put_back(
            img, w,
            capital_dots_put_back(img, w, dotless_capital_i(img, w, w.text), !photographed));
}

}  // namespace

ocr_reading ocr_image_page(gray_image img, int dpi, bool photographed) {
    if (ink_in(img, {0, 0, img.width, img.height}) < 20) return {};
    const prepared_page prep = prepare(img, dpi, photographed);
    scratch_dir dir;
    pieces_on_disk on{dir, {}, {}, photographed};
    const int pad = std::max(8, dpi / 25);
    std::vector<ocr_word> words = read_page(img, prep.grids, prep.cell_ink, on, pad);
    const ink_map light = light_ink(img);
    fit_words_to_ink(words, prep.ink, light, prep.rules);
    drop_figure_words(words, prep.ink, light);
    // So for the words of cells not read again alone (a header over two lines, "İskonto /
    // Oranı", its dot fused with the rule over it at 200 dpi).
    marks_told_on_page(img, words, photographed);

    // The structure as a digital page's: the reader's table finders fed with the words.
    std::vector<ocr_word> shown = words;
    for (auto& d : dashed_rules(prep.ink, light, words)) shown.push_back(std::move(d));
    const page_content page = words_to_page(shown, prep.framed, img.width, img.height, dpi);
    ocr_reading out;
    out.lines = glyphs_to_lines(page.glyphs);
    out.tables = page_tables(page, out.lines);

    // Then every cell of one line read again on its own, which keeps letters of neighbouring
    // lines and columns out of its reading, and cut close round its words, which keeps the
    // marks of "Ö", "Ç" and "İ" that a ruled cell's reading as a block drops; plain numbers read
    // confidently are left as they are. A photo's cells read well alone are not read for their
    // marks: on a receipt's mono print the Turkish model adds dots to capital I's.
    const size_t cells_from = on.files.size();
    cells_to_pieces(out.tables, words, img, dpi, pad, on);
    for (size_t i = cells_from; i < on.pieces.size(); ++i) {
        piece& p = on.pieces[i];
        bool alone = true;
        for (const auto& w : p.words) alone = alone && w.alone;
        p.marks_only = alone && mean_conf(p.words) >= DOUBTFUL_CONF;
    }
    read(on, cells_from, "7", "cells", [photographed](const piece& p) {
        if (!p.one_line || (p.marks_only && photographed)) return false;
        if (mean_conf(p.words) < SURE_CONF && !p.marks_only) return true;
        for (const auto& w : p.words)
            for (unsigned char c : w.text)
                if (std::isalpha(c) || c >= 0x80) return true;
        return false;
    });
    // A dot Tesseract put on a capital "I" where the page prints none comes off, and one it
    // lost where the page prints it goes back, told on the grey page: the page image is kept
    // through the cells' reading for it (the peak is the same, the image having been held
    // through the page's reading before).
    for (size_t i = cells_from; i < on.pieces.size(); ++i)
        marks_told_on_page(img, on.pieces[i].words, photographed);
    img = {};  // from here on only the pieces on disk and the ink map remain

    std::vector<std::string> texts(on.pieces.size());
    for (size_t i = cells_from; i < on.pieces.size(); ++i)
        texts[i] = told_on_glyphs(on.pieces[i].words, prep);
    reread_odd_cells(on, prep.glyphs, texts);
    for (size_t i = cells_from; i < on.pieces.size(); ++i) {
        const piece& p = on.pieces[i];
        out.tables[static_cast<size_t>(p.group)]
            .cells[static_cast<size_t>(p.row)][static_cast<size_t>(p.col)] = texts[i];
    }
    reread_suspects(on, prep.glyphs, out.tables, cells_from);
    for (auto& t : out.tables) {
        put_back_vat_rates(t);
        for (auto& row : t.cells)
            for (auto& cell : row)
                if (cell) cell = letter_digits_put_back(*cell);
        parted_ibans_joined(t);
    }
    return out;
}

}  // namespace ocr
