// Saving into Downloads and pulling images there, through the real service.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "fixture_pdf.hpp"
#include "routes.hpp"
#include "service_fixture.hpp"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

httplib::Result build(httplib::Client& c, const json& body) {
    return c.Post("/api/build", body.dump(), "application/json");
}

const json TWO_SHEETS = json::parse(R"([
  {"name": "S1", "rows": [["Ürün", "Fiyat"], ["Çay", "1.234,5"]], "kind": "table"},
  {"name": "S2", "rows": [["ikinci"]]},
  {"name": "S3", "rows": [["üçüncü"]]}])");

}  // namespace

TEST(BuildRoute, NamesFilesWithoutEverReplacingOne) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    struct tcase {
        json filename;
        std::string name;
    };
    // Order matters: the cases save into one folder, so each name taken moves the next fallback
    // on. Four inputs leave no usable name and get cikti, then (2), (3) and (4). Slashes,
    // backslashes, colons and NUL are dropped while dots stay, so `..\../x` becomes `....x`. The
    // NUL case passes its length because a plain literal would end at `a`.
    const std::vector<tcase> cases = {
        {"Fiyat/Liste:Mart", "FiyatListeMart.xlsx"},
        {"", "cikti.xlsx"},
        {"   ", "cikti (2).xlsx"},
        {"/:/", "cikti (3).xlsx"},
        {nullptr, "cikti (4).xlsx"},
        {"rapor.xlsx", "rapor.xlsx.xlsx"},
        {"..\\../x", "....x.xlsx"},
        {std::string("a\0b", 3), "ab.xlsx"},
    };
    for (const auto& t : cases) {
        json body = {{"sheets", TWO_SHEETS}};
        // Null stands for a request without the key, so it is not sent as a JSON null.
        if (!t.filename.is_null()) body["filename"] = t.filename;
        auto r = build(c, body);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << r->body;
        const auto j = json::parse(r->body);
        EXPECT_EQ(j["name"], t.name);
        EXPECT_EQ(j["saved"], svc.downloads() + "/" + t.name);
        EXPECT_TRUE(fs::is_regular_file(j["saved"].get<std::string>()));
    }
    // Only the files asked for, all inside Downloads.
    size_t files = 0;
    // Walks the whole home folder rather than Downloads, so a file that slipped into a sibling
    // folder would raise the count above eight.
    for (const auto& e : fs::recursive_directory_iterator(svc.dir.path / "home"))
        files += e.is_regular_file();
    EXPECT_EQ(files, cases.size());
    EXPECT_NE(svc.opened().find(svc.downloads()), std::string::npos);
}

TEST(BuildRoute, CsvCountsOnlyAgainstCsv) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    // The first file blocks a CSV name, the second an XLSX name. The first build therefore takes
    // cikti.xlsx; the next finds that and (2) gone and takes (3). An unknown format, or csv with a
    // leading space, falls back to XLSX.
    testsupport::write_file(svc.downloads() + "/cikti.csv", "x");
    testsupport::write_file(svc.downloads() + "/cikti (2).xlsx", "x");
    auto x = build(c, {{"format", "XLSX"}});
    EXPECT_EQ(json::parse(x->body)["name"], "cikti.xlsx");
    auto y = build(c, {{"format", "pdf"}});
    EXPECT_EQ(json::parse(y->body)["name"], "cikti (3).xlsx");
    auto z = build(c, {{"format", " csv"}});
    EXPECT_EQ(json::parse(z->body)["name"], "cikti (4).xlsx");
    auto csv = build(c, {{"format", "Csv"}});
    EXPECT_EQ(json::parse(csv->body)["name"], "cikti (2).csv");
}

TEST(BuildRoute, CsvHoldsTheFirstSheetOnly) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    auto r = build(c, {{"format", "CSV"}, {"filename", "liste"}, {"sheets", TWO_SHEETS}});
    ASSERT_EQ(r->status, 200);
    // The byte-order mark, semicolons and CRLF are all part of the expected bytes. The last hex
    // escape ends because Ü is no hex digit; a cell starting with a digit or A to F would be
    // swallowed by it.
    EXPECT_EQ(testsupport::read_file(svc.downloads() + "/liste.csv"),
              "\xEF\xBB\xBFÜrün;Fiyat\r\nÇay;1.234,5\r\n");
    // No sheets at all still saves a file holding just the mark, while a sheet without rows,
    // below, is an error.
    auto empty = build(c, {{"format", "csv"}, {"filename", "bos"}});
    ASSERT_EQ(empty->status, 200);
    EXPECT_EQ(testsupport::read_file(svc.downloads() + "/bos.csv"), "\xEF\xBB\xBF");
    auto no_rows = build(c, {{"format", "csv"}, {"sheets", json::parse(R"([{"name": "S1"}])")}});
    EXPECT_EQ(no_rows->status, 500);
    EXPECT_EQ(json::parse(no_rows->body)["error"].get<std::string>().rfind("Dosya yazılamadı: ", 0),
              0u);
}

