// Reading under a job name: the same answer as the extraction route, its progress, its cancel.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "fixture_pdf.hpp"
#include "service_fixture.hpp"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Compares reading under a job name with the plain extraction route, and checks what progress and
// cancel answer around it. Each test starts its own service, builds a two-page PDF with the same
// small table on both pages, and posts it through read_pdf; uploads_left then looks for temporary
// files in the resource folder. The job name travels in the query string and is what ties read,
// progress and cancel together.
std::string two_page_pdf(const testsupport::temp_dir& dir) {
    std::vector<fixture::page> pages(2);
    for (auto& p : pages)
        fixture::add_ruled_table(p, 60, 100, {100, 100}, 20,
                                 {{"Ürün", "Fiyat"}, {"Çay", "1.234,50"}});
    fixture::write_pdf(dir / "iki.pdf", pages);
    return testsupport::read_file(dir / "iki.pdf");
}

// The upload's name is fixed, which is why the answer's "filename" is expected to be "Fiyat
// Listesi".
httplib::Result read_pdf(httplib::Client& c, const std::string& path, const std::string& bytes) {
    return c.Post(path, httplib::MultipartFormDataItems{
                            {"pdf", bytes, "Fiyat Listesi.pdf", "application/pdf"}});
}

// rfind with position 0 can match only at the start, so this is a prefix test on each name.
bool uploads_left(const std::string& base) {
    for (const auto& e : fs::directory_iterator(base))
        if (e.path().filename().string().rfind("_tmp_", 0) == 0) return true;
    return false;
}

}  // namespace

TEST(ReadRoute, AnswersAsTheExtractionRouteAndForgetsItsJob) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    const std::string pdf = two_page_pdf(svc.dir);
    auto plain = read_pdf(c, "/api/extract", pdf);
    auto followed = read_pdf(c, "/api/read?job=a1b2-c3", pdf);
    ASSERT_TRUE(plain && followed);
    EXPECT_EQ(followed->status, 200);
    EXPECT_EQ(followed->get_header_value("Content-Type"), "application/json");
    // Compared as parsed JSON, so the order of keys and the spacing do not matter.
    EXPECT_EQ(json::parse(followed->body), json::parse(plain->body));
    EXPECT_EQ(json::parse(followed->body)["filename"], "Fiyat Listesi");
    EXPECT_FALSE(uploads_left(svc.base()));
    // Once answered, the job is no longer known.
    auto progress = c.Get("/api/progress?job=a1b2-c3");
    ASSERT_TRUE(progress);
    // A name that is not known gets the idle values, not an error, so a page that asks a moment
    // too late can still read the answer.
    EXPECT_EQ(json::parse(progress->body),
              json::parse(R"({"running":false,"page":0,"pages":0,"ocr":false})"));
}

TEST(ReadRoute, CancelledBeforeItStartsReadsNothingAndLeavesNoUpload) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    // The cancel comes first, for a job nobody has started. The service has to remember the name
    // so that the read that follows is refused with 409.
    auto cancel = c.Post("/api/cancel?job=erken", "", "text/plain");
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->status, 200);
    auto r = read_pdf(c, "/api/read?job=erken", two_page_pdf(svc.dir));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 409);
    EXPECT_EQ(json::parse(r->body), json::parse(R"({"error":"Okuma iptal edildi."})"));
    EXPECT_FALSE(uploads_left(svc.base()));
}

TEST(ReadRoute, RefusesMissingOrStrangeJobNamesAndOtherMethods) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    const std::string pdf = two_page_pdf(svc.dir);
    // In turn: no query, an empty name, a slash, 65 characters, and a letter outside ASCII in
    // percent encoding. All three routes must refuse each of them.
    for (const std::string& q : std::vector<std::string>{
             "", "?job=", "?job=a/b", "?job=" + std::string(65, 'a'), "?job=%C3%A7ay"}) {
        SCOPED_TRACE(q);
        auto r = read_pdf(c, "/api/read" + q, pdf);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400);
        EXPECT_EQ(json::parse(r->body), json::parse(R"({"error":"İş adı eksik ya da geçersiz."})"));
        EXPECT_EQ(c.Get("/api/progress" + q)->status, 400);
        EXPECT_EQ(c.Post("/api/cancel" + q, "", "text/plain")->status, 400);
    }
    EXPECT_FALSE(uploads_left(svc.base()));
    // Reading and cancelling go by POST and progress by GET; the opposite method gets 405 even
    // without a job name.
    EXPECT_EQ(c.Get("/api/read")->status, 405);
    EXPECT_EQ(c.Post("/api/progress", "", "text/plain")->status, 405);
    EXPECT_EQ(c.Get("/api/cancel")->status, 405);
}
