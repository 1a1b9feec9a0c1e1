// Batch mode, run as the real program from a temporary data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "fixture_arithmetic.hpp"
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
    // Both programs are copied because run() can start either. copy_file throws when a binary has
    // not been built, which fails the test before anything runs.
    batch_folder() {
        fs::copy_file(std::string(VARNEKO_BIN_DIR) + "/donustur", dir.path / "donustur");
        fs::copy_file(std::string(VARNEKO_BIN_DIR) + "/varneko", dir.path / "varneko");
    }
    // Names the input folder without making it. A test that puts PDFs there before its first run
    // has to create it.
    std::string in() const { return dir / "PDF buraya at"; }
    std::string out() const { return dir / "Excel ciktilar"; }
    // The arguments come by value because the program's path is inserted in front of them. The
    // caller's list stays unchanged and can be passed again for a second run.
    platform::run_result run(std::vector<std::string> args,
                             const std::string& program = "donustur") const {
        args.insert(args.begin(), dir / program);
        return platform::run_capture(args, "");
    }
};

// The first row sets the number of columns, each 100 wide, so `cells` must hold at least one row.
void table_pdf(const std::string& path, const std::vector<std::vector<std::string>>& cells) {
    fixture::page p;
    fixture::add_ruled_table(p, 60, 100, std::vector<double>(cells[0].size(), 100), 20, cells);
    fixture::write_pdf(path, {p});
}

// Lines start at y 100 and stand 20 apart, so a second line lies at 120. No ruling is drawn, which
// leaves the page to be read as text and not as a table.
void text_pdf(const std::string& path, const std::vector<std::string>& lines) {
    fixture::page p;
    for (size_t i = 0; i < lines.size(); ++i)
        p.texts.push_back({60, 100 + 20.0 * static_cast<double>(i), lines[i]});
    fixture::write_pdf(path, {p});
}

// Compared in full with cell A3 of the "BOS" sheet, so a change to the program's wording has to be
// made here too.
const std::string INSTALL_OCR =
    "Taranmış sayfaları okumak için Tesseract ve Türkçe dil verisi gerekiyor: "
    "\"sudo apt install tesseract-ocr tesseract-ocr-tur\" ile kurup yeniden dönüştürün.";
// Expected where tesseract is on the PATH but a page still gives no text.
const std::string CLEARER_SCAN =
    "OCR de sayfalarda okunabilir yazı bulamadı: daha net taranmış bir kopyayla ya da metin içeren "
    "bir PDF ile yeniden deneyin.";

}  // namespace

TEST(Batch, NothingToConvertSaysWhereToPutPdfs) {
    batch_folder b;
    // Neither folder exists before this run; the checks below show that the program makes both
    // even when it has nothing to convert, and that this counts as a normal exit.
    const auto r = b.run({});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out,
              "\n  ⚠️  Çevrilecek PDF yok.\n  → Şu klasöre PDF at:  " + b.in() + "\n\n");
    EXPECT_TRUE(fs::is_directory(b.in()));
    EXPECT_TRUE(fs::is_directory(b.out()));
}

