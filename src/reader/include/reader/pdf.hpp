// The PDF reader: what MuPDF gives us of a document, as plain records.
// Only pdf_mupdf.cpp talks to MuPDF; everything here is safe to call from any thread
// (each thread gets its own MuPDF context). Failures throw reader::pdf_error.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cells/errors.hpp"

namespace reader {

using cells::detailed_error;

// what(): the Turkish message for users; detail: MuPDF's own reason, when it gave one.
struct pdf_error : detailed_error {
    using detailed_error::detailed_error;
};

// Page coordinates in points, origin top-left of the page as displayed, y growing downwards.
struct rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const rect&) const = default;
};

// One character: its Unicode code point, its box (ascender to descender, as wide as the pen
// advances), its font size and the width of a space in its font at that size, in points (0 when
// the font tells none; the text stages then take a quarter of the size); `upright` is false for
// a character set turned (text running up or down the page), whose box only bounds it.
struct glyph {
    char32_t c = 0;
    rect box;
    double size = 0;
    double space = 0;
    bool upright = true;
    bool operator==(const glyph&) const = default;
};

// A straight painted segment that may be a table rule: a stroked line, a side of a stroked or
// filled rectangle, or the middle line of a thin filled rectangle. Not yet filtered by direction.
struct segment {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const segment&) const = default;
};

// Characters the page holds but does not show, left out of page_content::glyphs: painted over
// later by an opaque rectangle or image, outside the clip, never painted (render mode 3) unless
// they lie over a picture (a searchable scan's text), or in the paper's white with nothing
// darker painted under them.
struct hidden_text {
    int covered = 0, clipped = 0, invisible = 0, background = 0;
    int total() const { return covered + clipped + invisible + background; }
};

// Everything the text and table stages need of one page.
struct page_content {
    double width = 0, height = 0;
    std::vector<glyph> glyphs;      // in content-stream order
    std::vector<segment> segments;  // in content-stream order
    hidden_text hidden{};
};

// An image object's bytes in a file format, as MuPDF hands it out.
struct image_data {
    std::string bytes;  // empty when the image was skipped (see pdf_extract_image)
    int width = 0, height = 0;
    std::string ext;         // "jpeg", "jpx" or "png"
    bool too_large = false;  // beyond the pixel limit and stored in no file format of its own
};

