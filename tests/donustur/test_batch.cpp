// Batch mode, run as the real program from a temporary data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "fixture_documents.hpp"
#include "fixture_pdf.hpp"
#include "platform/platform.hpp"
#include "temp_dir.hpp"
#include "workbook_reader.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The data folder is the folder of the program's own files, so each test runs its own copy.
struct batch_folder {
    testsupport::temp_dir dir;
    batch_folder() {
        fs::copy_file(std::string(VARNEKO_BIN_DIR) + "/donustur", dir.path / "donustur");
        fs::copy_file(std::string(VARNEKO_BIN_DIR) + "/varneko", dir.path / "varneko");
    }
    std::string in() const { return dir / "PDF buraya at"; }
    std::string out() const { return dir / "Excel ciktilar"; }
    platform::run_result run(std::vector<std::string> args, const std::string& program = "donustur") const {
        args.insert(args.begin(), dir / program);
        return platform::run_capture(args, "");
    }
};

void table_pdf(const std::string& path, const std::vector<std::vector<std::string>>& cells) {
    fixture::page p;
    fixture::add_ruled_table(p, 60, 100, std::vector<double>(cells[0].size(), 100), 20, cells);
    fixture::write_pdf(path, {p});
}

void text_pdf(const std::string& path, const std::vector<std::string>& lines) {
    fixture::page p;
    for (size_t i = 0; i < lines.size(); ++i) p.texts.push_back({60, 100 + 20.0 * static_cast<double>(i), lines[i]});
    fixture::write_pdf(path, {p});
}

}  // namespace

TEST(Batch, NothingToConvertSaysWhereToPutPdfs) {
    batch_folder b;
    const auto r = b.run({});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "\n  ⚠️  Çevrilecek PDF yok.\n  → Şu klasöre PDF at:  " + b.in() + "\n\n");
    EXPECT_TRUE(fs::is_directory(b.in()));
    EXPECT_TRUE(fs::is_directory(b.out()));
}

TEST(Batch, NamedInputsOrTheFolderInCharacterCodeOrder) {
    batch_folder b;
    table_pdf(b.dir / "rapor.PDF", {{"Ürün", "Fiyat"}, {"Çay", "1.234,5"}});
    const auto named = b.run({"--toplu", b.dir / "rapor.PDF", "notlar.txt"}, "varneko");
    EXPECT_EQ(named.exit_code, 0);
    EXPECT_EQ(named.out, "\n  1 PDF bulundu. Başlıyorum...\n\n"
                         "  ✅ rapor.PDF  →  rapor.xlsx   (1 tablo)\n"
                         "\n  Bitti: 1/1 başarılı.\n  Excel dosyaları:  " + b.out() + "\n\n");

    fs::create_directories(b.in());
    for (const char* name : {"a.pdf", "B.PDF", "c.Pdf", ".gizli.pdf"}) text_pdf(b.in() + "/" + name, {"satır bir", "satır iki"});
    const auto folder = b.run({"--toplu", "notlar.txt"}, "varneko");
    EXPECT_EQ(folder.out, "\n  2 PDF bulundu. Başlıyorum...\n\n"
                          "  ✅ B.PDF  →  B.xlsx   (2 metin satırı)\n"
                          "  ✅ a.pdf  →  a.xlsx   (2 metin satırı)\n"
                          "\n  Bitti: 2/2 başarılı.\n  Excel dosyaları:  " + b.out() + "\n\n");
}