TEST(Batch, NamedInputsOrTheFolderInCharacterCodeOrder) {
    batch_folder b;
    table_pdf(b.dir / "rapor.PDF", {{"Ürün", "Fiyat"}, {"Çay", "1.234,5"}});
    // The upper-case extension is accepted, while notlar.txt is dropped without an error: it was
    // never created, yet the report counts one PDF and no failure.
    const auto named = b.run({"--toplu", b.dir / "rapor.PDF", "notlar.txt"}, "varneko");
    EXPECT_EQ(named.exit_code, 0);
    EXPECT_EQ(named.out,
              "\n  1 PDF bulundu. Başlıyorum...\n\n"
              "  ✅ rapor.PDF  →  rapor.xlsx   (1 tablo)\n"
              "\n  Bitti: 1/1 başarılı.\n  Excel dosyaları:  " +
                  b.out() + "\n\n");

    fs::create_directories(b.in());
    // Two of the four are expected in the report: a.pdf and B.PDF. The mixed-case "c.Pdf" and the
    // hidden ".gizli.pdf" are passed over, and "B" comes before "a" because capitals have the
    // lower character codes.
    for (const char* name : {"a.pdf", "B.PDF", "c.Pdf", ".gizli.pdf"})
        text_pdf(b.in() + "/" + name, {"satır bir", "satır iki"});
    // The only input named is not a PDF, so the run falls back to the folder as if nothing had
    // been named.
    const auto folder = b.run({"--toplu", "notlar.txt"}, "varneko");
    EXPECT_EQ(folder.out,
              "\n  2 PDF bulundu. Başlıyorum...\n\n"
              "  ✅ B.PDF  →  B.xlsx   (2 metin satırı)\n"
              "  ✅ a.pdf  →  a.xlsx   (2 metin satırı)\n"
              "\n  Bitti: 2/2 başarılı.\n  Excel dosyaları:  " +
                  b.out() + "\n\n");
}

TEST(Batch, SheetsWhoseArithmeticFailsAreReported) {
    // A statement with one amount changed on its first page, beside the clean original: one
    // line under the changed file, rows counted as the workbook shows them, and a count in
    // the summary; the clean file's line stays as it always was.
    batch_folder b;
    fs::create_directories(b.in());
    // Both documents come from the same seed and index, so the flag is what separates the changed
    // statement from the clean one.
    const auto changed = fixture::arithmetic_documents(1, true)[0];
    fixture::write_pdf(b.in() + "/degisik.pdf", changed.pages);
    fixture::write_pdf(b.in() + "/temiz.pdf", fixture::arithmetic_documents(1, false)[0].pages);
    const auto r = b.run({});
    // The fixture counts the changed row from 0 and the report from 1, hence the + 1: a change at
    // index 3 is reported as row 4. The warning names sheet S1 alone, though the file has two
    // tables.
    EXPECT_EQ(r.out,
              "\n  2 PDF bulundu. Başlıyorum...\n\n"
              "  ✅ degisik.pdf  →  degisik.xlsx   (2 tablo)\n"
              "    ⚠ S1: bakiye 1 satırda tutmuyor (" +
                  std::to_string((*changed.changed)[1] + 1) +
                  ")\n"
                  "  ✅ temiz.pdf  →  temiz.xlsx   (2 tablo)\n"
                  "\n  Bitti: 2/2 başarılı.\n  Hesabı tutmayan: 1 dosya.\n  Excel dosyaları:  " +
                  b.out() + "\n\n");
}

