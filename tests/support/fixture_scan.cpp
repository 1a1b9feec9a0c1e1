// Scanned pages marked as a scanner and its JPEG mark them, by ImageMagick.
#include <stdexcept>

#include "fixture_pdf.hpp"
#include "platform/platform.hpp"

namespace fixture {

page through_convert(const page& clean, const std::vector<std::string>& steps) {
    std::vector<std::string> argv = {"convert", "png:-"};
    argv.insert(argv.end(), steps.begin(), steps.end());
    argv.push_back("jpeg:-");
    const auto r = platform::run_capture(argv, clean.images.at(0).bytes);
    if (r.exit_code != 0 || r.out.empty()) throw std::runtime_error("convert failed");
    page p;
    p.width = clean.width;
    p.height = clean.height;
    p.images.push_back({0, 0, p.width, p.height, r.out, ""});
    return p;
}

}  // namespace fixture