TEST(Batch, FailuresAreReportedAndTheRunGoesOn) {
    batch_folder b;
    const auto missing = b.run({b.dir / "yok.pdf"});
    EXPECT_EQ(missing.exit_code, 0);
    EXPECT_NE(missing.out.find("\n  ❌ yok.pdf  —  HATA: "), std::string::npos);
    EXPECT_NE(missing.out.find("\n  Bitti: 0/1 başarılı.\n"), std::string::npos);

    testsupport::write_file(b.dir / "bozuk.pdf", "PDF değil");
    fixture::page blank;
    fixture::write_pdf(b.dir / "bos.pdf", {blank});
    const auto mixed = b.run({b.dir / "bozuk.pdf", b.dir / "bos.pdf"});
    EXPECT_NE(mixed.out.find("  ❌ bozuk.pdf  —  HATA: "), std::string::npos);
    EXPECT_NE(mixed.out.find("  ✅ bos.pdf  →  bos.xlsx   (boş/taranmış)\n"), std::string::npos);
    EXPECT_NE(mixed.out.find("  Bitti: 1/2 başarılı."), std::string::npos);
    EXPECT_FALSE(fs::exists(b.out() + "/bozuk.xlsx"));
    const json wb = testsupport::read_workbook(b.out() + "/bos.xlsx");
    ASSERT_EQ(wb["sheets"].size(), 1u);
    EXPECT_EQ(wb["sheets"][0]["title"], "BOS");
    EXPECT_EQ(wb["sheets"][0]["cells"]["A1"]["value"], "Bu PDF'ten metin/tablo okunamadi.");
    EXPECT_EQ(wb["sheets"][0]["cells"]["A2"]["value"], "Muhtemelen TARANMIS (resim) PDF — OCR gerekiyor.");
    EXPECT_EQ(wb["sheets"][0]["cells"]["A3"]["value"], "Dalkon'a 'OCR ekleyelim' de.");
}

TEST(Batch, OutputNamesNeverReplaceAWorkbook) {
    batch_folder b;
    table_pdf(b.dir / "fiyat.pdf", {{"a", "b"}, {"1", "2"}});
    table_pdf(b.dir / "liste.2024.pdf", {{"a", "b"}, {"1", "2"}});
    const auto r = b.run({b.dir / "fiyat.pdf", b.dir / "fiyat.pdf", b.dir / "fiyat.pdf", b.dir / "liste.2024.pdf"});
    EXPECT_NE(r.out.find("  ✅ fiyat.pdf  →  fiyat.xlsx   (1 tablo)\n  ✅ fiyat.pdf  →  fiyat (2).xlsx   (1 tablo)\n"
                         "  ✅ fiyat.pdf  →  fiyat (3).xlsx   (1 tablo)\n  ✅ liste.2024.pdf  →  liste.2024.xlsx"),
              std::string::npos)
        << r.out;
}

TEST(Batch, TablesAreNormalisedAndStyledTextStaysText) {
    batch_folder b;
    fixture::page p1, p2, p3;
    fixture::add_ruled_table(p1, 60, 100, {100, 100}, 20, {{"Ürün", "Fiyat"}, {"Çay", "1.234,5"}});
    fixture::add_ruled_table(p2, 60, 100, {100, 100}, 20, {{"2023", "1.234,5"}, {"7", "8"}});
    fixture::add_ruled_table(p2, 60, 300, {100, 100}, 20, {{"x", "y"}, {"z", "w"}});
    p3.texts.push_back({60, 100, "1.234,5"});
    p3.texts.push_back({60, 120, "Toplam  tutar"});
    fixture::write_pdf(b.dir / "karma.pdf", {p1, p2, p3});
    const auto r = b.run({b.dir / "karma.pdf"});
    EXPECT_NE(r.out.find("  ✅ karma.pdf  →  karma.xlsx   (3 tablo)\n"), std::string::npos) << r.out;
    const json wb = testsupport::read_workbook(b.out() + "/karma.xlsx");
    std::vector<std::string> titles;
    for (const auto& s : wb["sheets"]) titles.push_back(s["title"]);
    EXPECT_EQ(titles, (std::vector<std::string>{"S1", "S2-T1", "S2-T2", "S3-metin"}));

    const json& s1 = wb["sheets"][0];
    EXPECT_EQ(s1["cells"]["B2"]["value"], 1234.5);
    EXPECT_EQ(s1["cells"]["B2"]["type"], "n");
    EXPECT_EQ(s1["cells"]["A1"]["fill"]["fg"], "FF16243F");
    EXPECT_EQ(s1["cells"]["A1"]["font"]["bold"], true);
    EXPECT_EQ(s1["freeze"], "A2");
    EXPECT_EQ(s1["cells"]["B2"]["border"]["left"]["color"], "FFD0D0D0");

    const json& s2 = wb["sheets"][1];
    EXPECT_TRUE(s2["freeze"].is_null());
    EXPECT_TRUE(s2["cells"]["A1"]["fill"].is_null());

    const json& text = wb["sheets"][3];
    EXPECT_EQ(text["cells"]["A1"]["value"], "Sayfa 3 — metin (tablo bulunamadı)");
    EXPECT_EQ(text["cells"]["A1"]["font"]["italic"], true);
    EXPECT_EQ(text["cells"]["A1"]["font"]["color"], "FF888888");
    EXPECT_EQ(text["cells"]["A2"]["value"], "1.234,5");
    EXPECT_EQ(text["cells"]["A2"]["type"], "s");
    EXPECT_EQ(text["cells"]["A3"]["value"], "Toplam tutar");
    EXPECT_TRUE(text["freeze"].is_null());
}

