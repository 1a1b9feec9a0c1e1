// A page that is one photo: found, taken at the photo's own resolution, turned as it is meant.
#include <gtest/gtest.h>

#include "fixture_pdf.hpp"
#include "fixture_photo.hpp"
#include "image_orientation.hpp"
#include "reader/pdf.hpp"
#include "temp_dir.hpp"

TEST(PdfPhoto, APhotoStoredSidewaysComesBackUprightAtItsOwnSize) {
    testsupport::temp_dir dir;
    fixture::write_pdf(dir / "digital.pdf", {fixture::receipt_page(fixture::make_receipt(1))});
    fixture::photo_setup setup;
    setup.sideways = true;
    fixture::page photo = fixture::photo_page(dir / "digital.pdf", setup);
    fixture::page two = photo;  // the photo beside a second one as large: no single picture
    two.images.push_back(photo.images[0]);
    two.images[0].w /= 2;
    two.images[1].x = two.images[1].w /= 2;
    fixture::write_pdf(dir / "photo.pdf", {photo, two});
    const auto doc = reader::pdf_open(dir / "photo.pdf");
    const auto got = reader::pdf_page_photo(doc, 0);
    ASSERT_TRUE(got);
    // Stored turned, it comes back turned back: the stored height across, pixels at 150 per inch.
    EXPECT_NEAR(got->rgb.width, photo.height * 150 / 72, 2);
    EXPECT_NEAR(got->rgb.height, photo.width * 150 / 72, 2);
    EXPECT_DOUBLE_EQ(got->cover, 1.0);
    EXPECT_FALSE(reader::pdf_page_photo(doc, 1));
    EXPECT_FALSE(reader::pdf_page_photo(reader::pdf_open(dir / "digital.pdf"), 0));
}

TEST(PdfPhoto, PlacementsAndTagsNameTheirTurn) {
    // Upright, mirrored, half way, and on either side.
    EXPECT_EQ(reader::placement_orientation(100, 0, 0, 50), 1);
    EXPECT_EQ(reader::placement_orientation(-100, 0, 0, 50), 2);
    EXPECT_EQ(reader::placement_orientation(-100, 0, 0, -50), 3);
    EXPECT_EQ(reader::placement_orientation(0, 100, -50, 0), 6);
    EXPECT_EQ(reader::placement_orientation(0, -100, 50, 0), 8);
    const unsigned char none[] = {0xFF, 0xD8, 0xFF, 0xD9};
    EXPECT_EQ(reader::jpeg_orientation(none, sizeof none), 1);
    // 2 × 1 pixels, dark then light, turned a quarter clockwise: dark on top.
    const reader::pixmap p{2, 1, {0, 0, 0, 255, 255, 255}};
    const reader::pixmap q = reader::oriented(p, 6);
    EXPECT_EQ(q.width, 1);
    EXPECT_EQ(q.height, 2);
    EXPECT_EQ(q.rgb, (std::vector<unsigned char>{0, 0, 0, 255, 255, 255}));
    EXPECT_EQ(reader::oriented(p, 8).rgb, (std::vector<unsigned char>{255, 255, 255, 0, 0, 0}));
}
