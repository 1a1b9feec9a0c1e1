// A photo's rotation: the placement a page gives it, or the EXIF tag a camera wrote.
#include "image_orientation.hpp"

#include <cmath>
#include <cstdint>
#include <string>

namespace reader {

namespace {

constexpr std::uint16_t EXIF_ORIENTATION_TAG = 0x0112;

struct tiff_reader {
    const unsigned char* p;
    std::size_t size;
    bool little;
    std::uint32_t u16(std::size_t at) const {
        // A read past the end gives 0 instead of failing, so a directory offset outside the block
        // yields zero entries and the orientation falls back to 1.
        if (at + 2 > size) return 0;
        return little ? p[at] | p[at + 1] << 8 : p[at] << 8 | p[at + 1];
    }
    std::uint32_t u32(std::size_t at) const {
        if (at + 4 > size) return 0;
        return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    }
};

// The orientation tag of the first image directory of a TIFF block ("II" or "MM" first).
orientation tiff_orientation(const unsigned char* p, std::size_t size) {
    if (size < 8 || p[0] != p[1] || (p[0] != 'I' && p[0] != 'M')) return 1;
    const tiff_reader t{p, size, p[0] == 'I'};
    const std::size_t dir = t.u32(4);
    const std::uint32_t entries = t.u16(dir);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t e = dir + 2 + 12 * static_cast<std::size_t>(i);
        if (e + 12 > size) break;
        if (t.u16(e) != EXIF_ORIENTATION_TAG) continue;
        // An entry is 12 bytes: tag, type, count, then the value at byte 8. A 16-bit value fills
        // the first two bytes of that field in either byte order, so u16 reads it directly.
        const auto o = static_cast<orientation>(t.u16(e + 8));
        return o >= 1 && o <= 8 ? o : 1;
    }
    return 1;
}

}  // namespace

orientation jpeg_orientation(const unsigned char* data, std::size_t size) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 1;
    std::size_t at = 2;
    // Markers up to the first scan; EXIF sits in an APP1 segment near the start.
    while (at + 4 <= size && data[at] == 0xFF) {
        const unsigned marker = data[at + 1];
        if (marker == 0xDA || marker == 0xD9) break;
        // The length is big-endian and counts its own two bytes but not the marker's: a segment at
        // 2 with length 16 is followed by one at 20.
        const std::size_t len = static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3];
        if (len < 2 || at + 2 + len > size) break;
        const unsigned char* seg = data + at + 4;
        // The 8 covers the two length bytes and the six of the Exif signature, so len - 8 cannot
        // wrap. The explicit 6 keeps the signature's two zero bytes in the comparison.
        if (marker == 0xE1 && len >= 8 &&
            std::string(reinterpret_cast<const char*>(seg), 6) == std::string("Exif\0\0", 6))
            return tiff_orientation(seg + 6, len - 8);
        at += 2 + len;
    }
    return 1;
}

orientation placement_orientation(double a, double b, double c, double d) {
    // Whichever pair of coefficients dominates decides between upright and sideways, so a slight
    // skew does not matter; a tie counts as upright.
    if (std::abs(a) + std::abs(d) >= std::abs(b) + std::abs(c)) {
        const bool fx = a < 0, fy = d < 0;
        return fx ? (fy ? 3 : 2) : (fy ? 4 : 1);
    }
    // Rows run down the page: the image lies on its side.
    if (b > 0) return c > 0 ? 5 : 6;
    return c > 0 ? 8 : 7;
}

pixmap oriented(const pixmap& pix, orientation o) {
    // Orientation 1 and values out of range give an unchanged copy, which leaves only 8 for the
    // switch's default.
    if (o < 2 || o > 8) return pix;
    const int w = pix.width, h = pix.height;
    const bool sideways = o >= 5;
    pixmap out;
    out.width = sideways ? h : w;
    out.height = sideways ? w : h;
    out.rgb.resize(pix.rgb.size());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Works backwards: for each output pixel, (sx, sy) is the stored pixel that lands
            // there. With o = 6 and a 3 by 2 image, output (1, 0) takes stored (0, 0), so the
            // top-left corner moves to the top right.
            int sx = x, sy = y;
            switch (o) {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x, sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y, sy = x;
                    break;
                case 6:
                    sx = y, sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y, sy = h - 1 - x;
                    break;
                default:
                    sx = w - 1 - y, sy = x;
                    break;
            }
            const std::size_t from = (static_cast<std::size_t>(sy) * w + sx) * 3;
            const std::size_t to = (static_cast<std::size_t>(y) * out.width + x) * 3;
            out.rgb[to] = pix.rgb[from];
            out.rgb[to + 1] = pix.rgb[from + 1];
            out.rgb[to + 2] = pix.rgb[from + 2];
        }
    return out;
}

}  // namespace reader
