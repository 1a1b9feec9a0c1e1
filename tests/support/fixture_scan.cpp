// Scanned pages marked as a scanner and its JPEG mark them, by ImageMagick.
#include <stdexcept>

#include "fixture_pdf.hpp"
#include "platform/platform.hpp"

namespace fixture {

// Pipes the first image's bytes through convert's stdin and stdout, with `steps` as arguments in
// the order given. The bytes must be PNG, since "png:-" fixes the input format, and a page without
// images throws from at(0).
page through_convert(const page& clean, const std::vector<std::string>& steps) {
    std::vector<std::string> argv = {"convert", "png:-"};
    argv.insert(argv.end(), steps.begin(), steps.end());
    argv.push_back("jpeg:-");
    const auto r = platform::run_capture(argv, clean.images.at(0).bytes);
    // Empty output counts as failure too, so no page is built around a blank image.
    if (r.exit_code != 0 || r.out.empty()) throw std::runtime_error("convert failed");
    page p;
    // The size in points stays that of `clean` whatever pixel size the steps leave; only the image
    // is carried over.
    p.width = clean.width;
    p.height = clean.height;
    p.images.push_back({0, 0, p.width, p.height, r.out, ""});
    return p;
}

page office_scan(const std::string& source_pdf, int index, int dpi, double degrees, int seed,
                 bool grey_paper) {
    const page clean = scanned_page(source_pdf, index, dpi);
    // Rotating enlarges the canvas, so the centred extent after it cuts back to page size: 595 pt
    // at 200 dpi gives 1652 pixels. Seed and attenuate must precede the noise they govern. For
    // grey paper, +level squeezes the range so that white lands at 88%, about 224 of 255, while
    // black stays.
    return through_convert(clean, {"-background",
                                   "white",
                                   "-rotate",
                                   std::to_string(degrees),
                                   "-gravity",
                                   "center",
                                   "-extent",
                                   std::to_string(static_cast<int>(clean.width * dpi / 72)) + "x" +
                                       std::to_string(static_cast<int>(clean.height * dpi / 72)),
                                   "-blur",
                                   "0x0.5",
                                   "-seed",
                                   std::to_string(seed),
                                   "-attenuate",
                                   "0.3",
                                   "+noise",
                                   "Gaussian",
                                   "-colorspace",
                                   "Gray",
                                   "+level",
                                   grey_paper ? "0%,88%" : "0%,100%",
                                   "-quality",
                                   "75"});
}

}  // namespace fixture
