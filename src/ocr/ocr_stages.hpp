// The OCR pass's stages: the page image straightened and cut at its ruling lines, recognition,
// and rows rebuilt from word boxes. Private to the OCR unit and its tests.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ocr/ocr.hpp"
#include "reader/pdf.hpp"

namespace ocr {

using cells::grid;
using cells::sheet;
using reader::page_content;
using reader::pdf_document;
using reader::pixmap;
using reader::table;
using reader::text_line;

// One element of Tesseract's word data (a TSV row). `image` is the 1-based position of the
// image in a list run; `conf` is 0–100, -1 for elements that are not words.
struct ocr_word {
    std::string text;
    int block_num = 0, par_num = 0, line_num = 0;
    int left = 0, top = 0, width = 0, height = 0;
    double conf = -1;
    int image = 1;
    bool alone = false;  // read from an image of its own ruled cell
    int base = 0;        // the pixel row under its baseline, once measured on the ink (0 before)
    int cap = 0;         // its letters' height over the baseline, accents left out (0 before)
};
struct ocr_cell {
    int x = 0;
    std::string text;
};

// A page as one byte of grey per pixel (0 black, 255 white), rows top to bottom.
struct gray_image {
    int width = 0, height = 0;
    std::vector<unsigned char> px;
    unsigned char at(int x, int y) const {
        return px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// A box in pixels, right and bottom exclusive.
struct pixel_box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const pixel_box&) const = default;
};
// A straight ruling line: `at` is its centre across, [from, to) its extent along, `thick` pixels.
struct rule_line {
    int at = 0, from = 0, to = 0, thick = 1;
    bool operator==(const rule_line&) const = default;
};
struct rule_lines {
    std::vector<rule_line> horizontal, vertical;
};
// One cell of a ruled table: where its text lies, and its place (a spanning cell takes its
// first row and column).
struct table_cell {
    pixel_box box;
    int row = 0, col = 0;
    bool operator==(const table_cell&) const = default;
};
struct ruled_table {
    pixel_box box;
    int rows = 0, cols = 0;
    std::vector<table_cell> cells;
};

// Which pixels of the straightened page are ink, kept after the image itself is gone.
struct ink_map {
    int width = 0, height = 0;
    std::vector<bool> dark;
    // Dark pixels in a box, clipped to the page.
    long count(const pixel_box& b) const;
};

// ---- The image ----

// Pixels darker than this are ink: the ink maps, ink_in, the letters held against the page.
inline constexpr unsigned char INK_LEVEL = 128;
// Typed dashes and thin rules are thinner than letters' strokes and a photo's faded print is
// paler: at 150 dpi and in a photo all come out lighter than INK_LEVEL, and are looked for in
// what is darker than this.
inline constexpr unsigned char LIGHT_INK = 192;

// Grey from RGB; the pixmap's memory is released first thing it is no longer needed.
gray_image to_gray(pixmap&& pix);
// Dark pixels (below `level`) in a box, clipped to the image.
long ink_in(const gray_image& img, const pixel_box& box, int level = INK_LEVEL);
// The angle in degrees by which text lines and rules rise to the right (y grows downwards, so
// a positive angle means the right end is lower); 0 for a blank page. Looks within ±3°.
double estimate_skew(const gray_image& img);
// Rotates the content by -degrees about the centre, same size, white where nothing maps.
gray_image rotate_image(const gray_image& img, double degrees);
// Light grey shading behind text (a header band, banded rows) made white, the ink on it
// darkened as much: each pixel divided by the paper found around it (the lightest shade within a
// few points, wider than a letter's strokes). Shading too dark to be paper is left as it is.
// Gives the boxes of the shaded rectangles it lifted.
std::vector<pixel_box> lift_shading(gray_image& img, int dpi);
// The outlines of shaded rectangles as rules: the reader takes a digital page's filled
// rectangle as a frame round its text, and must see a scanned one the same way.
void add_box_outlines(rule_lines& rules, const std::vector<pixel_box>& boxes);
// The page's shades: Otsu's threshold between ink and paper, the paper's own shade (the
// commonest one lighter than it), and the share of the pixels lighter than the threshold that
// are that shade (near all of them on a page printed straight to an image, far fewer on a
// scan's grainy paper).
struct paper_shade {
    int threshold = 128, paper = 255;
    double flat = 0;
};
paper_shade measure_paper(const gray_image& img);
// Paper this flat (paper_shade::flat) shows no grain: a page printed straight to an image. On a
// scan's grain, shading and noise run close to the paper's shade.
inline constexpr double FLAT_PAPER = 0.8;
// Paper made white: speckle and grain that a scanner or JPEG leaves on the background read as
// marks and cost Tesseract whole digits. Pixels lighter than halfway from the ink/paper
// threshold to the paper's own shade (`shade`, measured on the page) become white; ink keeps
// its grey edges.
void clean_background(gray_image& img, const paper_shade& shade);
// A rule is at most a pixel for each this many dpi thick (3 pt): an e-invoice draws the border
// between a totals box's labels and amounts that heavy; a filled band or a heading in white on
// black is thicker.
inline constexpr int RULE_DPI_PER_PIXEL = 24;
// Runs darker than `below` along one direction (`along_rows`: horizontal lines) of at least
// `min_run` pixels, over gaps of up to two pixels that noise and compression leave in a printed
// rule; runs on neighbouring rows that overlap join into one line.
std::vector<rule_line> find_lines(const gray_image& img, bool along_rows, int min_run,
                                  int max_thick, int max_gap, int below);
// Pieces of one rule parted by at most this much (1.8 pt) are one: farther apart, they are the
// rules of two tables one over the other (an invoice's items and its totals box 3 pt under them,
// which the blur of a scan at 300 dpi brings within 2.4 pt).
int rule_gap(int dpi);
// A rule runs half an inch across the page or a quarter of one down it (a row's height or two).
int rule_run(int dpi, bool along_rows);
// Thin straight dark runs of half an inch or more: the page's ruling lines, found at INK_LEVEL
// and, with `hairlines`, at LIGHT_INK too (scanned at 150 dpi a hairline blurs to a grey lighter
// than INK_LEVEL along most of its length); letters never make runs that long and that thin.
rule_lines find_rules(const gray_image& img, int dpi, bool hairlines = true);
// Rules printed as light grey hairlines, looked for before the paper is made white (which takes
// them with it): thin runs a little darker than the paper's own shade, on paper flat enough for
// them to show (a page printed straight to an image; none on a scan's grain). `shade` is the
// page's, measured on it.
rule_lines find_hairlines(const gray_image& img, int dpi, const paper_shade& shade);
// Hairlines under a scan's grain (office scans): where a line's average along its own length
// stands a little under the `paper` shade on both sides, with no ink on it, outside the
// `shaded` boxes.
rule_lines find_grain_hairlines(const gray_image& img, int dpi, int paper,
                                const std::vector<pixel_box>& shaded);
// Two pieces of one rule joined where a line between them is found at a level between the
// light-ink one and the paper: on flat paper a grey rule comes out lighter than LIGHT_INK for a
// stretch (a cell's width of it through a 150 dpi JPEG), and the cells over and under it would
// run together.
void bridge_lightened_stretches(rule_lines& rules, const gray_image& img, int dpi);
// The rules of `more` that meet the page's rules the other way as a table's do, merged into
// them. `grained` lines (found under grain, where a text's edge may pass for one) must cross
// rules as a table's inner rule does (closing a box is not enough) and lie beside no rule
// found; a box's side found in pieces among them runs on over the box's rows.
void add_missing_rules(rule_lines& rules, const rule_lines& more, int dpi, bool grained = false);
// Rules down between two of the rules across, too short for find_rules: the strokes that part
// the cells of a row boxed on its own, dark (under `below`) from one rule to the other with
// paper beside them.
void add_row_rules(const gray_image& img, rule_lines& rules, int dpi, int below);
// Paints the lines white, with their grey anti-aliased edges; marks touching them stay. On
// `flat_paper` (see FLAT_PAPER) a mark may be paler than ink.
void erase_rules(gray_image& img, const rule_lines& rules, int dpi, bool flat_paper);
// Tables whose every row is closed by horizontal rules and whose cells are closed by vertical
// ones; a grid of fewer than two rows or two columns is no table.
std::vector<ruled_table> rules_to_tables(const rule_lines& rules, int dpi);
// The box cut out as a PGM image with a white margin of `pad` pixels.
std::string pgm_image(const gray_image& img, const pixel_box& box, int pad);

// ---- Ink that is no text ----

// Logos, QR and bar codes, stamps and signatures: pieces of ink far taller than the page's
// words of `word_height` pixels, those close together joined into one box.
std::vector<pixel_box> find_figures(const ink_map& ink, double word_height);
// Drops the words read inside such figures, save those read surely as text (a large title),
// with a line on stderr when any go; a code whose modules only `light`, a looser map of ink,
// shows joined counts as one too.
void drop_figure_words(std::vector<ocr_word>& words, const ink_map& ink, const ink_map& light);

// ---- Words to rows ----

// Each word's box cut down to its own ink (Tesseract's boxes reach into shaded bands, rules'
// remnants and the white beside them) and its baseline measured; specks, marks left on the
// line of an erased rule, and words read where the page holds no ink, not even in `light` (a
// looser map of ink), go.
void fit_words_to_ink(std::vector<ocr_word>& words, const ink_map& ink, const ink_map& light,
                      const rule_lines& rules);
// Lines of typed dashes that no word was read on (Tesseract takes them for separators), each as
// a word of as many "-" of the usual word height, so the reader lets it space the lines around
// it as it does on a digital page. Dashes are looked for in `light`, a looser map of ink (they
// blur lighter than letters), the white around them in `ink` (letters' blur is no text).
std::vector<ocr_word> dashed_rules(const ink_map& ink, const ink_map& light,
                                   const std::vector<ocr_word>& words);

// Rows of cells, each cell the words that make it, left to right.
using word_grid = std::vector<std::vector<std::vector<ocr_word>>>;
// Lines and columns rebuilt from word boxes: a line per row in top-to-bottom order, cut into
// cells at the white channels of a borderless table or, without such channels, at wide gaps
// clustered into columns.
word_grid word_cells(const std::vector<ocr_word>& words);
// Rebuilds rows and columns from word data alone (`ink`, when given, only to put signs right).
grid rows_from_words(const std::vector<ocr_word>& words, const ink_map* ink = nullptr);
std::vector<double> cluster_columns(const std::vector<std::vector<ocr_cell>>& cells, double tol);
grid merge_exclusive_cols(const grid& rows);
// The text of one cell from its words: lines top to bottom by their centres, words left to
// right, all joined by single spaces; a misread currency or percent sign put right.
std::string cell_text(const std::vector<ocr_word>& words, const ink_map* ink = nullptr);
// One line's words (left to right) joined by single spaces, with a Turkish amount's "₺" or
// "TL" that Tesseract misread or dropped put right, and a rate's dropped "%": a separate box
// the size of one glyph after an amount reads as "₺", ink that no word covers right after an
// amount or right before a one- or two-digit rate as the sign that stood there.
std::string fix_signs(const std::vector<ocr_word>& words, const ink_map* ink = nullptr);

// A hole in the ink: a piece of paper that ink encloses.
struct hole {
    long n = 0;
    double cx = 0, cy = 0;  // centre, in page pixels
    int x1 = 0;             // one past its rightmost column
    int y0 = 0, y1 = 0;     // its top row and one past its bottom row
};
// Holes in the ink of a box, widened sideways by `widen` pixels (thin arcs a scan broke close up
// again): 4-connected, not reaching the box's edge, of at least a few pixels so that specks
// inside a stroke do not count. Left to right.
std::vector<hole> holes_in(const ink_map& ink, const pixel_box& b, int widen);
// The runs of inked columns inside a word's box, left to right, as [from, to) in x; runs of a
// single column are left out.
std::vector<std::pair<int, int>> column_runs(const ink_map& ink, const ocr_word& w);
// A "9" or "6" whose hole spans most of its height put back as the "0" it is: a zero with
// a dot or a slash inside, as thermal printers draw it, reads as one of them. Only where each
// of the word's characters stands as a glyph of its own, and never in an amount.
std::string zeros_put_back(const ink_map& ink, const ocr_word& w, const std::string& text);
// A word in capitals read with an "İ" where the grey page shows no dot over any of its glyphs,
// put back with the "I" it prints.
std::string dotless_capital_i(const gray_image& page, const ocr_word& w, const std::string& text);
// A word in capitals read with a dotless "I" where the grey page shows a dot over that glyph
// ("TIC" for "TİC"), each letter a glyph of its own, gets the dot; with `wide_capitals`, an "O",
// "U" or "G" under a plain mark and an "S" or "C" over one get theirs too ("DUSUK" for
// "DÜŞÜK"). A photo's grain and a thermal print's specks make such marks: not there.
std::string capital_dots_put_back(const gray_image& page, const ocr_word& w,
                                  const std::string& text, bool wide_capitals = true);
// The other way: a word read "Iskonto", "lade" or "Odeme" whose first letter has a mark over it
// on the grey page begins with "İ" or "Ö" ("Ü" for a "U").
std::string lost_mark_put_back(const gray_image& page, const ocr_word& w, const std::string& text);

// The rates Turkish VAT has had, as a regular expression's alternatives: a misread sign is put
// back only before one of these.
inline const std::string VAT_RATES = "(0|1|8|10|18|20)";

// A VAT rate column's cells whose "%" was read as another character ("920,00") or dropped put
// right, where the header names the VAT rate and the column prints its rates with the sign.
// A VAT label's bracketed rate whose sign was read as other characters ("KDV (9610)") is put
// back too.
void put_back_vat_rates(table& t);
std::string label_rate_put_back(const std::string& text);

// A Turkish IBAN holds this many digits after its "TR": two check digits, the account's 22.
inline constexpr size_t IBAN_DIGITS = 24;
// A whole cell read with letters for digits where its shape says digits (a Turkish IBAN's
// "TRO2 0013 ...") or with a unit's "l" read as "I" ("17.500 It"), put right, and a quote mark
// read after an amount's currency ("770,00 TL’") taken off; others as read.
std::string letter_digits_put_back(const std::string& text);

// Two columns of which the right one holds only the ends of IBANs begun in the left one (their
// gap after a group read as wide as a gutter) made one; a row with anything else keeps them.
void parted_ibans_joined(table& t);

// What a cell's text looks like, to tell a column's odd one out.
enum class value_shape { other, rate, amount, signed_amount, integer, date };
value_shape shape_of(const std::string& text);

// ---- Recognition ----

// A private folder for one page's images, removed with everything in it. Throws when none
// can be made.
struct scratch_dir {
    std::filesystem::path path;
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
};
// Throws when the file cannot be written whole.
void write_scratch_file(const std::filesystem::path& p, const std::string& bytes);
// One run of the program over image files in page segmentation mode `psm`, Turkish and English
// first, English alone when that fails; the words with text of each image, in its own pixels.
// `allowed`, when not empty, is every character the reading may hold. Nullopt, after a line on
// stderr with the program's own words, when both runs fail. Waits while every core already
// runs one.
std::optional<std::vector<std::vector<ocr_word>>> recognise_images(
    const scratch_dir& dir, const std::vector<std::string>& files, const char* psm,
    const std::string& tag, const std::string& allowed = {});

// ---- Which reading is kept ----

// The words' mean confidence (0–100), -1 when none of them is a word.
double mean_conf(const std::vector<ocr_word>& words);

// Of a region's new reading and the one before: where both read the same letters, the marks
// of the one with more of them ("Çelik" over "Celik") and the word spaces of the one before
// ("200 TL" over "200TL"); otherwise, unless only marks were to be taken (`marks_only`), the
// surer one. Without `spaces_shown` (a photo: a receipt's mono letters stand a space's width
// apart, so its gaps tell no spaces) only marks are taken over, else the surer reading wins.
std::vector<ocr_word> preferred_reading(std::vector<ocr_word> fresh, std::vector<ocr_word> kept,
                                        bool marks_only, bool spaces_shown = true);

// ---- Reading again where the arithmetic fails ----

// Reads the cell at (row, col) of the rows again allowing only `allowed` characters; nullopt
// when it cannot.
using reread_fn = std::function<std::optional<std::string>(std::size_t row, std::size_t col,
                                                           const std::string& allowed)>;
// For each cell of a row where the sheet's checks fail, a new reading restricted to its
// column's characters replaces the old one only when the row's relation then holds (and
// nothing else fails more). Returns how many cells changed.
int reread_suspect_cells(grid& rows, const reread_fn& read_again);

// ---- The pass ----

// A page read by OCR as the reader gives a digital one: its tables, cells read as well as the
// pass can, and its lines of words, boxes in points of the straightened page.
struct ocr_reading {
    std::vector<table> tables;
    std::vector<text_line> lines;
};
// Renders page idx, recognises it and finds its structure (throws when recognition fails).
ocr_reading ocr_one_page(const pdf_document& doc, int idx, int dpi = 300);
// The resolution a page of `width` × `height` points is rendered at: `dpi`, lowered so the
// image stays within limits::MAX_OCR_PIXELS.
double ocr_dpi(double width_pt, double height_pt, int dpi);
// Recognises an already rendered page. A `photographed` one (paper found against what lay around
// it) gets neither its shading lifted nor hairlines looked for: the light falling off towards its
// edges and a hand's or a fold's shadow are grey bands and lines there.
ocr_reading ocr_image_page(gray_image img, int dpi, bool photographed = false);
// Words in page pixels and the rules seen on a page of `width_px` × `height_px` at `dpi`, as
// the reader's page content: each word's letters share its box evenly, every word of a row
// gets the row's size and band, and a space stands before each word but a row's first.
page_content words_to_page(const std::vector<ocr_word>& words, const rule_lines& rules,
                           int width_px, int height_px, int dpi);
// A row printed in a typewriter face: its letters' pitch and the white each side of a word's ink
// within its first and last letter's cell, in pixels; all 0 for a row in a text face or one of
// too few words to tell. `size_px` is its letters' size.
struct typewriter_row {
    double pitch = 0, side_bearing = 0;
};
typewriter_row monospace_pitch(const std::vector<const ocr_word*>& row, double size_px);
// Stable sort by the page number in names beginning "S<digits>" (others count as page 0).
void sort_by_page(std::vector<sheet>& sheets);

}  // namespace ocr
