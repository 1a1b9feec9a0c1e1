// Reading under a job name: the same answer as the extraction route, its progress, its cancel.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "fixture_pdf.hpp"
#include "hostile_client.hpp"
#include "service_fixture.hpp"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Both pages hold the same table, so a test can tell them apart by page number only. The file is
// written to the test's folder and returned as bytes for uploading.
std::string two_page_pdf(const testsupport::temp_dir& dir) {
    std::vector<fixture::page> pages(2);
    for (auto& p : pages)
        fixture::add_ruled_table(p, 60, 100, {100, 100}, 20,
                                 {{"Ürün", "Fiyat"}, {"Çay", "1.234,50"}});
    fixture::write_pdf(dir / "iki.pdf", pages);
    return testsupport::read_file(dir / "iki.pdf");
}

httplib::Result read_pdf(httplib::Client& c, const std::string& path, const std::string& bytes) {
    return c.Post(path, httplib::MultipartFormDataItems{
                            {"pdf", bytes, "Fiyat Listesi.pdf", "application/pdf"}});
}

// Looks at the top level of `base` only, for names that start with "_tmp_".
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
    // Both results are checked before either is dereferenced, because a request that got no answer
    // converts to false.
    ASSERT_TRUE(plain && followed);
    EXPECT_EQ(followed->status, 200);
    EXPECT_EQ(followed->get_header_value("Content-Type"), "application/json");
    // The same answer with more keys: the token of the kept PDF for its page previews, and
    // each table cell's box on its page.
    auto answer = json::parse(followed->body);
    ASSERT_TRUE(answer.contains("preview"));
    answer.erase("preview");
    // Sheets without boxes are passed over in the loop, so this count is what proves that the box
    // checks ran at all.
    size_t boxed = 0;
    for (auto& s : answer["sheets"]) {
        if (!s.contains("cell_boxes")) continue;
        ++boxed;
        // The boxes form the same grid as the cells: one list per row, and in the first row one
        // box per cell.
        EXPECT_EQ(s["cell_boxes"].size(), s["rows"].size());
        EXPECT_EQ(s["cell_boxes"][0].size(), s["rows"][0].size());
        s.erase("cell_boxes");
    }
    EXPECT_GT(boxed, 0u);
    // With the token and the boxes erased, nothing else may differ, so a further key in one of the
    // two answers fails here.
    EXPECT_EQ(answer, json::parse(plain->body));
    EXPECT_EQ(json::parse(followed->body)["filename"], "Fiyat Listesi");
    EXPECT_EQ(json::parse(followed->body)["sheets"][1]["page"], 2);
    // Once answered, the job is no longer known.
    auto progress = c.Get("/api/progress?job=a1b2-c3");
    // A job that has been answered gets the values of an idle one, not an error.
    ASSERT_TRUE(progress);
    EXPECT_EQ(json::parse(progress->body),
              json::parse(R"({"running":false,"page":0,"pages":0,"ocr":false})"));
}

// Counts where uploads_left only says whether there are some: the preview tests must tell one kept
// PDF from two.
std::size_t uploads_count(const std::string& base) {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(base))
        if (e.path().filename().string().rfind("_tmp_", 0) == 0) ++n;
    return n;
}

TEST(PageRoute, RendersPagesOfThePdfReadLastOnlyAndKeepsThatOneAlone) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    const std::string pdf = two_page_pdf(svc.dir);
    auto first = read_pdf(c, "/api/read?job=bir", pdf);
    ASSERT_TRUE(first);
    const std::string token = json::parse(first->body)["preview"];
    ASSERT_EQ(token.size(), 64u);
    // The upload just read stays on disk, since its pages are rendered from it on request.
    EXPECT_EQ(uploads_count(svc.base()), 1u);

    auto png = c.Get("/api/page?token=" + token + "&page=2");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->status, 200);
    EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
    // The eight bytes every PNG starts with.
    EXPECT_EQ(png->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The PDF has two pages, so 0 and 3 lie just outside the range on either side. "1x" shows that
    // a number followed by other characters is not read as 1.
    for (const char* bad : {"0", "3", "x", "1x", ""}) {
        auto r = c.Get("/api/page?token=" + token + "&page=" + bad);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << bad;
        EXPECT_EQ(json::parse(r->body), json::parse(R"({"error":"Sayfa numarası geçersiz."})"));
    }
    // A token of the right length that was never handed out is answered with 410, the same status
    // a replaced one gets below.
    auto guessed = c.Get("/api/page?token=" + std::string(64, '0') + "&page=1");
    ASSERT_TRUE(guessed);
    EXPECT_EQ(guessed->status, 410);

    // The next PDF read replaces it; one that failed keeps it.
    ASSERT_EQ(read_pdf(c, "/api/read?job=iki", "%PDF-1.4 kırık")->status, 500);
    // The failed read just before did not cost the older PDF its preview.
    EXPECT_EQ(c.Get("/api/page?token=" + token + "&page=1")->status, 200);
    auto second = read_pdf(c, "/api/read?job=uc", pdf);
    ASSERT_TRUE(second);
    const std::string next = json::parse(second->body)["preview"];
    EXPECT_NE(next, token);
    // The old token stops working as soon as the next read succeeds, and the count of one below
    // shows that its file went too.
    EXPECT_EQ(c.Get("/api/page?token=" + token + "&page=1")->status, 410);
    EXPECT_EQ(c.Get("/api/page?token=" + next + "&page=1")->status, 200);
    EXPECT_EQ(uploads_count(svc.base()), 1u);
    // The extraction route keeps nothing.
    ASSERT_TRUE(read_pdf(c, "/api/extract", pdf));
    EXPECT_EQ(uploads_count(svc.base()), 1u);

    // A read that names the PDF the page still shows keeps it beside the new one; a later read
    // that names neither removes both.
    auto third = read_pdf(c, "/api/read?job=dort&held=" + next, pdf);
    ASSERT_TRUE(third);
    const std::string held_too = json::parse(third->body)["preview"];
    EXPECT_EQ(c.Get("/api/page?token=" + next + "&page=1")->status, 200);
    EXPECT_EQ(c.Get("/api/page?token=" + held_too + "&page=1")->status, 200);
    EXPECT_EQ(uploads_count(svc.base()), 2u);
    // This `held` is the token of neither kept PDF, so both go and the count falls from two to
    // one, the PDF of this read.
    auto fourth = read_pdf(c, "/api/read?job=bes&held=" + std::string(64, '0'), pdf);
    ASSERT_TRUE(fourth);
    EXPECT_EQ(c.Get("/api/page?token=" + next + "&page=1")->status, 410);
    EXPECT_EQ(c.Get("/api/page?token=" + held_too + "&page=1")->status, 410);
    EXPECT_EQ(uploads_count(svc.base()), 1u);
}

