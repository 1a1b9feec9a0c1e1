// The page, extraction and quit routes, and the guards in front of every route.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>

#include "fixture_arithmetic.hpp"
#include "fixture_pdf.hpp"
#include "json_io.hpp"
#include "platform/platform.hpp"
#include "service_fixture.hpp"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The tag is both the file's name and the first cell of the second row. Calls with different tags
// never write over each other's file, and an answer can be traced back to its upload.
std::string table_pdf(const testsupport::temp_dir& dir, const std::string& tag) {
    fixture::page p;
    fixture::add_ruled_table(p, 60, 100, {100, 100}, 20, {{"Ürün", "Fiyat"}, {tag, "1.234,50"}});
    fixture::write_pdf(dir / (tag + ".pdf"), {p});
    return testsupport::read_file(dir / (tag + ".pdf"));
}

// The part is declared application/pdf whatever its name or bytes are, so a test that varies the
// field, the filename or the content changes just that one thing.
httplib::Result upload(httplib::Client& c, const std::string& path, const std::string& field,
                       const std::string& filename, const std::string& bytes) {
    return c.Post(path,
                  httplib::MultipartFormDataItems{{field, bytes, filename, "application/pdf"}});
}

// Looks at the top level of `base` only. Tests call it after their requests, to see that no upload
// stayed behind.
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
    // One ".pdf" is cut from the end, in capitals or not, so "rapor.pdf.pdf" keeps its first. A
    // name that is nothing but ".pdf" is left whole, since cutting it would leave an empty name.
    // Folders in front of the name are dropped.
    for (const auto& t : std::vector<tcase>{{"rapor.PDF", "rapor"},
                                            {"rapor.pdf.pdf", "rapor.pdf"},
                                            {".pdf", ".pdf"},
                                            {"klasör/Fiyat Listesi.pdf", "Fiyat Listesi"}}) {
        auto r = upload(c, "/api/extract", "pdf", t.filename, pdf);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
        const auto j = json::parse(r->body);
        EXPECT_EQ(j["filename"], t.base);
        // The box follows from the drawn table: it starts at 60,100, two columns of 100 reach x =
        // 260 and two rows of 20 reach y = 140.
        EXPECT_EQ(
            j["sheets"],
            json::parse(
                R"([{"box":[60.0,100.0,260.0,140.0],"checks":[],"kind":"table","name":"S1","page":1,"rows":[["Ürün","Fiyat"],["Akü","1.234,50"]]}])"));
        EXPECT_EQ(j["scanned"], false);
        EXPECT_EQ(j["ocr_used"], false);
        // Whether OCR is available depends on the machine running the tests, so only the type is
        // checked.
        EXPECT_TRUE(j["ocr_available"].is_boolean());
        EXPECT_TRUE(j["profile"].is_null());
    }
    EXPECT_FALSE(temp_files_left(svc.base()));
}

TEST(ExtractRoute, TellsOfAmountsThatNoTableHolds) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    // A table, and under it a totals list set as plain lines: no table, but figures a user
    // must not lose. The reference and the date beside them are no amounts.
    fixture::page p;
    // Three rows of 20 from y = 100 end the table at 160, well above the first loose line at 220.
    fixture::add_ruled_table(p, 60, 100, {120, 100}, 20,
                             {{"Ürün", "Tutar"}, {"Vida", "1.234,50"}, {"Somun", "80,00"}});
    // Digits with separators that are no money: a reference number and a date. They must not raise
    // the count of amounts.
    p.texts.push_back({60, 220, "Sipariş No: 2026-0418   Tarih: 14.09.2026"});
    // Label and figure are separate texts at the same height, 60 and 200 from the left; they have
    // to come back as two cells of one row. The figures add up: 1.234,50 + 80,00 = 1.314,50, 20%
    // of that is 262,90, and together they make 1.577,40.
    p.texts.push_back({60, 250, "Ara Toplam"});
    p.texts.push_back({200, 250, "1.314,50 TL"});
    p.texts.push_back({60, 265, "Hesaplanan KDV (%20)"});
    p.texts.push_back({200, 265, "262,90 TL"});
    p.texts.push_back({60, 280, "Ödenecek Tutar"});
    // The currency is joined to the figure without a space, and it must still count as an amount.
    p.texts.push_back({200, 280, "1.577,40TL"});
    fixture::write_pdf(svc.dir / "toplam.pdf", {p});
    const std::string with_totals = testsupport::read_file(svc.dir / "toplam.pdf");
    auto r = upload(c, "/api/extract", "pdf", "toplam.pdf", with_totals);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    const auto j = json::parse(r->body);
    ASSERT_EQ(j["sheets"].size(), 1u);  // the sheets are as before
    ASSERT_EQ(j["outside"].size(), 1u);
    EXPECT_EQ(j["outside"][0]["page"], 1);
    // Three amounts but four rows: the reference line is among the rows without being counted.
    EXPECT_EQ(j["outside"][0]["amounts"], 3);
    const auto& rows = j["outside"][0]["rows"];
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], json::parse(R"(["Ara Toplam", "1.314,50 TL"])"));
    EXPECT_EQ(rows[3], json::parse(R"(["Ödenecek Tutar", "1.577,40TL"])"));

    // A page whose figures all stand in its tables tells of nothing.
    auto plain = upload(c, "/api/extract", "pdf", "a.pdf", table_pdf(svc.dir, "Akü"));
    ASSERT_TRUE(plain);
    // The key stays in the answer as an empty list, so a reader of the answer need not ask whether
    // it is there.
    EXPECT_EQ(json::parse(plain->body)["outside"], json::array());
}