TEST(Batch, FailuresAreReportedAndTheRunGoesOn) {
    batch_folder b;
    // The file does not exist. The exit code stays 0 even when every input failed, so failures
    // have to be read from the report.
    const auto missing = b.run({b.dir / "yok.pdf"});
    EXPECT_EQ(missing.exit_code, 0);
    EXPECT_NE(missing.out.find("\n  ❌ yok.pdf  —  HATA: "), std::string::npos);
    EXPECT_NE(missing.out.find("\n  Bitti: 0/1 başarılı.\n"), std::string::npos);

    // Two different outcomes in one run: bozuk.pdf is not a PDF at all and fails, while bos.pdf is
    // a valid file with an empty page, which counts as converted and gives a workbook with a
    // notice. Hence 1/2.
    testsupport::write_file(b.dir / "bozuk.pdf", "PDF değil");
    fixture::page blank;
    fixture::write_pdf(b.dir / "bos.pdf", {blank});
    const auto mixed = b.run({b.dir / "bozuk.pdf", b.dir / "bos.pdf"});
    EXPECT_NE(mixed.out.find("  ❌ bozuk.pdf  —  HATA: "), std::string::npos);
    EXPECT_NE(mixed.out.find("  ✅ bos.pdf  →  bos.xlsx   (boş/taranmış)\n"), std::string::npos);
    EXPECT_NE(mixed.out.find("  Bitti: 1/2 başarılı."), std::string::npos);
    // A failed input must leave no workbook behind.
    EXPECT_FALSE(fs::exists(b.out() + "/bozuk.xlsx"));
    const json wb = testsupport::read_workbook(b.out() + "/bos.xlsx");
    ASSERT_EQ(wb["sheets"].size(), 1u);
    EXPECT_EQ(wb["sheets"][0]["title"], "BOS");
    EXPECT_EQ(wb["sheets"][0]["cells"]["A1"]["value"], "Bu PDF'ten metin/tablo okunamadi.");
    EXPECT_EQ(wb["sheets"][0]["cells"]["A2"]["value"],
              "Muhtemelen TARANMIS (resim) PDF — OCR gerekiyor.");
    // The third line says what the user can do: install OCR, or try a clearer scan.
    const std::string reason = wb["sheets"][0]["cells"]["A3"]["value"];
    // The right advice depends on the machine running the test, so the expected text is chosen by
    // the same search of the PATH for tesseract.
    EXPECT_EQ(reason, platform::find_in_path("tesseract").empty() ? INSTALL_OCR : CLEARER_SCAN);
    // The notice is plain text and must not get the fill of a table header.
    EXPECT_TRUE(wb["sheets"][0]["cells"]["A1"]["fill"].is_null());

    const auto without_ocr = platform::run_capture(
        {"/usr/bin/env", "PATH=/nonexistent", b.dir / "donustur", b.dir / "bos.pdf"}, "");
    // The PATH given to env hides tesseract, so the advice to install it is checked on machines
    // that have it too. The name is "bos (2).xlsx" because the mixed run above already wrote
    // bos.xlsx; without that run this expectation would not hold.
    EXPECT_NE(without_ocr.out.find("  ✅ bos.pdf  →  bos (2).xlsx   (boş/taranmış)\n"),
              std::string::npos)
        << without_ocr.out;
    EXPECT_EQ(
        testsupport::read_workbook(b.out() + "/bos (2).xlsx")["sheets"][0]["cells"]["A3"]["value"],
        INSTALL_OCR);
}

TEST(Batch, OutputNamesNeverReplaceAWorkbook) {
    batch_folder b;
    table_pdf(b.dir / "fiyat.pdf", {{"a", "b"}, {"1", "2"}});
    table_pdf(b.dir / "liste.2024.pdf", {{"a", "b"}, {"1", "2"}});
    // The same file three times in one run must give three workbooks, numbered from (2). Only the
    // last extension is cut from a name, so "liste.2024.pdf" keeps its ".2024".
    const auto r = b.run(
        {b.dir / "fiyat.pdf", b.dir / "fiyat.pdf", b.dir / "fiyat.pdf", b.dir / "liste.2024.pdf"});
    EXPECT_NE(
        r.out.find(
            "  ✅ fiyat.pdf  →  fiyat.xlsx   (1 tablo)\n  ✅ fiyat.pdf  →  fiyat (2).xlsx   (1 "
            "tablo)\n"
            "  ✅ fiyat.pdf  →  fiyat (3).xlsx   (1 tablo)\n  ✅ liste.2024.pdf  →  liste.2024.xlsx"),
        std::string::npos)
        << r.out;
}