// A rendered page: width * height * 3 bytes, RGB, rows top to bottom.
struct pixmap {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

struct pdf_document_impl;
struct pdf_document_deleter {
    void operator()(pdf_document_impl* d) const noexcept;
};
// An open document; closed when the handle goes. Use from one thread at a time.
using pdf_document = std::unique_ptr<pdf_document_impl, pdf_document_deleter>;

// Opens a PDF. Throws pdf_error with a Turkish message for a missing file, a file that is no
// PDF, a damaged one, or one that needs a password.
pdf_document pdf_open(const std::string& path);
// The pages that can be read: the document's own count, or fewer when its page tree holds
// fewer pages than it states.
int pdf_page_count(const pdf_document& doc);
// The page count the document states; pages beyond pdf_page_count are missing.
int pdf_claimed_page_count(const pdf_document& doc);
// Glyphs and segments of page `index` (0-based), in displayed orientation.
page_content pdf_read_page(const pdf_document& doc, int index);
// Object numbers of the image XObjects page `index` uses (form XObjects included), each once,
// in a stable order.
std::vector<int> pdf_page_images(const pdf_document& doc, int index);
// The image object `xref`; nullopt when it is no image. Its size is read from its dictionary
// first, so nothing is decoded needlessly: an image with a side below `min_side` comes back
// without bytes; one beyond limits::MAX_IMAGE_PIXELS comes back with its stored bytes when
// they are a file of their own (JPEG, JPEG 2000), else without bytes and `too_large`.
// Throws when extraction fails.
std::optional<image_data> pdf_extract_image(const pdf_document& doc, int xref, int min_side = 0);

// Size in pixels and file format of image object `xref` as pdf_extract_image gives them, read
// without encoding the image; nullopt when the number names no image. Throws on a damaged one.
struct image_info {
    int width = 0, height = 0;
    std::string ext;  // "jpeg", "jpx" or "png"
    bool operator==(const image_info&) const = default;
};
std::optional<image_info> pdf_image_info(const pdf_document& doc, int xref);
// A page that is one picture, a photo or a scan: a single image drawn over at least
// `min_cover` of the page and no other image over a tenth of it. Its pixels at the image's own
// resolution (halved while beyond limits::MAX_IMAGE_PIXELS), turned as the page shows them; a
// photo the page shows as stored is turned as its own EXIF tag asks. Nullopt for any other page.
struct page_photo {
    pixmap rgb;
    double cover = 0;  // the share of the page the image covers
};
std::optional<page_photo> pdf_page_photo(const pdf_document& doc, int index,
                                         double min_cover = 0.8);
// The displayed page's size in points, origin at 0,0: what a zoom of 1 renders.
rect pdf_page_box(const pdf_document& doc, int index);
// Renders page `index` at `zoom` (1 = 72 dpi) into RGB without alpha.
pixmap pdf_render_rgb(const pdf_document& doc, int index, double zoom);
// The same rendering as the bytes of a PNG file, for showing the page beside its sheet.
std::string pdf_render_png(const pdf_document& doc, int index, double zoom);

// ---- Reading a page's content (pure stages, no MuPDF) ----

// A word with the measures of its font: the largest size and space width of its characters
// (points), and the letter spacing of the run it was cut from (points added between letters,
// 0 for text set normally).
struct word {
    std::string text;  // UTF-8
    rect box;
    double size = 0, space = 0, spacing = 0;
    bool upright = true;  // all its characters upright
};
struct text_line {
    std::vector<word> words;  // left to right
    rect box;
};

// Words and lines, lines top to bottom across the whole page width (tops within 3 pt). A word
// ends at a space character or at a gap wider than half a space of its font beyond the letter
// spacing of its run, so letter-spaced titles stay whole and small fonts still split.
std::vector<text_line> glyphs_to_lines(const std::vector<glyph>& glyphs);
// Words of a line joined by one space, lines by "\n".
std::string plain_text(const std::vector<text_line>& lines);
// Two neighbouring words of a line stand apart (different columns, not one phrase) when the
// white space between them, less letter spacing, is wider than one and a half spaces of their
// font and wider than 0.45 of its size: two space characters or more, or a column gap.
bool stand_apart(const word& left, const word& right);
// Lines joined by "\n"; words of one phrase by one space, phrases that stand apart by two or
// more. A block of lines (no wider gap between them than two line heights) keeps each column
// whose phrases start at the same x at one character position; otherwise a phrase starts near
// x divided by the page's typical character width.
std::string layout_text(const std::vector<text_line>& lines);

// The lines split where text blocks stand side by side (a bill's left and right columns): a
// run of four lines or more that no phrase crosses at one gap, both sides holding a line of two
// phrases or more and a quarter of the lines holding text on one side only (the rows of a table
// fill both sides). Pieces in reading order: lines above, the left block, the right block,
// lines below; each piece split again the same way. `more`, when given, must accept a cut too:
// it sees lines [from, to) of `lines` and the x of the gap.
using cut_test =
    std::function<bool(const std::vector<text_line>& lines, size_t from, size_t to, double x)>;
std::vector<std::vector<text_line>> text_blocks_apart(const std::vector<text_line>& lines,
                                                      const cut_test& more = {});
// layout_text of each piece of text_blocks_apart, joined by "\n"; copies of one document printed
// side by side (twin words at one distance) are read one after the other first.
std::string layout_text_apart(const std::vector<text_line>& lines);

// A table: rows top to bottom, cells left to right; nullopt where no cell starts (spans).
using table_cells = std::vector<std::vector<std::optional<std::string>>>;

// A table found on a page. Boxes are in the page's displayed frame, the one pdf_read_page gives
// and pdf_render_rgb draws: points from the top-left corner of the page as shown (rotation
// applied), y growing downwards; at zoom z a box covers the pixels from z * x0 to z * x1.
struct table {
    std::string kind;   // "ruled": drawn rules bound its cells; "aligned": found from how its
                        // words line up, with or without some rules
    rect box;           // the rules' extent, or the extent of the table's words
    table_cells cells;  // at least 2 rows and 2 columns, every row as long as the first
    // The same shape as `cells`: the box of the cell that starts at each position (a spanning
    // cell's box covers all it spans), nullopt where `cells` has nullopt.
    std::vector<std::vector<std::optional<rect>>> cell_boxes;
    bool operator==(const table&) const = default;
};

// Something that looked like a table and was not taken: its kind, its box and why not, in a few
// words. For developers (varneko-inspect), not for users.
struct table_candidate {
    std::string kind;  // "ruled" or "aligned"
    rect box;
    std::string reason;
    bool operator==(const table_candidate&) const = default;
};

// The tables of a page, ruled and aligned, top to bottom, then left to right. A lone box or
// band, a grid without text and a drawing too dense to be a table are none. `lines` are the
// page's glyphs_to_lines, for a caller that has them already; `refused`, if given, receives the
// candidates that were not taken.
std::vector<table> page_tables(const page_content& page);
std::vector<table> page_tables(const page_content& page, const std::vector<text_line>& lines,
                               std::vector<table_candidate>* refused = nullptr);
// The cells of page_tables, for callers that need nothing else.
std::vector<table_cells> find_tables(const page_content& page);

}  // namespace reader
