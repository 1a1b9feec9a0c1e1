// A photographed page: the paper found against what lies around it, straightened and evenly lit
// before the usual reading. Private to the OCR unit and its tests.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "ocr_stages.hpp"

namespace ocr {

// A picture in colour, three bytes per pixel, rows top to bottom.
using reader::pixmap;

struct point {
    double x = 0, y = 0;
};
// The paper's corners in the picture's pixels: top-left, top-right, bottom-right, bottom-left.
using quad = std::array<point, 4>;

// The paper against its background (a wooden or grey table, a hand): the largest connected
// region of light, unsaturated pixels, its four corners. Nullopt when that region fills the
// picture (a scan, or a photo cropped to its paper) or when no region is large enough to be one.
std::optional<quad> find_paper(const pixmap& photo);
// The quadrilateral mapped onto an upright rectangle as wide and high as its sides are long
// (times `scale`), sampled bilinearly.
pixmap straighten(const pixmap& photo, const quad& corners, double scale = 1);
// Light and colour made even: each channel divided by an estimate of the bare paper around each
// point (the brightest of a neighbourhood wider than letters, smoothed), then grey.
gray_image even_light(const pixmap& paper);
// A connected piece of ink (8-connected pixels darker than 128) and how many pixels it holds.
struct ink_piece {
    pixel_box box;
    long pixels = 0;
};
// The page's pieces of ink of three pixels or more across.
std::vector<ink_piece> ink_pieces(const gray_image& img);
// The usual height in pixels of the page's letters (its ink's connected pieces); 0 for none.
// `sideways`: the letters lie a quarter turned, their heights run across the picture.
double letter_height(const std::vector<ink_piece>& pieces, bool sideways);
double letter_height(const gray_image& img);

// Whether the page's lines run down it rather than across (its text a quarter turned): most
// letters have their nearest neighbour above or below them.
bool lines_run_down(const std::vector<ink_piece>& pieces);
// The image turned `quarters` quarter turns clockwise.
gray_image turned(const gray_image& img, int quarters);
// Whether a band of the page reads much more surely turned half round (Tesseract's confidence
// in its words either way); false without Tesseract.
bool reads_upside_down(const gray_image& page);
// The image resized by `scale`: averaging when it shrinks, bilinear when it grows.
gray_image resized(const gray_image& img, double scale);

// Item lines standing just above a receipt's table, each word within one of its columns and an
// amount at the end, taken in as its first rows: the table finders may start a receipt's table
// a line or two below its heading, past its first items.
void take_item_lines_above(table& t, const std::vector<reader::text_line>& lines);

// A receipt's columns put right: in a column of VAT rates ("%8"), a cell that is such a rate
// with its "%" misread as one other character or dropped gets it back; an amount read with
// spaces around its separators ("*83, 60", "*800 00") loses them; a row of nothing but marks
// goes.
void tidy_receipt_columns(table& t);

// A photo of a page made ready for the reading of a scan: its paper alone, straight, evenly lit
// and grey, its letters at the height Tesseract reads best; `dpi` is the resolution the result
// counts as; `framed` says whether a background was found around the paper (a photo, not a scan).
// Nullopt when the picture shows no background around its paper and the paper is white (a clean
// scan, read as it is rendered).
std::optional<gray_image> photo_to_page(const pixmap& photo, int& dpi, bool& framed);

}  // namespace ocr