TEST(ExtractRoute, BothReadingRoutesCarryEachSheetsChecks) {
    // A price list with one net price changed: the rate relation, and the row where it fails.
    servicetest::running_service svc;
    auto c = servicetest::client();
    const auto d = fixture::arithmetic_documents(1, true)[3];
    fixture::write_pdf(svc.dir / "liste.pdf", d.pages);
    const std::string pdf = testsupport::read_file(svc.dir / "liste.pdf");
    // Eight rows keep the relation between columns 2, 3 and 4 and one row, number 4, breaks it.
    // The whole list is compared, so an additional check on this sheet would fail the test as
    // well.
    const json want =
        json::parse(R"([{"kind":"rate","columns":[2,3,4],"held":8,"failed_rows":[4]}])");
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
    // The bytes and the declared type are those of a PDF, so it is the filename that gets this
    // upload refused.
    auto wrong_type = upload(c, "/api/extract", "pdf", "liste.xlsx", pdf);
    EXPECT_EQ(wrong_type->status, 400);
    EXPECT_EQ(json::parse(wrong_type->body), json({{"error", "Sadece .pdf dosyası yükleyin."}}));
    // The right file under another field name counts as no file at all.
    auto other_part = upload(c, "/api/extract", "dosya", "a.pdf", pdf);
    EXPECT_EQ(other_part->status, 400);
    EXPECT_EQ(json::parse(other_part->body), json({{"error", "Dosya gelmedi."}}));
    // A body that is not multipart gets the same answer as a missing file, not an error of its
    // own.
    auto json_body = c.Post("/api/extract", R"({"pdf":"a.pdf"})", "application/json");
    EXPECT_EQ(json_body->status, 400);
    EXPECT_EQ(json::parse(json_body->body), json({{"error", "Dosya gelmedi."}}));
    auto no_name = upload(c, "/api/extract", "pdf", "", pdf);
    EXPECT_EQ(no_name->status, 400);
    // The length is given because the literal holds a NUL: its seven characters would otherwise
    // end after "a".
    auto nul_name = upload(c, "/api/extract", "pdf", std::string("a\0b.pdf", 7), pdf);
    EXPECT_TRUE(nul_name);  // handled, whatever it says
    // Checked once, after all the requests above, so an upload left by one of them shows here.
    EXPECT_FALSE(temp_files_left(svc.base()));
}

TEST(ExtractRoute, FileThatIsNoPdfIsAnErrorAndLeavesNoTemporaryFile) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    auto r = upload(c, "/api/extract", "pdf", "x.pdf", "bu bir PDF değil");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    // Only the beginning of the message is fixed; the reason that follows it is left open.
    EXPECT_EQ(json::parse(r->body)["error"].get<std::string>().rfind("PDF okunamadı: ", 0), 0u);
    EXPECT_FALSE(temp_files_left(svc.base()));
}