TEST(ReadRoute, ACancelOnlyStopsAReadThatIsRunning) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    const std::string pdf = two_page_pdf(svc.dir);
    // For a name with no read, nothing is cancelled and nothing is remembered.
    auto early = c.Post("/api/cancel?job=erken", "", "text/plain");
    ASSERT_TRUE(early);
    EXPECT_EQ(early->status, 200);
    EXPECT_EQ(json::parse(early->body), json::parse(R"({"cancelled":false})"));
    // The name cancelled a moment ago is used again: the read goes through, which proves that the
    // early cancel left no mark.
    auto r = read_pdf(c, "/api/read?job=erken", pdf);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_FALSE(json::parse(c.Get("/api/progress?job=erken")->body)["running"].get<bool>());

    // During the upload the read is running: the cancel stops it and nothing is kept.
    const std::string body =
        hostile::form_start("a.pdf") + pdf + "\r\n--" + hostile::BOUNDARY + "--\r\n";
    hostile::raw_socket s;
    // The head announces the whole body but only 200 bytes follow. The service has to wait for the
    // rest, so the read is held open for as long as the steps below need.
    ASSERT_TRUE(
        s.send(hostile::request_head("/api/read?job=yarim", body.size()) + body.substr(0, 200)));
    // Meanwhile a second read cannot take its name.
    nlohmann::json progress = json::object();
    // The job is known only after the service has taken in the head, so its progress is polled for
    // up to 2 seconds (100 times 20 ms). Until then the answer is "running": false.
    for (int i = 0; i < 100 && !progress.value("running", false); ++i) {
        progress = json::parse(c.Get("/api/progress?job=yarim")->body);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(progress["running"].get<bool>());
    // The name is refused while the first read holds it; that read goes on and can still be
    // cancelled below.
    auto twin = read_pdf(c, "/api/read?job=yarim", pdf);
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->status, 409);
    EXPECT_EQ(json::parse(twin->body),
              json::parse(R"({"error":"Bu adla bir okuma zaten sürüyor."})"));
    auto cancel = c.Post("/api/cancel?job=yarim", "", "text/plain");
    EXPECT_EQ(json::parse(cancel->body), json::parse(R"({"cancelled":true})"));
    // The rest of the body is sent after the cancel, and the answer is collected only then.
    ASSERT_TRUE(s.send(body.substr(200)));
    const std::string answer = s.answer();
    // A taken name and a cancelled read share status 409, so the message is what tells them apart.
    EXPECT_EQ(hostile::status_of(answer), 409);
    EXPECT_EQ(hostile::error_of(answer), "Okuma iptal edildi.");
    EXPECT_EQ(uploads_count(svc.base()), 1u);  // only the first read's, kept for its previews
}

TEST(ReadRoute, RefusesMissingOrStrangeJobNamesAndOtherMethods) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    const std::string pdf = two_page_pdf(svc.dir);
    // No name, an empty one, one with a slash, one of 65 characters and one with a letter outside
    // ASCII (%C3%A7 is "ç") all get the same answer, and from all three routes that take a job.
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
    // These requests carry no job name either, yet they get 405 and not 400: the method is judged
    // before the name.
    EXPECT_EQ(c.Get("/api/read")->status, 405);
    EXPECT_EQ(c.Post("/api/progress", "", "text/plain")->status, 405);
    EXPECT_EQ(c.Get("/api/cancel")->status, 405);
}