TEST(Batch, ShadedHeaderBandsHideNoTransaction) {
    // A statement of three pages with a shaded band behind each table's header: once three
    // one-cell sheets and "3 tablo"; now three sheets of the transactions.
    batch_folder b;
    const fixture::document d = fixture::bank_statement(6, 3, 64, true);
    fixture::write_pdf(b.dir / "ekstre.pdf", d.pages);
    const auto r = b.run({b.dir / "ekstre.pdf"});
    EXPECT_NE(r.out.find("  ✅ ekstre.pdf  →  ekstre.xlsx   (3 tablo)\n"), std::string::npos)
        << r.out;
    const json wb = testsupport::read_workbook(b.out() + "/ekstre.xlsx");
    ASSERT_EQ(wb["sheets"].size(), 3u);
    size_t dated = 0;
    for (const auto& sheet : wb["sheets"])
        for (const auto& [ref, cell] : sheet["cells"].items())
            if (ref[0] == 'A' && cell["value"].is_string() &&
                cell["value"].get<std::string>().size() == 10 &&
                cell["value"].get<std::string>()[2] == '.')
                ++dated;
    EXPECT_EQ(dated, 64u);
    EXPECT_EQ(wb["sheets"][0]["cells"]["A1"]["value"], "Tarih");
}

TEST(Batch, ABoxAroundATitleIsNoTable) {
    batch_folder b;
    fixture::page p;
    p.boxes.push_back({50, 60, 300, 30});
    p.texts.push_back({60, 80, "HESAP EKSTRESİ", 14, "bold"});
    p.texts.push_back({60, 112, "Sayın AHMET YILMAZ"});
    fixture::write_pdf(b.dir / "kutu.pdf", {p});
    const auto r = b.run({b.dir / "kutu.pdf"});
    EXPECT_NE(r.out.find("  ✅ kutu.pdf  →  kutu.xlsx   (2 metin satırı)\n"), std::string::npos)
        << r.out;
}

TEST(Batch, APageTreeClaimingMorePagesConvertsThePagesItHolds) {
    batch_folder b;
    std::vector<fixture::page> pages(5);
    for (auto& p : pages) fixture::add_ruled_table(p, 60, 100, {100, 100}, 20, {{"Ürün", "Fiyat"}, {"Çay", "1.234,50"}});
    fixture::write_pdf(b.dir / "bes.pdf", pages);
    fixture::claim_page_count(b.dir / "bes.pdf", 1'000'000);
    const auto r = b.run({b.dir / "bes.pdf"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("  ✅ bes.pdf  →  bes.xlsx   (5 tablo)\n     ⚠️  Sayfa 6–1.000.000 okunamadı\n"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  Bitti: 1/1 başarılı."), std::string::npos);
    EXPECT_EQ(testsupport::read_workbook(b.out() + "/bes.xlsx")["sheets"].size(), 5u);
}
