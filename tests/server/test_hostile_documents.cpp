// Documents that are odd rather than broken: a page far larger than paper, and a page tree
// that states more pages than it holds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "fixture_pdf.hpp"
#include "service_fixture.hpp"

using nlohmann::json;

namespace {

httplib::Result read_pdf(httplib::Client& c, const std::string& path, const std::string& bytes) {
    return c.Post(path,
                  httplib::MultipartFormDataItems{{"pdf", bytes, "belge.pdf", "application/pdf"}});
}

// Width and height from a PNG's header.
std::pair<long, long> png_size(const std::string& png) {
    const auto be = [&](std::size_t at) {
        long v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v * 256 + static_cast<unsigned char>(png[at + i]);
        return v;
    };
    return png.size() < 24 ? std::pair(0L, 0L) : std::pair(be(16), be(20));
}

TEST(PageRoute, AHugePageIsPreviewedInAFewMillionPixels) {
    servicetest::running_service svc;
    // 10,900 points a side: at the usual 108 dpi that would be 16,350 pixels a side.
    fixture::page p;
    p.width = p.height = 10900;
    fixture::add_ruled_table(p, 60, 60, {200, 120}, 24, {{"Ürün", "Fiyat"}, {"Çay", "185,50"}});
    fixture::write_pdf(svc.dir / "afis.pdf", {p});
    auto c = servicetest::client();
    auto read = read_pdf(c, "/api/read?job=afis", testsupport::read_file(svc.dir / "afis.pdf"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->status, 200) << read->body;
    const std::string token = json::parse(read->body)["preview"];
    auto png = c.Get("/api/page?token=" + token + "&page=1");
    ASSERT_TRUE(png);
    ASSERT_EQ(png->status, 200);
    const auto [w, h] = png_size(png->body);
    EXPECT_LE(w * h, 4'000'000L) << w << " x " << h;
    EXPECT_GE(w * h, 3'900'000L) << w << " x " << h;
    // The page places boxes in points over the image with the zoom it was drawn at.
    EXPECT_NEAR(std::stod(png->get_header_value("X-Preview-Zoom")), static_cast<double>(w) / 10900,
                0.001);

    // An ordinary page keeps the usual zoom.
    fixture::page a4;
    fixture::add_ruled_table(a4, 60, 60, {200, 120}, 24, {{"Ürün", "Fiyat"}, {"Çay", "185,50"}});
    fixture::write_pdf(svc.dir / "a4.pdf", {a4});
    read = read_pdf(c, "/api/read?job=a4", testsupport::read_file(svc.dir / "a4.pdf"));
    png = c.Get("/api/page?token=" + json::parse(read->body)["preview"].get<std::string>() +
                "&page=1");
    ASSERT_TRUE(png);
    EXPECT_NEAR(png_size(png->body).first, 595 * 1.5, 1.0);
    EXPECT_EQ(std::stod(png->get_header_value("X-Preview-Zoom")), 1.5);
}

TEST(ExtractRoute, APageTreeClaimingMorePagesReadsThoseItHoldsAndNamesTheRest) {
    servicetest::running_service svc;
    std::vector<fixture::page> pages(5);
    for (std::size_t i = 0; i < pages.size(); ++i)
        fixture::add_ruled_table(pages[i], 60, 100, {100, 100}, 20,
                                 {{"Ürün", "Fiyat"}, {"Çay " + std::to_string(i + 1), "1.234,50"}});
    const std::string path = svc.dir / "bes.pdf";
    fixture::write_pdf(path, pages);
    fixture::claim_page_count(path, 1'000'000);
    auto c = servicetest::client();
    for (const char* route : {"/api/extract", "/api/read?job=bes"}) {
        SCOPED_TRACE(route);
        auto r = read_pdf(c, route, testsupport::read_file(path));
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << r->body;
        const json answer = json::parse(r->body);
        ASSERT_EQ(answer["sheets"].size(), 5u);
        EXPECT_EQ(answer["sheets"][4]["rows"][1][0], "Çay 5");
        EXPECT_EQ(
            answer["missing_pages"],
            json::parse(R"({"first":6,"last":1000000,"message":"Sayfa 6–1.000.000 okunamadı"})"));
    }
    // A whole document says nothing of missing pages.
    fixture::write_pdf(path, pages);
    auto whole = read_pdf(c, "/api/extract", testsupport::read_file(path));
    ASSERT_TRUE(whole);
    EXPECT_FALSE(json::parse(whole->body).contains("missing_pages"));
}

TEST(ReaderCrash, IsThatDocumentsErrorAndTheServiceGoesOn) {
    // The reader crashes on purpose for a document holding this text.
    setenv("VARNEKO_TEST_READER_CRASH_MARK", "%okuyucu-coksun", 1);
    servicetest::running_service svc;
    fixture::page p;
    fixture::add_ruled_table(p, 60, 100, {100, 100}, 20, {{"Ürün", "Fiyat"}, {"Çay", "1.234,50"}});
    fixture::write_pdf(svc.dir / "liste.pdf", {p});
    const std::string pdf = testsupport::read_file(svc.dir / "liste.pdf");
    auto c = servicetest::client();
    for (const char* route : {"/api/extract", "/api/read?job=coken"}) {
        SCOPED_TRACE(route);
        auto crashed = read_pdf(c, route, pdf + "\n%okuyucu-coksun\n");
        ASSERT_TRUE(crashed) << "the service went down with its reader";
        EXPECT_EQ(crashed->status, 500);
        EXPECT_EQ(
            json::parse(crashed->body),
            json::parse(R"({"error":"Bu PDF okunurken okuyucu çöktü; dosya bozuk olabilir."})"));
        // The next document is read as usual.
        auto next = read_pdf(c, route, pdf);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->status, 200) << next->body;
    }
    unsetenv("VARNEKO_TEST_READER_CRASH_MARK");
}

}  // namespace
