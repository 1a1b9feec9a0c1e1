// Batch mode reads as the window does: for the corpus, both drawn families and a scan, batch
// mode's workbook holds the same sheets and values as the one the page saves through the real
// service, both read back by the independent reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "fixture_documents.hpp"
#include "fixture_layouts.hpp"
#include "fixture_pdf.hpp"
#include "platform/platform.hpp"
#include "service_fixture.hpp"
#include "temp_dir.hpp"
#include "workbook_reader.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Every PDF of the corpus and of the drawn families, a scanned table and a blank page, each
// under a name of its own in `folder`.
std::vector<std::string> documents(const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& e : fs::recursive_directory_iterator(VARNEKO_CORPUS_DIR)) {
        if (e.path().extension() != ".pdf") continue;
        paths.push_back(folder + "/korpus-" + e.path().filename().string());
        fs::copy_file(e.path(), paths.back());
    }
    const auto draw = [&](const std::string& family, const std::vector<fixture::document>& docs) {
        for (const auto& d : docs) {
            paths.push_back(folder + "/" + family + "-" + d.name + ".pdf");
            fixture::write_pdf(paths.back(), d.pages);
        }
    };
    draw("tablolu", fixture::table_documents(4));
    draw("metin", fixture::text_documents(4));
    draw("dizgi", fixture::layout_documents(1));
    fixture::page src;
    const std::vector<std::vector<std::string>> rows = {
        {"Ürün", "Adet", "Fiyat"}, {"Çay", "12", "1.234,50"}, {"Şeker", "7", "89,90"}};
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            src.texts.push_back({80 + 170.0 * static_cast<double>(c),
                                 120 + 40.0 * static_cast<double>(r), rows[r][c], 20});
    fixture::write_pdf(folder + "/kaynak.pdf.src", {src});
    paths.push_back(folder + "/tarama.pdf");
    fixture::write_pdf(paths.back(), {fixture::scanned_page(folder + "/kaynak.pdf.src", 0, 200)});
    paths.push_back(folder + "/bos-sayfa.pdf");
    fixture::write_pdf(paths.back(), {fixture::page{}});
    return paths;
}

// The workbook each input gave in batch mode's report ("" for a failure), by input file name.
std::map<std::string, std::string> batch_workbooks(const std::string& report,
                                                   const std::string& out_dir) {
    std::map<std::string, std::string> made;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        const auto arrow = line.find("  →  "), paren = line.rfind("   (");
        if (line.rfind("  ✅ ", 0) == 0 && arrow != std::string::npos &&
            paren != std::string::npos) {
            const size_t name = std::string("  ✅ ").size();
            const size_t book = arrow + std::string("  →  ").size();
            made[line.substr(name, arrow - name)] = out_dir + "/" + line.substr(book, paren - book);
        } else if (line.rfind("  ❌ ", 0) == 0) {
            const size_t name = std::string("  ❌ ").size();
            made[line.substr(name, line.find("  —  ") - name)] = "";
        }
    }
    return made;
}

// Each sheet as its title and its cells' types and values.
json values(const json& book) {
    json out = json::array();
    for (const auto& s : book["sheets"]) {
        json cells = json::object();
        for (const auto& [ref, cell] : s["cells"].items()) {
            if (!cell["value"].is_null()) cells[ref] = {cell["type"], cell["value"]};
        }
        out.push_back({{"title", s["title"]}, {"cells", cells}});
    }
    return out;
}

}  // namespace

TEST(BatchAsWindow, EveryDocumentGivesTheWorkbookTheWindowSaves) {
    testsupport::temp_dir dir;
    fs::create_directories(dir.path / "pdf");
    fs::copy_file(std::string(VARNEKO_BIN_DIR) + "/donustur", dir.path / "donustur");
    const std::vector<std::string> pdfs = documents(dir / "pdf");
    std::vector<std::string> args{dir / "donustur"};
    args.insert(args.end(), pdfs.begin(), pdfs.end());
    const auto batch = platform::run_capture(args, "");
    ASSERT_EQ(batch.exit_code, 0) << batch.out;
    const auto made = batch_workbooks(batch.out, dir / "Excel ciktilar");
    ASSERT_EQ(made.size(), pdfs.size()) << batch.out;

    servicetest::running_service svc;
    auto c = servicetest::client();
    std::vector<std::string> books, saved, names;
    for (const auto& pdf : pdfs) {
        const std::string name = fs::path(pdf).filename().string();
        const auto extracted = c.Post(
            "/api/extract", httplib::MultipartFormDataItems{
                                {"pdf", testsupport::read_file(pdf), name, "application/pdf"}});
        ASSERT_TRUE(extracted) << name;
        if (extracted->status != 200) {
            EXPECT_EQ(made.at(name), "") << name << " fails in the window but not in batch mode";
            continue;
        }
        ASSERT_NE(made.at(name), "") << name << " fails in batch mode but not in the window";
        const json answer = json::parse(extracted->body);
        if (answer["sheets"].empty()) {
            // The window has nothing to save; batch mode writes the "BOS" sheet.
            const json bos = testsupport::read_workbook(made.at(name));
            EXPECT_EQ(bos["sheets"].size(), 1u) << name;
            EXPECT_EQ(bos["sheets"][0]["title"], "BOS") << name;
            continue;
        }
        // What the page sends when it saves the sheets as they came.
        json sheets = json::array();
        for (const auto& s : answer["sheets"])
            sheets.push_back({{"name", s["name"]}, {"rows", s["rows"]}});
        const auto built = c.Post(
            "/api/build", json{{"format", "xlsx"}, {"filename", name}, {"sheets", sheets}}.dump(),
            "application/json");
        ASSERT_TRUE(built && built->status == 200) << name << (built ? built->body : "");
        books.push_back(made.at(name));
        saved.push_back(json::parse(built->body)["saved"]);
        names.push_back(name);
    }
    ASSERT_GE(names.size(), pdfs.size() / 2);
    std::vector<std::string> both = books;
    both.insert(both.end(), saved.begin(), saved.end());
    const std::vector<json> read = testsupport::read_workbooks(both, true);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(values(read[i]), values(read[names.size() + i])) << names[i];
    }
}