TEST(Batch, TablesAndTextPagesAreNormalisedAndStyledAsTheWindowSavesThem) {
    batch_folder b;
    // Each page stands for one way of naming sheets: a single table gives "S1", two tables on a
    // page give "S2-T1" and "S2-T2", and a page of text alone gives "S3-metin".
    fixture::page p1, p2, p3;
    fixture::add_ruled_table(p1, 60, 100, {100, 100}, 20, {{"Ürün", "Fiyat"}, {"Çay", "1.234,5"}});
    fixture::add_ruled_table(p2, 60, 100, {100, 100}, 20, {{"2023", "1.234,5"}, {"7", "8"}});
    fixture::add_ruled_table(p2, 60, 300, {100, 100}, 20, {{"x", "y"}, {"z", "w"}});
    p3.texts.push_back({60, 100, "1.234,5"});
    p3.texts.push_back({60, 120, "Toplam  tutar"});
    fixture::write_pdf(b.dir / "karma.pdf", {p1, p2, p3});
    const auto r = b.run({b.dir / "karma.pdf"});
    // The report counts tables only, so it says 3 although the workbook has four sheets.
    EXPECT_NE(r.out.find("  ✅ karma.pdf  →  karma.xlsx   (3 tablo)\n"), std::string::npos) << r.out;
    const json wb = testsupport::read_workbook(b.out() + "/karma.xlsx");
    std::vector<std::string> titles;
    for (const auto& s : wb["sheets"]) titles.push_back(s["title"]);
    EXPECT_EQ(titles, (std::vector<std::string>{"S1", "S2-T1", "S2-T2", "S3-metin"}));

    const json& s1 = wb["sheets"][0];
    // "1.234,5" is read with the dot as thousands separator and the comma as decimal mark, and is
    // stored as a real number, not as text.
    EXPECT_EQ(s1["cells"]["B2"]["value"], 1234.5);
    EXPECT_EQ(s1["cells"]["B2"]["type"], "n");
    EXPECT_EQ(s1["cells"]["A1"]["fill"]["fg"], "FF16243F");
    EXPECT_EQ(s1["cells"]["A1"]["font"]["bold"], true);
    EXPECT_EQ(s1["freeze"], "A2");
    EXPECT_EQ(s1["cells"]["B2"]["border"]["left"]["color"], "FFD0D0D0");

    const json& s2 = wb["sheets"][1];
    // The first row here is "2023" and "1.234,5", both numbers, so it is not taken for a header:
    // no frozen row and no fill, unlike S1, whose first row is words.
    EXPECT_TRUE(s2["freeze"].is_null());
    EXPECT_TRUE(s2["cells"]["A1"]["fill"].is_null());

    // A text page is saved as the window saves it: its lines cut into cells at wide gaps,
    // every cell read by the number rule.
    const json& text = wb["sheets"][3];
    EXPECT_EQ(text["cells"]["A1"]["value"], 1234.5);
    EXPECT_EQ(text["cells"]["A1"]["type"], "n");
    EXPECT_EQ(text["cells"]["A2"]["value"], "Toplam");
    EXPECT_EQ(text["cells"]["B2"]["value"], "tutar");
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
    // A transaction is counted by its date in column A: ten characters with a dot in third place,
    // like "01.01.2026". The header "Tarih" has five, so headers repeated on later pages do not
    // count.
    size_t dated = 0;
    for (const auto& sheet : wb["sheets"])
        for (const auto& [ref, cell] : sheet["cells"].items())
            if (ref[0] == 'A' && cell["value"].is_string() &&
                cell["value"].get<std::string>().size() == 10 &&
                cell["value"].get<std::string>()[2] == '.')
                ++dated;
    // The total runs over all three sheets, so a row lost or doubled on any page changes it.
    EXPECT_EQ(dated, 64u);
    EXPECT_EQ(wb["sheets"][0]["cells"]["A1"]["value"], "Tarih");
}

TEST(Batch, ABoxAroundATitleIsNoTable) {
    batch_folder b;
    fixture::page p;
    // The box spans y 60 to 90 and holds the title at 80; the second line, at 112, lies below it.
    // Both must come out as text lines, with the box not counted as a table.
    p.boxes.push_back({50, 60, 300, 30});
    p.texts.push_back({60, 80, "HESAP EKSTRESİ", 14, "bold"});
    p.texts.push_back({60, 112, "Sayın AHMET YILMAZ"});
    fixture::write_pdf(b.dir / "kutu.pdf", {p});
    const auto r = b.run({b.dir / "kutu.pdf"});
    EXPECT_NE(r.out.find("  ✅ kutu.pdf  →  kutu.xlsx   (2 metin satırı)\n"), std::string::npos)
        << r.out;
}

