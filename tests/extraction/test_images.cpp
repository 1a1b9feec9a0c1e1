// Embedded images under hostile sizes: skipped or written as stored, never decoded whole.
#include <gtest/gtest.h>

#include <filesystem>

#include "cells/limits.hpp"
#include "extraction/images.hpp"
#include "fixture_pdf.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

// One page drawing every image given (bodies of image XObjects, objects 5 on).
std::string page_of_images(const std::vector<std::string>& images) {
    std::string xobjects, content;
    for (size_t i = 0; i < images.size(); ++i) {
        xobjects += "/I" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R ";
        content += "q 10 0 0 10 " + std::to_string(i % 50 * 11) + " " +
                   std::to_string(i / 50 % 70 * 11) + " cm /I" + std::to_string(i) + " Do Q\n";
    }
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R "
        "/Resources << /XObject << " +
            xobjects + ">> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    objects.insert(objects.end(), images.begin(), images.end());
    return fixture::raw_pdf(objects);
}

std::string image(int w, int h, const std::string& filter, const std::string& data) {
    return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
           std::to_string(h) + " /ColorSpace /DeviceGray /BitsPerComponent 8 " + filter +
           "/Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

TEST(ImageLimits, HugeImagesAreSkippedOrWrittenAsStoredAndIconsAreNotDecoded) {
    testsupport::temp_dir dir;
    const std::string jpeg = fixture::jpeg_bytes(40, 30);
    // A 46,341² raw image of a few bytes (it would take 2 GB to decode), a JPEG whose
    // dictionary claims 20,000² (its stored bytes are its file), a 10 × 10 icon whose data is
    // damaged (decoding it would fail), and a normal 64 × 64 image.
    const std::string pdf = page_of_images({
        image(46341, 46341, "/Filter /FlateDecode ", std::string("x\x9c\x03\x00", 4)),
        image(20000, 20000, "/Filter /DCTDecode ", jpeg),
        image(10, 10, "/Filter /FlateDecode ", "not zlib"),
        image(64, 64, "", std::string(64 * 64, '\x80')),
    });
    testsupport::write_file(dir / "resimler.pdf", pdf);
    const auto r = extraction::extract_images(dir / "resimler.pdf", dir.path.string(), "resimler");
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.skipped, 2);  // the icon and the raw giant
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(r.folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"sayfa1_001.jpeg", "sayfa1_002.png"}));
    EXPECT_EQ(testsupport::read_file(r.folder + "/sayfa1_001.jpeg"), jpeg);
}

TEST(ImageLimits, NoMoreThanTheLimitOfImagesPerDocument) {
    testsupport::temp_dir dir;
    const std::string gray(32 * 32, '\x40');
    std::vector<std::string> images(cells::limits::MAX_IMAGES_PER_DOCUMENT + 1,
                                    image(32, 32, "", gray));
    testsupport::write_file(dir / "kalabalik.pdf", page_of_images(images));
    const auto r =
        extraction::extract_images(dir / "kalabalik.pdf", dir.path.string(), "kalabalik");
    EXPECT_EQ(static_cast<size_t>(r.count), cells::limits::MAX_IMAGES_PER_DOCUMENT);
}

}  // namespace