TEST(BuildRoute, FailuresLeaveNothingBehind) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    // A slash is dropped from a file name but makes a sheet name fail the build.
    auto bad_title =
        build(c, {{"sheets", json::parse(R"([{"name": "Fiyat/Liste", "rows": [["a"]]}])")}});
    EXPECT_EQ(bad_title->status, 500);
    EXPECT_EQ(
        json::parse(bad_title->body)["error"].get<std::string>().rfind("Dosya yazılamadı: ", 0),
        0u);
    auto bad_cell = build(c, {{"sheets", json::parse(R"([{"name": "S1", "rows": [[true]]}])")}});
    EXPECT_EQ(bad_cell->status, 500);
    auto not_list = build(c, {{"sheets", "S1"}});
    EXPECT_EQ(not_list->status, 500);
    // Column lists must be arrays of whole, zero-based indexes. XLSX has 16384 columns, so 16383
    // is the last valid index.
    for (const char* key : {"text_columns", "percent_columns", "date_columns"}) {
        for (const char* list : {R"("A")", "[-1]", "[1.5]", "[16384]", R"(["0"])"}) {
            auto bad = build(
                c, {{"sheets",
                     json::array(
                         {{{"name", "S1"}, {"rows", {{"00123"}}}, {key, json::parse(list)}}})}});
            EXPECT_EQ(bad->status, 500) << key << " " << list;
        }
    }
    // Entries are pairs with the row first. A sheet has 1048576 rows and 16384 columns, so each of
    // these numbers is one past the last index in its position.
    for (const char* list : {R"("A")", "[0]", "[[0]]", "[[0, 1, 2]]", "[[-1, 0]]", "[[0, 16384]]",
                             "[[1048576, 0]]", R"([["0", 0]])"}) {
        auto bad = build(c, {{"sheets", json::array({{{"name", "S1"},
                                                      {"rows", {{"%5"}}},
                                                      {"percent_cells", json::parse(list)}}})}});
        EXPECT_EQ(bad->status, 500) << list;
    }
    EXPECT_TRUE(fs::is_empty(svc.downloads()));
    // (An earlier test's reveal may still land in this log, naming its own folder.)
    EXPECT_EQ(svc.opened(300).find(svc.downloads()), std::string::npos);

    // Unreadable bodies are the server's generic error, not JSON.
    for (const std::string& body : {std::string(""), std::string("[1]"), std::string("{nope"),
                                    std::string(R"({"format": 5})")}) {
        // Posted directly because build() would serialise the text into valid JSON.
        auto r = c.Post("/api/build", body, "application/json");
        EXPECT_EQ(r->status, 500) << body;
        EXPECT_EQ(r->get_header_value("Content-Type").find("application/json"), std::string::npos);
    }

    // fs::remove takes a directory only when it is empty, which the check above has established.
    // The build must then report the missing folder and not create it.
    fs::remove(svc.downloads());
    auto missing = build(c, json::object());
    EXPECT_EQ(missing->status, 500);
    const std::string message = json::parse(missing->body)["error"];
    EXPECT_EQ(message.rfind("Dosya yazılamadı: No such file or directory", 0), 0u) << message;
    EXPECT_FALSE(fs::exists(svc.downloads()));
}

TEST(UniquePath, FirstFreeNameWithTheNumberBeforeTheExtension) {
    testsupport::temp_dir dir;
    // The colon and outer spaces go before the name is tried. The directory at (2) counts as taken
    // just like a file. The answer is a path and nothing more: the name stays free until the
    // caller writes it.
    EXPECT_EQ(server::unique_path(dir.path.string(), " a:b ", "xlsx"), dir / "ab.xlsx");
    testsupport::write_file(dir / "ab.xlsx", "");
    fs::create_directory(dir.path / "ab (2).xlsx");
    EXPECT_EQ(server::unique_path(dir.path.string(), "ab", "xlsx"), dir / "ab (3).xlsx");
    EXPECT_FALSE(fs::exists(dir / "ab (3).xlsx"));
}

// ---- Images ----