TEST(ExtractRoute, OverlappingExtractionsKeepTheirOwnUploads) {
    servicetest::running_service svc;
    std::vector<std::string> tags = {"birinci", "ikinci", "üçüncü", "dördüncü"};
    std::vector<std::future<std::string>> answers;
    for (const auto& tag : tags) {
        // The PDFs are made on the test's own thread; only the requests run side by side.
        const std::string pdf = table_pdf(svc.dir, tag);
        // std::launch::async gives each upload a thread of its own; without it the calls could be
        // put off until get() and run one after another. The PDF and the tag are captured by value
        // because both loop variables are gone before the thread is done with them.
        answers.push_back(std::async(std::launch::async, [pdf, tag] {
            // A client per thread, so that the requests overlap instead of sharing one connection.
            auto c = servicetest::client();
            auto r = upload(c, "/api/extract", "pdf", tag + ".pdf", pdf);
            // A failed request gives an empty string, which matches no tag, so it shows up as a
            // wrong answer in the comparison below.
            return r && r->status == 200
                       ? json::parse(r->body)["sheets"][0]["rows"][1][0].get<std::string>()
                       : "";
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
    // The page is reached through "/" alone; neither its path on disk nor its bare file name is a
    // route.
    EXPECT_EQ(c.Get("/web/index.html")->status, 404);
    EXPECT_EQ(c.Get("/index.html")->status, 404);
    // A missing page is the server's generic error, which is not JSON.
    fs::remove(svc.base() + "/web/index.html");
    auto missing = c.Get("/");
    EXPECT_EQ(missing->status, 500);
    EXPECT_EQ(missing->get_header_value("Content-Type").find("application/json"),
              std::string::npos);
    // httplib's default handling of an exception puts its text in this header, which would show
    // internals such as paths to the client.
    EXPECT_FALSE(missing->has_header("EXCEPTION_WHAT"));
}

// The pages OCR could not read reach the answer of both reading routes: their numbers, and why.
TEST(ExtractRoute, PagesOcrCouldNotReadAreNamedInTheAnswer) {
    // The conversion to JSON is tested directly, without a service or Tesseract. An empty result
    // still carries the list of failed pages.
    cells::extraction_result r;
    EXPECT_EQ(server::to_json(r)["ocr_failed"], json::array());
    r.ocr_failed = {{3, "Metin tanıma programı (Tesseract) sayfayı okuyamadı."},
                    {5, "Bellek yetmedi."}};
    const json answer = server::to_json(r);
    // The failures appear twice: as bare page numbers here, and in "ocr_failures" as objects with
    // page and reason, in the same order.
    EXPECT_EQ(answer["ocr_failed"], json::parse("[3, 5]"));
    EXPECT_EQ(answer["ocr_failures"][0]["page"], 3);
    EXPECT_EQ(answer["ocr_failures"][1]["reason"], "Bellek yetmedi.");
}

// Every route asked with the method it does not take: 405, and Allow names the one it does.
TEST(Routes, AnotherMethodIs405WithTheRoutesOwnAllow) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    struct route_case {
        const char* path;
        bool get;  // the route takes GET; it is asked with POST
    };
    // None of the requests carries a job, a token or a body, so 405 must come before any look at
    // what a route needs. A new route belongs in this list with the method it takes.
    for (const route_case r : {route_case{"/", true},
                               {"/api/version", true},
                               {"/api/extract", false},
                               {"/api/build", false},
                               {"/api/images", false},
                               {"/api/quit", false},
                               {"/api/read", false},
                               {"/api/progress", true},
                               {"/api/cancel", false},
                               {"/api/page", true}}) {
        SCOPED_TRACE(r.path);
        auto res = r.get ? c.Post(r.path, "", "text/plain") : c.Get(r.path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 405);
        // Routes that take GET take HEAD too, and Allow has to name both.
        EXPECT_EQ(res->get_header_value("Allow"), r.get ? "GET, HEAD" : "POST");
    }
    // A path that is no route gives 404 and no Allow, so 405 also tells that the path exists.
    auto unknown = c.Post("/api/none", "", "text/plain");
    EXPECT_EQ(unknown->status, 404);
    EXPECT_FALSE(unknown->has_header("Allow"));
}

TEST(Routes, ForeignPagesAndHostsAreRefused) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    // Quitting is the request where a foreign page could do the most harm. That the service still
    // answers the requests below shows that it was not carried out.
    auto foreign_origin =
        c.Post("/api/quit", httplib::Headers{{"Origin", "http://evil.example"}}, "", "text/plain");
    EXPECT_EQ(foreign_origin->status, 403);
    EXPECT_TRUE(json::parse(foreign_origin->body).contains("error"));
    const std::string port = std::to_string(servicetest::port());
    // The port is right and only the host name is foreign. This is what arrives when another
    // site's name is made to resolve to the loopback address, so the Host header has to be checked
    // as well as Origin.
    auto rebound = c.Get("/", httplib::Headers{{"Host", "evil.example:" + port}});
    EXPECT_EQ(rebound->status, 403);
    // Our address with another port is another origin: another program's page.
    auto other_port = c.Get("/", httplib::Headers{{"Origin", "http://127.0.0.1:1"}});
    EXPECT_EQ(other_port->status, 403);
    auto own = c.Get("/", httplib::Headers{{"Origin", "http://127.0.0.1:" + port}});
    EXPECT_EQ(own->status, 200);
    auto by_name = c.Get("/", httplib::Headers{{"Host", "localhost:" + port},
                                               {"Origin", "http://localhost:" + port}});
    EXPECT_EQ(by_name->status, 200);
}

// The standalone program: its one line, on the port it was given, and quitting through the
// route. "--port" wins over VARNEKO_PORT; port 0 is one the system picks, and the line says which.
TEST(Standalone, PrintsItsLineOnItsPortAndQuitsWithStatusZero) {
    const std::string program = std::string(VARNEKO_BIN_DIR) + "/varneko-server";
    struct port_case {
        std::string option, variable;  // "--port" value, VARNEKO_PORT; empty: not given
    };
    const int free = servicetest::free_port();
    // Four ways to name the port: by option, by variable, by both with the option winning (the
    // variable's 1 must be ignored), and 0. The first three use the same free port one after
    // another, so each run has to have ended before the next begins.
    for (const port_case& p : {port_case{std::to_string(free), ""},
                               {"", std::to_string(free)},
                               {std::to_string(free), "1"},
                               {"0", ""}}) {
        SCOPED_TRACE("--port " + p.option + " VARNEKO_PORT=" + p.variable);
        testsupport::temp_dir dir;
        const std::string out = dir / "out";
        // The line is read while the program runs (for port 0): through a file it writes.
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" > " + out, "sh"};
        // env sets the variable in every case, even to an empty text, so that a value inherited
        // from the surrounding shell cannot decide the port. Empty must therefore count as not
        // given.
        argv.insert(argv.end(), {"/usr/bin/env", "VARNEKO_PORT=" + p.variable, program});
        if (!p.option.empty()) argv.insert(argv.end(), {"--port", p.option});
        // run_capture returns only when the program has ended, so it runs on another thread while
        // this one reads the file and sends the quit. It refers to `argv`, which must not change
        // until get() has returned.
        auto run = std::async(std::launch::async, [&] { return platform::run_capture(argv, ""); });
        std::string line;
        // Waits up to 10 seconds (100 times 100 ms) for the line break, not just for some text, so
        // that a line written in part is never parsed.
        for (int i = 0; i < 100 && line.find('\n') == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (fs::exists(out)) line = testsupport::read_file(out);
        }
        const std::string prefix = "Pelmora çalışıyor: http://127.0.0.1:";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        // stoi stops at the "/" behind the number.
        const int port = std::stoi(line.substr(prefix.size()));
        // With port 0 the number cannot be known beforehand; it is taken from the line and used
        // for the request below.
        if (p.option != "0") {
            EXPECT_EQ(port, free);
        }
        // The comparison covers the whole output, so a second line or a missing end would fail.
        EXPECT_EQ(line, prefix + std::to_string(port) + "/\n");
        // client() connects to this shared port, so it has to be set before the client is made.
        servicetest::port() = port;
        auto c = servicetest::client();
        auto quit = c.Post("/api/quit", "", "text/plain");
        EXPECT_FALSE(quit);  // no answer: the connection drops
        // get() waits for the program to end, which also frees the port for the next case.
        EXPECT_EQ(run.get().exit_code, 0);
    }
}

TEST(Standalone, PortInUseIsAFailureNotASharedPort) {
    // This service holds the port for the whole test, so the program started next finds it taken.
    servicetest::running_service svc;
    const auto r = platform::run_capture({std::string(VARNEKO_BIN_DIR) + "/varneko-server",
                                          "--port", std::to_string(servicetest::port())},
                                         "");
    EXPECT_NE(r.exit_code, 0);
    // The line naming the address must not appear when the port could not be had; the reason goes
    // to the error output alone.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Servis başlatılamadı: 127.0.0.1:" + std::to_string(servicetest::port()) +
                         " kullanılamıyor.\n");
}

TEST(Standalone, NoPortIsAUsageError) {
    const std::string program = std::string(VARNEKO_BIN_DIR) + "/varneko-server";
    // The option without a value, with a word, and with 65536, one more than the highest port.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--port"}, {"--port", "http"}, {"--port", "65536"}}) {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto r = platform::run_capture(argv, "");
        SCOPED_TRACE(args.back());
        // A usage error has a status of its own, 2, and prints nothing on the normal output.
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        // The text after the colon differs with the argument and is not compared.
        EXPECT_EQ(r.err.rfind("--port bir port ister (0-65535): ", 0), 0u) << r.err;
    }
}
