// The page, extraction and quit routes, and the guards in front of every route.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <future>

#include "fixture_arithmetic.hpp"
#include "fixture_pdf.hpp"
#include "platform/platform.hpp"
#include "service_fixture.hpp"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Checks the HTTP surface of the service: what extraction answers and refuses, which methods and
// paths exist, and which Origin and Host headers are let through. Most tests post a small
// generated table with upload to a service inside the process, then use temp_files_left to see
// that no upload stayed in the resource folder. The last two run the built program instead and
// judge it by its output and exit status. The tag given to the PDF builder is both its file name
// and a cell of its table, so an answer can be traced to the document it came from.
std::string table_pdf(const testsupport::temp_dir& dir, const std::string& tag) {
    fixture::page p;
    fixture::add_ruled_table(p, 60, 100, {100, 100}, 20, {{"Ürün", "Fiyat"}, {tag, "1.234,50"}});
    fixture::write_pdf(dir / (tag + ".pdf"), {p});
    return testsupport::read_file(dir / (tag + ".pdf"));
}

// The part is labelled application/pdf whatever the file name, so a refusal of "liste.xlsx" can
// only come from the name.
httplib::Result upload(httplib::Client& c, const std::string& path, const std::string& field,
                       const std::string& filename, const std::string& bytes) {
    return c.Post(path, httplib::MultipartFormDataItems{{field, bytes, filename, "application/pdf"}});
}

bool temp_files_left(const std::string& base) {
    for (const auto& e : fs::directory_iterator(base)) {
        if (e.path().filename().string().rfind("_tmp_", 0) == 0) return true;
    }
    return false;
}

}  // namespace

TEST(ExtractRoute, AnswersSheetsAndTheUploadsBaseName) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    const std::string pdf = table_pdf(svc.dir, "Akü");
    struct tcase {
        std::string filename, base;
    };
    // One ending is taken off, in either case, so "rapor.pdf.pdf" keeps its first. A name that is
    // nothing but ".pdf" stays whole, and a folder in front is cut away.
    for (const auto& t : std::vector<tcase>{{"rapor.PDF", "rapor"}, {"rapor.pdf.pdf", "rapor.pdf"},
                                            {".pdf", ".pdf"}, {"klasör/Fiyat Listesi.pdf", "Fiyat Listesi"}}) {
        auto r = upload(c, "/api/extract", "pdf", t.filename, pdf);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
        const auto j = json::parse(r->body);
        EXPECT_EQ(j["filename"], t.base);
        // The box follows from the arguments in table_pdf: from 60 across two columns of 100 to
        // 260, and from 100 down two rows of 20 to 140.
        EXPECT_EQ(j["sheets"], json::parse(R"([{"box":[60.0,100.0,260.0,140.0],"checks":[],"kind":"table","name":"S1","page":1,"rows":[["Ürün","Fiyat"],["Akü","1.234,50"]]}])"));
        EXPECT_EQ(j["scanned"], false);
        EXPECT_EQ(j["ocr_used"], false);
        EXPECT_TRUE(j["ocr_available"].is_boolean());
        EXPECT_TRUE(j["profile"].is_null());
    }
    EXPECT_FALSE(temp_files_left(svc.base()));
}

TEST(ExtractRoute, BothReadingRoutesCarryEachSheetsChecks) {
    // A price list with one net price changed: the rate relation, and the row where it fails.
    servicetest::running_service svc;
    auto c = servicetest::client();
    const auto d = fixture::arithmetic_documents(1, true)[3];
    fixture::write_pdf(svc.dir / "liste.pdf", d.pages);
    const std::string pdf = testsupport::read_file(svc.dir / "liste.pdf");
    // The relation between the three columns held in 8 rows and failed in the one whose price was
    // changed, so a single wrong value must not hide the relation but be reported with its row.
    const json want = json::parse(R"([{"kind":"rate","columns":[2,3,4],"held":8,"failed_rows":[4]}])");
    for (const char* route : {"/api/extract", "/api/read?job=kontrol-1"}) {
        auto r = upload(c, route, "pdf", "liste.pdf", pdf);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << route;
        EXPECT_EQ(json::parse(r->body)["sheets"][0]["checks"], want) << route;
    }
}

TEST(ExtractRoute, RefusesUnusableRequests) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    const std::string pdf = table_pdf(svc.dir, "x");
    auto wrong_type = upload(c, "/api/extract", "pdf", "liste.xlsx", pdf);
    EXPECT_EQ(wrong_type->status, 400);
    EXPECT_EQ(json::parse(wrong_type->body), json({{"error", "Sadece .pdf dosyası yükleyin."}}));
    auto other_part = upload(c, "/api/extract", "dosya", "a.pdf", pdf);
    EXPECT_EQ(other_part->status, 400);
    EXPECT_EQ(json::parse(other_part->body), json({{"error", "Dosya gelmedi."}}));
    // Valid JSON that names a PDF still carries no uploaded part, so it gets the same message as a
    // form with the wrong field.
    auto json_body = c.Post("/api/extract", R"({"pdf":"a.pdf"})", "application/json");
    EXPECT_EQ(json_body->status, 400);
    EXPECT_EQ(json::parse(json_body->body), json({{"error", "Dosya gelmedi."}}));
    auto no_name = upload(c, "/api/extract", "pdf", "", pdf);
    EXPECT_EQ(no_name->status, 400);
    // The length is given because construction from the bare literal would stop at the NUL and
    // pass just "a"; the seven characters include it.
    auto nul_name = upload(c, "/api/extract", "pdf", std::string("a\0b.pdf", 7), pdf);
    EXPECT_TRUE(nul_name);  // handled, whatever it says
    EXPECT_FALSE(temp_files_left(svc.base()));
}