TEST(Batch, ScannedPagesAreReadWithOcrAndShowTheirProgress) {
    if (platform::find_in_path("tesseract").empty()) GTEST_SKIP() << "tesseract missing";
    batch_folder b;
    fixture::page src;
    const std::vector<std::vector<std::string>> rows = {
        {"Ürün", "Adet", "Fiyat"}, {"Çay", "12", "1.234,50"}, {"Şeker", "7", "89,90"}};
    // Columns stand 170 apart and rows 40, so "1.234,50" (row 1, column 2) is drawn at x 420, y
    // 160. No lines are ruled: the table has to be found from the recognised words alone.
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            src.texts.push_back({80 + 170.0 * static_cast<double>(c),
                                 120 + 40.0 * static_cast<double>(r), rows[r][c], 20});
    // Has to be written first, because scanned_page reads this file to make the scan.
    fixture::write_pdf(b.dir / "kaynak.pdf", {src});
    fixture::page cover;
    // The cover has text of its own, so the document mixes a text page with a scanned one. The
    // progress line gives the page's place in the whole document, hence 2/2.
    cover.texts.push_back({60, 100, "Taranmış fatura"});
    fixture::write_pdf(b.dir / "tarama.pdf",
                       {cover, fixture::scanned_page(b.dir / "kaynak.pdf", 0, 200)});

    // Not on a terminal: one plain line per OCR page, before the file's line.
    const auto plain = b.run({b.dir / "tarama.pdf"});
    EXPECT_NE(
        plain.out.find("\n    sayfa 2/2 taranıyor…\n  ✅ tarama.pdf  →  tarama.xlsx   (1 tablo)\n"),
        std::string::npos)
        << plain.out;
    const json wb = testsupport::read_workbook(b.out() + "/tarama.xlsx");
    // One sheet for the cover's text and one for the scan, which as its page's only table is
    // called "S2".
    ASSERT_EQ(wb["sheets"].size(), 2u);
    EXPECT_EQ(wb["sheets"][1]["title"], "S2");
    EXPECT_EQ(wb["sheets"][1]["cells"]["A1"]["value"], "Ürün");

    // On a terminal the progress line is written over in place and wiped before the next line.
    const auto tty = platform::run_capture(
        {"/usr/bin/script", "-qec",
         "'" + (b.dir / "donustur") + "' '" + (b.dir / "tarama.pdf") + "'", "/dev/null"},
        "");
    // The script command gives the program a terminal. \r goes back to the start of the line and
    // \x1b[K clears to its end: first after the progress text, then again before the result
    // overwrites it. The workbook is "tarama (2).xlsx" because the plain run took the first name.
    EXPECT_NE(
        tty.out.find("\r    sayfa 2/2 taranıyor…\x1b[K\r\x1b[K  ✅ tarama.pdf  →  tarama (2).xlsx"),
        std::string::npos)
        << tty.out;
}

