// Turning an image's stored pixels the way it is meant to be seen. Private to the reader.
#pragma once

#include <cstddef>

#include "reader/pdf.hpp"

namespace reader {

// Orientations as EXIF numbers them: 1 as stored, 2 mirrored left to right, 3 turned half way,
// 4 mirrored top to bottom, 5 mirrored along the main diagonal, 6 turned a quarter clockwise,
// 7 mirrored along the other diagonal, 8 turned a quarter anticlockwise.
using orientation = int;

// The orientation a JPEG file's EXIF block states; 1 when it states none or cannot be read.
orientation jpeg_orientation(const unsigned char* data, std::size_t size);
// The orientation that takes an image's pixels (first row at the top) to how a placement
// (x, y) = (a u + c v, b u + d v) shows them, u and v running along its rows and columns.
orientation placement_orientation(double a, double b, double c, double d);
// The pixels turned as `o` asks.
pixmap oriented(const pixmap& pix, orientation o);

}  // namespace reader
