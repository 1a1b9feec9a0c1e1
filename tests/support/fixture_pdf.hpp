// PDF fixtures written in the tests with MuPDF, from a short description of each page.
// Text uses embedded DejaVu faces, so Turkish letters survive the round trip.
// Coordinates are points from the top-left corner of the page, y growing downwards.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fixture {

struct text {
    double x = 0, y = 0;  // left end of the baseline
    std::string s;        // UTF-8
    double size = 10;
    std::string font = "";  // "" DejaVu Sans, "mono", "serif" or "bold" (the DejaVu faces)
    double spacing = 0;     // points added after every character, as the PDF's Tc does
    bool upward = false;    // turned a quarter left: the text runs up the page from (x, y)
};
struct line {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width = 0.8;
};
struct box {
    double x = 0, y = 0, w = 0, h = 0;
    bool filled = false;  // filled instead of stroked
    double width = 0.8;   // stroke width
    double grey = 0;      // 0 black to 1 white: a shaded band is about 0.85
};
struct image {
    double x = 0, y = 0, w = 0, h = 0;
    std::string bytes;  // a JPEG or PNG file's bytes
    std::string key;    // images with the same key share one image object
};

struct page {
    double width = 595, height = 842;
    int rotate = 0;  // /Rotate of the page
    std::vector<text> texts;
    std::vector<line> lines;
    std::vector<box> boxes;
    std::vector<image> images;
    std::string raw;  // extra content-stream operators, appended as they are
};

// Width in points of `s` set at `size` in the face `font` (as fixture::text names it): where a
// text must end to be right-aligned, or where the next word may start.
double text_width(const std::string& s, double size, const std::string& font = "");

// Writes the pages as a PDF file. Throws std::runtime_error on failure.
void write_pdf(const std::string& path, const std::vector<page>& pages);

// Adds a fully ruled table to `p`: top-left (x, y), the given column widths, rows of
// `row_h` points; cells[r][c] is written inside its cell ("\n" makes a second line).
void add_ruled_table(page& p, double x, double y, const std::vector<double>& col_widths,
                     double row_h, const std::vector<std::vector<std::string>>& cells,
                     double size = 9);

// A solid-colour image of w x h pixels, as PNG or JPEG file bytes (encoded with MuPDF).
std::string png_bytes(int w, int h, unsigned char r = 200, unsigned char g = 40,
                      unsigned char b = 40);
// A JPEG of w × h RGB pixels whose rows `fill` writes (3 bytes a pixel), stored with EXIF
// orientation 6 (turn a quarter clockwise to show) when `exif_quarter_turn`.
std::string jpeg_rows(int w, int h, int quality,
                      const std::function<void(int y, unsigned char* row)>& fill,
                      bool exif_quarter_turn = false);
std::string jpeg_bytes(int w, int h, unsigned char r = 40, unsigned char g = 40,
                       unsigned char b = 200);

// A page that holds only a picture of `source`'s page `index` rendered at `dpi`: a scan.
page scanned_page(const std::string& source_pdf, int index, int dpi = 200);
// A scanned page (as scanned_page gives) whose picture ImageMagick's convert has put through
// `steps` (its options between reading the PNG and writing a JPEG: a turn, blur, noise, grey
// paper, the JPEG's quality), on a page of its own. Throws when convert fails.
page through_convert(const page& clean, const std::vector<std::string>& steps);
// `source_pdf`'s page `index` as an office scanner gives it back: rendered at `dpi`, turned by
// `degrees`, lightly blurred and noised (`seed`), grey, on paper a little darker than white when
// `grey_paper`, JPEG 75.
page office_scan(const std::string& source_pdf, int index, int dpi, double degrees, int seed,
                 bool grey_paper);

// A PDF written by hand from its objects' bodies (object n is objects[n - 1]; object 1 is the
// catalog): for files the document writer would never make, such as odd fonts or huge images.
// A body may end in "stream\n...\nendstream".
std::string raw_pdf(const std::vector<std::string>& objects);
// Makes the PDF at `path` state `count` pages in its page tree, whatever the tree holds (its
// cross-reference table no longer fits then: readers rebuild it). Throws when there is no count.
void claim_page_count(const std::string& path, int count);

}  // namespace fixture
