// The limits that keep hostile or unlucky input bounded in time and memory, in one place.
// Each is a refusal or a cut-off point, never a tuning knob: input just over one gives a clear
// refusal or a bounded result, and the tests feed exactly that.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cells::limits {

// Reader: ruling-line segments collected from one page's drawing; the rest are ignored.
inline constexpr std::size_t MAX_SEGMENTS = 2'000'000;
// Reader: crossings of horizontal and vertical rules on one page. A page whose rules cross more
// often is a drawing (a mesh, a hatching), not tables: it gives no ruled table, and the cost of
// finding cells stays linear in this number (a 967 x 967 grid is 935,089 crossings).
inline constexpr std::size_t MAX_RULE_CROSSINGS = 1'000'000;
// Reader: corner tests made while looking for the cell at one crossing (a regular grid needs
// one; a cell spanning m rows and k columns about m * k), and on the whole page.
inline constexpr long long MAX_CORNER_TESTS_PER_CROSSING = 256;
inline constexpr long long MAX_CORNER_TESTS = 4'000'000;
// Reader: cells (rows × columns) of one table; a larger grid is not reported as a table.
inline constexpr std::size_t MAX_TABLE_CELLS = 1'000'000;
// Reader: text lines of one page that the search for tables without rules looks at; a page
// with more is searched in its first lines only (a tall page of 10,000 rows is 10,000 lines).
inline constexpr std::size_t MAX_ALIGNED_LINES = 100'000;
// Reader: no word is placed further right than this column of the layout text.
inline constexpr long MAX_LAYOUT_COLUMN = 10'000;
// Rendering: pixels of one rendered page, and of either side.
inline constexpr double MAX_RENDER_PIXELS = 1 << 28;
inline constexpr int MAX_RENDER_SIDE = 65535;
// OCR: pixels of one page image. A page larger than A4 at 300 dpi (8.7 million) up to about
// A3 keeps 300 dpi; a larger one is rendered at the resolution that fits, so a poster-sized
// page costs a few tens of MB and seconds, not gigabytes and minutes.
inline constexpr double MAX_OCR_PIXELS = 18'000'000;
// Images: pixels of one embedded image decoded to write it as PNG; larger ones are written
// as stored when their bytes are a file format of their own, else skipped.
inline constexpr std::int64_t MAX_IMAGE_PIXELS = 25'000'000;
// Images: embedded images written out of one document.
inline constexpr std::size_t MAX_IMAGES_PER_DOCUMENT = 10'000;
// Service: bytes of one request body (an uploaded PDF with its form around it).
inline constexpr std::size_t MAX_UPLOAD_BYTES = 512u * 1024 * 1024;
// Service: request workers, far more than the page ever uses at once, so that idle or slow
// local clients cannot take them all; seconds a read or write may stall; seconds an idle
// kept-alive connection holds its worker.
inline constexpr std::size_t SERVICE_WORKERS = 64;
inline constexpr int SERVICE_READ_TIMEOUT_S = 5;
inline constexpr int SERVICE_KEEP_ALIVE_S = 2;
// Service: allocations from this many bytes on are mapped from the system and returned to it
// when freed, so the idle service stays small whatever it has read.
inline constexpr int SERVICE_MMAP_THRESHOLD = 1 << 20;

// Workbook: columns of a worksheet (Excel's own limit, A to XFD); a text column beyond it is
// refused.
inline constexpr std::size_t MAX_SHEET_COLUMNS = 16'384;
// Workbook: rows of a worksheet (Excel's own limit); a marked cell beyond it is refused.
inline constexpr std::size_t MAX_SHEET_ROWS = 1'048'576;

}  // namespace cells::limits