namespace {

// The same jpeg sits on pages 2 and 5 and is expected once, under the earlier page. One of the
// three images on the first page is expected to be skipped.
std::string images_pdf(const testsupport::temp_dir& dir) {
    std::vector<fixture::page> pages(5);
    const std::string jpeg = fixture::jpeg_bytes(64, 48);
    pages[0].images.push_back({50, 50, 100, 100, fixture::png_bytes(40, 40, 1, 2, 3), ""});
    pages[0].images.push_back({200, 50, 20, 100, fixture::png_bytes(20, 400, 9, 9, 9), ""});
    pages[0].images.push_back({300, 50, 32, 32, fixture::png_bytes(32, 32, 5, 5, 5), ""});
    pages[1].images.push_back({50, 50, 64, 48, jpeg, "shared"});
    pages[4].images.push_back({50, 50, 64, 48, jpeg, "shared"});
    fixture::write_pdf(dir / "img.pdf", pages);
    return testsupport::read_file(dir / "img.pdf");
}

// The part is declared as a PDF whatever its name, so the refusal of katalog.pdf.zip does not come
// from the declared type.
httplib::Result upload(httplib::Client& c, const std::string& filename, const std::string& bytes) {
    return c.Post("/api/images",
                  httplib::MultipartFormDataItems{{"pdf", bytes, filename, "application/pdf"}});
}

}  // namespace

TEST(ImagesRoute, SavesEachImageOnceAndOpensTheFolder) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    auto r = upload(c, "Katalog.PDF", images_pdf(svc.dir));
    ASSERT_EQ(r->status, 200) << r->body;
    const auto j = json::parse(r->body);
    const std::string folder = svc.downloads() + "/Katalog_resimler";
    // The repeat of the shared jpeg is in neither number: skipped counts the first-page image that
    // was left out.
    EXPECT_EQ(j, json({{"count", 3}, {"folder", folder}, {"skipped", 1}}));
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        files.push_back(e.path().filename().string());
    // Directory order is unspecified. The number after the page runs on across pages, so page 2
    // starts at 003.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{"sayfa1_001.png", "sayfa1_002.png", "sayfa2_003.jpeg"}));
    EXPECT_EQ(testsupport::read_file(folder + "/sayfa2_003.jpeg"), fixture::jpeg_bytes(64, 48));
    EXPECT_NE(svc.opened().find(folder), std::string::npos);
    // The extension is removed in either letter case, so both uploads want one folder; the second
    // gets its number after the whole name.
    auto again = upload(c, "Katalog.pdf", images_pdf(svc.dir));
    EXPECT_EQ(json::parse(again->body)["folder"], folder + " (2)");
    EXPECT_FALSE(fs::exists(svc.base() + "/_tmp_images.pdf"));
}

TEST(ImagesRoute, RefusalsAndFailures) {
    servicetest::running_service svc;
    auto c = servicetest::client();
    auto zip = upload(c, "katalog.pdf.zip", "x");
    EXPECT_EQ(zip->status, 400);
    EXPECT_EQ(json::parse(zip->body), json({{"error", "PDF dosyası gerekli."}}));
    auto none = c.Post("/api/images", "{}", "application/json");
    EXPECT_EQ(none->status, 400);

    fixture::page blank;
    fixture::write_pdf(svc.dir / "blank.pdf", {blank});
    // A name that is nothing but the extension keeps it. With no images the folder is still named
    // in the answer but not created.
    auto no_images = upload(c, ".pdf", testsupport::read_file(svc.dir / "blank.pdf"));
    ASSERT_EQ(no_images->status, 200);
    const auto j = json::parse(no_images->body);
    EXPECT_EQ(j["count"], 0);
    EXPECT_EQ(j["folder"], svc.downloads() + "/.pdf_resimler");
    EXPECT_FALSE(fs::exists(j["folder"].get<std::string>()));

    auto broken = upload(c, "bozuk.pdf", "bu bir PDF değil");
    EXPECT_EQ(broken->status, 500);
    EXPECT_EQ(
        json::parse(broken->body)["error"].get<std::string>().rfind("Resimler çıkarılamadı: ", 0),
        0u);
    // Unlike the empty case, an unreadable PDF leaves its folder behind; neither outcome opens a
    // folder or leaves the temporary upload.
    EXPECT_TRUE(fs::is_directory(svc.downloads() + "/bozuk_resimler"));
    EXPECT_EQ(svc.opened(300).find(svc.downloads()), std::string::npos);
    for (const auto& e : fs::directory_iterator(svc.base()))
        EXPECT_NE(e.path().filename().string().rfind("_tmp_", 0), 0u);
}