TEST(ExtractRoute, FileThatIsNoPdfIsAnErrorAndLeavesNoTemporaryFile) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    // The name passes the check on the ending, so the failure comes only when the content is read,
    // after the upload was stored.
    auto r = upload(c, "/api/extract", "pdf", "x.pdf", "bu bir PDF değil");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    // Only the beginning is compared, as the rest of the message depends on the reader.
    EXPECT_EQ(json::parse(r->body)["error"].get<std::string>().rfind("PDF okunamadı: ", 0), 0u);
    EXPECT_FALSE(temp_files_left(svc.base()));
}

TEST(ExtractRoute, OverlappingExtractionsKeepTheirOwnUploads) {
    servicetest::running_service svc;
    std::vector<std::string> tags = {"birinci", "ikinci", "üçüncü", "dördüncü"};
    std::vector<std::future<std::string>> answers;
    for (const auto& tag : tags) {
        const std::string pdf = table_pdf(svc.dir, tag);
        // The document and tag are captured by value because both end with the loop round while
        // the request may still be running. Each task also makes its own client, so the requests
        // can overlap instead of sharing one connection.
        answers.push_back(std::async(std::launch::async, [pdf, tag] {
            auto c = servicetest::client();
            auto r = upload(c, "/api/extract", "pdf", tag + ".pdf", pdf);
            // A failed request gives an empty text, which equals none of the tags; a mixed-up
            // upload gives another document's tag.
            return r && r->status == 200 ? json::parse(r->body)["sheets"][0]["rows"][1][0].get<std::string>() : "";
        }));
    }
    for (size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(answers[i].get(), tags[i]);
}

TEST(Routes, TableMethodsAndThePage) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    auto page = c.Get("/");
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_EQ(page->body, "<!doctype html><h1>Varneko</h1>");
    EXPECT_EQ(c.Get("/api/extract")->status, 405);
    EXPECT_EQ(c.Get("/api/quit")->status, 405);
    EXPECT_EQ(c.Post("/", "", "text/plain")->status, 405);
    // The page is served at "/" only; neither its path below the resource folder nor its bare file
    // name is a route.
    EXPECT_EQ(c.Get("/web/index.html")->status, 404);
    EXPECT_EQ(c.Get("/index.html")->status, 404);
    // A missing page is the server's generic error, which is not JSON.
    fs::remove(svc.base() + "/web/index.html");
    auto missing = c.Get("/");
    EXPECT_EQ(missing->status, 500);
    EXPECT_EQ(missing->get_header_value("Content-Type").find("application/json"), std::string::npos);
    // httplib's default handling of an exception puts its text into this header, which could tell
    // the client about local paths.
    EXPECT_FALSE(missing->has_header("EXCEPTION_WHAT"));
}

TEST(Routes, ForeignPagesAndHostsAreRefused) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    // A page from elsewhere can make a browser post here, and the browser then names that page in
    // Origin. The later requests show as well that the refused quit did not stop the service.
    auto foreign_origin = c.Post("/api/quit", httplib::Headers{{"Origin", "http://evil.example"}}, "", "text/plain");
    EXPECT_EQ(foreign_origin->status, 403);
    EXPECT_TRUE(json::parse(foreign_origin->body).contains("error"));
    // A foreign host name can be made to resolve to the loopback address; the browser then
    // connects here but still sends that name in Host, which is what gives it away.
    auto rebound = c.Get("/", httplib::Headers{{"Host", "evil.example:8799"}});
    EXPECT_EQ(rebound->status, 403);
    auto own = c.Get("/", httplib::Headers{{"Origin", "http://127.0.0.1:8799"}});
    EXPECT_EQ(own->status, 200);
    auto by_name = c.Get("/", httplib::Headers{{"Host", "localhost:8799"}, {"Origin", "http://localhost:8799"}});
    EXPECT_EQ(by_name->status, 200);
}

// The standalone program: its one line, and quitting through the route.
TEST(Standalone, PrintsItsLineAndQuitsWithStatusZero) {
    const std::string program = std::string(VARNEKO_BIN_DIR) + "/varneko-server";
    // run_capture hands back its result only when the program has ended, so it runs in another
    // thread while this one talks to the program and asks it to quit.
    auto run = std::async(std::launch::async, [&] { return platform::run_capture({program}, ""); });
    auto c = servicetest::client();
    // No seconds and 200000 microseconds, so each attempt to connect gives up after 200 ms.
    c.set_connection_timeout(0, 200000);
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        // Any answer counts, even a 404 for this unknown path: the result is false only if no
        // response came.
        up = static_cast<bool>(c.Get("/api/missing"));
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(up);
    auto quit = c.Post("/api/quit", "", "text/plain");
    EXPECT_FALSE(quit);  // no answer: the connection drops
    const auto result = run.get();
    EXPECT_EQ(result.exit_code, 0);
    // The whole output is compared, so an extra line printed at the start or while quitting fails
    // too.
    EXPECT_EQ(result.out, "Pelmora çalışıyor: http://127.0.0.1:8799/\n");
}

TEST(Standalone, PortInUseIsAFailureNotASharedPort) {
    servicetest::running_service svc;
    // The service above already holds the port. Linux lets two listeners share one if both set
    // SO_REUSEPORT, and requests would then be split between them; the second program has to end
    // with an error instead.
    const auto r = platform::run_capture({std::string(VARNEKO_BIN_DIR) + "/varneko-server"}, "");
    EXPECT_NE(r.exit_code, 0);
}
