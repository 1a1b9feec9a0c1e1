// The PDF reader: what MuPDF gives us of a document, as plain records.
// Only pdf_mupdf.cpp talks to MuPDF; everything here is safe to call from any thread
// (each thread gets its own MuPDF context). Failures throw engine::pdf_error.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cells/errors.hpp"

namespace engine {

// what(): the Turkish message for users; detail: MuPDF's own reason, when it gave one.
struct pdf_error : detailed_error {
    using detailed_error::detailed_error;
};

// Page coordinates in points, origin top-left of the page as displayed, y growing downwards.
struct rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const rect&) const = default;
};

// One character: its Unicode code point, its box (ascender to descender) and font size.
struct glyph {
    char32_t c = 0;
    rect box;
    double size = 0;
    bool operator==(const glyph&) const = default;
};

// A straight painted segment that may be a table rule: a stroked line, a side of a stroked or
// filled rectangle, or the middle line of a thin filled rectangle. Not yet filtered by direction.
struct segment {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const segment&) const = default;
};

// Everything the text and table stages need of one page.
struct page_content {
    double width = 0, height = 0;
    std::vector<glyph> glyphs;      // in content-stream order
    std::vector<segment> segments;  // in content-stream order
};

// An image object's bytes in a file format, as MuPDF hands it out.
struct image_data {
    std::string bytes;  // empty when the image was skipped (see pdf_extract_image)
    int width = 0, height = 0;
    std::string ext;  // "jpeg", "jpx" or "png"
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
int pdf_page_count(const pdf_document& doc);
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
// Renders page `index` at `zoom` (1 = 72 dpi) into RGB without alpha.
pixmap pdf_render_rgb(const pdf_document& doc, int index, double zoom);
// The same rendering as the bytes of a PNG file, for showing the page beside its sheet.
std::string pdf_render_png(const pdf_document& doc, int index, double zoom);

// ---- Reading a page's content (pure stages, no MuPDF) ----

struct word {
    std::string text;  // UTF-8
    rect box;
};
struct text_line {
    std::vector<word> words;  // left to right
    rect box;
};

// Words (gap to the previous character at most 3 pt, same line) and lines (tops within 3 pt),
// lines top to bottom across the whole page width.
std::vector<text_line> glyphs_to_lines(const std::vector<glyph>& glyphs);
// Words of a line joined by one space, lines by "\n".
std::string plain_text(const std::vector<text_line>& lines);
// Words keep their horizontal positions: a word starts at column round(x0 / 7.25), with at
// least one space after the word before it; lines joined by "\n".
std::string layout_text(const std::vector<text_line>& lines);

// A table: rows top to bottom, cells left to right; nullopt where no cell starts (spans).
using table_cells = std::vector<std::vector<std::optional<std::string>>>;
// Tables found by ruling lines, top to bottom, then left to right.
std::vector<table_cells> find_tables(const page_content& page);

}  // namespace engine