TEST(Batch, OneBookStacksTablesOfTheSameHeaderFromDifferentFiles) {
    batch_folder b;
    const std::vector<std::string> header = {"Tarih", "Açıklama", "Tutar"};
    for (const std::string month : {"ocak", "subat", "mart"}) {
        fixture::page p;
        fixture::add_ruled_table(p, 60, 100, {100, 150, 100}, 20,
                                 {header,
                                  {"01.01.2026", month + " kira", "1.234,50"},
                                  {"02.01.2026", "Market", "0015"}});
        std::vector<fixture::page> pages{p};
        // Only this file gets a second page, whose table has another header. It must stay out of
        // the stack and get a sheet of its own.
        if (month == "mart") {
            fixture::page other;
            fixture::add_ruled_table(other, 60, 100, {100, 100}, 20,
                                     {{"Ürün", "Fiyat"}, {"Çay", "89,90"}});
            pages.push_back(other);
        }
        fixture::write_pdf(b.dir / (month + " ekstresi.pdf"), pages);
    }
    std::vector<std::string> args{"--tek-kitap"};
    for (const char* f : {"ocak ekstresi.pdf", "subat ekstresi.pdf", "mart ekstresi.pdf"})
        args.push_back(b.dir / f);
    const auto r = b.run(args);
    // Every file reports the same workbook but its own number of tables, so the last one shows 2.
    EXPECT_NE(r.out.find("  ✅ ocak ekstresi.pdf  →  Toplu.xlsx   (1 tablo)\n"
                         "  ✅ subat ekstresi.pdf  →  Toplu.xlsx   (1 tablo)\n"
                         "  ✅ mart ekstresi.pdf  →  Toplu.xlsx   (2 tablo)\n"
                         "\n  Bitti: 3/3 başarılı.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(fs::directory_iterator(b.out())->path().filename(), "Toplu.xlsx");
    const json wb = testsupport::read_workbook(b.out() + "/Toplu.xlsx");
    ASSERT_EQ(wb["sheets"].size(), 2u);
    const json& stacked = wb["sheets"][0];
    EXPECT_EQ(stacked["title"], "Birleşik");
    // The added "Kaynak" column moves the others one to the right, so "Tutar" goes from C to D.
    // Below the header each file fills two rows: 2–3, 4–5 and 6–7. "1.234,50" becomes a number,
    // while "0015" stays text and keeps its leading zeros.
    const std::vector<std::pair<std::string, json>> expected = {{"A1", "Kaynak"},
                                                                {"B1", "Tarih"},
                                                                {"D1", "Tutar"},
                                                                {"A2", "ocak ekstresi.pdf, s. 1"},
                                                                {"C2", "ocak kira"},
                                                                {"D2", 1234.5},
                                                                {"D3", "0015"},
                                                                {"A4", "subat ekstresi.pdf, s. 1"},
                                                                {"A6", "mart ekstresi.pdf, s. 1"},
                                                                {"C6", "mart kira"}};
    for (const auto& [ref, value] : expected)
        EXPECT_EQ(stacked["cells"][ref]["value"], value) << ref;
    // One header and three times two rows end at row 7. A header repeated from a later file would
    // push the data into row 8.
    EXPECT_FALSE(stacked["cells"].contains("A8"));
    EXPECT_EQ(stacked["freeze"], "A2");
    // A table left out of the stack is named after its file, here one letter short, and its page.
    EXPECT_EQ(wb["sheets"][1]["title"], "mart ekstres S2");
    EXPECT_EQ(wb["sheets"][1]["cells"]["B2"]["value"], 89.9);

    // A second run takes the next free name; --help names the option.
    EXPECT_NE(b.run(args).out.find("→  Toplu (2).xlsx"), std::string::npos);
    EXPECT_NE(b.run({"--help"}).out.find("--tek-kitap"), std::string::npos);
    EXPECT_NE(b.run({"--help"}, "varneko").out.find("--tek-kitap"), std::string::npos);
}

TEST(Batch, APageTreeClaimingMorePagesConvertsThePagesItHolds) {
    batch_folder b;
    std::vector<fixture::page> pages(5);
    for (auto& p : pages)
        fixture::add_ruled_table(p, 60, 100, {100, 100}, 20,
                                 {{"Ürün", "Fiyat"}, {"Çay", "1.234,50"}});
    fixture::write_pdf(b.dir / "bes.pdf", pages);
    // Changes the file already on disk, so it must follow write_pdf. The document now claims a
    // million pages but still holds five.
    fixture::claim_page_count(b.dir / "bes.pdf", 1'000'000);
    const auto r = b.run({b.dir / "bes.pdf"});
    EXPECT_EQ(r.exit_code, 0);
    // The file still counts as converted. The pages that could not be read are given as one range,
    // from the first one missing to the number claimed, written with Turkish thousands dots.
    EXPECT_NE(
        r.out.find("  ✅ bes.pdf  →  bes.xlsx   (5 tablo)\n     ⚠️  Sayfa 6–1.000.000 "
                   "okunamadı\n"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  Bitti: 1/1 başarılı."), std::string::npos);
    // One sheet for each page that exists and none for the pages only claimed.
    EXPECT_EQ(testsupport::read_workbook(b.out() + "/bes.xlsx")["sheets"].size(), 5u);
}
