// Business documents made by HTML-to-PDF renderers (tests/documents, see make_documents.py
// there): e-invoices whose totals box touches the item table under its right part, with an
// amount in words closing the item table on one of them; bills whose two halves meet row by
// row; tax slips with small boxes of labels and amounts; an e-Arşiv print of three copies side
// by side. Each renderer draws the rules its own way, so every document is read as both
// rendered it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flat_table.hpp"
#include "reader/pdf.hpp"

namespace {

using rows = std::vector<std::vector<std::string>>;

struct invoice_case {
    std::string name;
    std::vector<std::string> header;
    std::vector<std::string> line_amounts;  // under "Mal Hizmet Tutarı", one per item
    rows totals;
    std::vector<std::string> banks;  // the header's first cell, then each account's bank
    size_t bank_columns = 5;
    std::vector<std::string> ibans = {};  // each account's IBAN, whole in one cell
};

const std::vector<std::string> renderers = {"_chromium.pdf", "_wkhtml.pdf"};

const std::vector<invoice_case> invoices = {
    {"einvoice_anadolu",
     {"Sıra No", "Mal Hizmet", "Miktar", "Birim Fiyat", "İskonto Oranı", "İskonto Tutarı",
      "KDV Oranı", "KDV Tutarı", "Diğer Vergiler", "Mal Hizmet Tutarı"},
     {"4.275,00 TL", "1.254,00 TL", "1.050,00 TL"},
     {{"Mal Hizmet Toplam Tutarı", "6.870,00 TL"},
      {"Toplam İskonto", "291,00 TL"},
      {"Hesaplanan KDV(%20)", "1.315,80 TL"},
      {"Vergiler Dahil Toplam Tutar", "7.894,80 TL"},
      {"Ödenecek Tutar", "7.894,80 TL"}},
     {"Banka", "Kuzey Katılım Bankası", "Marmara Bankası"}},
    {"einvoice_ege",
     {"Sıra No", "Mal Hizmet", "Miktar", "Birim Fiyat", "KDV Oranı", "KDV Tutarı", "Diğer Vergiler",
      "Mal Hizmet Tutarı"},
     {"22.080,00 TL", "33.775,00 TL", "28.480,00 TL", "2.730,00 TL", "1.260,00 TL"},
     {{"Mal Hizmet Toplam Tutarı", "88.325,00 TL"},
      {"Toplam İskonto", "0,00 TL"},
      {"Hesaplanan KDV(%20)", "11.969,00 TL"},
      {"Hesaplanan KDV(%10)", "2.848,00 TL"},
      {"Vergiler Dahil Toplam Tutar", "103.142,00 TL"},
      {"Ödenecek Tutar", "103.142,00 TL"}},
     {"Banka", "Toros Bankası", "Gediz Yatırım Bankası", "Kuzey Katılım Bankası"}},
    // The amount in words and a balance in a tall cell across the top of the bank table.
    {"einvoice_trakya",
     {"Sıra No", "Stok Kodu", "Mal Hizmet", "Miktar", "Birim Fiyat", "KDV Oranı", "KDV Tutarı",
      "Mal Hizmet Tutarı"},
     {"17.160,00 TL", "5.775,00 TL"},
     {{"Mal Hizmet Toplam Tutarı", "22.935,00 TL"},
      {"Toplam İskonto", "0,00 TL"},
      {"Hesaplanan KDV(%20)", "4.587,00 TL"},
      {"Vergiler Dahil Toplam Tutar", "27.522,00 TL"},
      {"Ödenecek Tutar", "27.522,00 TL"}},
     {"Banka", "Kuzey Katılım Bankası", "Marmara Bankası", "Toros Bankası"},
     3,
     {"IBAN NO", "TR41 0020 5000 0071 2200 4400 01", "TR86 0011 3000 0009 8800 1200 55",
      "TR23 0006 4000 0021 4477 9000 18"}},
    // Accounts unruled in a typewriter face: the space of "IBAN NO" lines up with the one after
    // each IBAN's "TRnn".
    {"einvoice_karadeniz",
     {"Sıra No", "Mal Hizmet", "Miktar", "Birim Fiyat", "İskonto Oranı", "İskonto Tutarı",
      "KDV Oranı", "KDV Tutarı", "Mal Hizmet Tutarı"},
     {"6.624,00 TL", "12.420,00 TL", "4.125,00 TL"},
     {{"Mal Hizmet Toplam Tutarı", "23.169,00 TL"},
      {"Toplam İskonto", "2.116,00 TL"},
      {"Hesaplanan KDV(%20)", "4.633,80 TL"},
      {"Vergiler Dahil Toplam Tutar", "27.802,80 TL"},
      {"Ödenecek Tutar", "27.802,80 TL"}},
     {"Banka Adı", "Marmara Bankası", "Kuzey Katılım Bankası", "Toros Bankası",
      "Gediz Yatırım Bankası"},
     3,
     {"IBAN NO", "TR64 0011 3000 0004 5120 0077 13", "TR09 0020 5000 0051 3300 8800 02",
      "TR72 0006 4000 0031 2200 6500 47", "TR35 0001 0090 0012 7788 1400 26"}},
};

// The page's tables whose first row starts with `first`.
std::vector<rows> tables_starting(const std::vector<reader::table>& tables,
                                  const std::string& first) {
    std::vector<rows> out;
    for (const auto& t : tables) {
        rows r = readertest::flat(t);
        if (!r.empty() && !r[0].empty() && r[0][0] == first) out.push_back(r);
    }
    return out;
}

TEST(PdfDocuments, EInvoicesGiveItemsTotalsAndBanksAsTablesOfTheirOwn) {
    for (const invoice_case& c : invoices)
        for (const std::string& renderer : renderers) {
            const std::string file = VARNEKO_SOURCE_DIR "/tests/documents/" + c.name + renderer;
            SCOPED_TRACE(file);
            const auto doc = reader::pdf_open(file);
            const auto tables = reader::page_tables(reader::pdf_read_page(doc, 0));

            // The item table: its header, then one row per item with no cell outside a column
            // that has a heading, each line's amount under "Mal Hizmet Tutarı".
            const auto items = tables_starting(tables, "Sıra No");
            ASSERT_EQ(items.size(), 1u);
            ASSERT_EQ(items[0].size(), c.line_amounts.size() + 1);
            EXPECT_EQ(items[0][0], c.header);
            for (size_t i = 0; i < c.line_amounts.size(); ++i) {
                EXPECT_EQ(items[0][i + 1][0], std::to_string(i + 1));
                EXPECT_EQ(items[0][i + 1].back(), c.line_amounts[i]);
            }

            // The totals box: labels and amounts, two columns, nothing else.
            const auto totals = tables_starting(tables, c.totals[0][0]);
            ASSERT_EQ(totals.size(), 1u);
            EXPECT_EQ(totals[0], c.totals);

            // The bank table: its columns, one row per account, each IBAN whole.
            const auto banks = tables_starting(tables, c.banks[0]);
            ASSERT_EQ(banks.size(), 1u);
            ASSERT_EQ(banks[0].size(), c.banks.size());
            for (size_t i = 0; i < c.banks.size(); ++i) {
                ASSERT_EQ(banks[0][i].size(), c.bank_columns);
                EXPECT_EQ(banks[0][i][0], c.banks[i]);
                if (!c.ibans.empty()) {
                    EXPECT_NE(std::find(banks[0][i].begin(), banks[0][i].end(), c.ibans[i]),
                              banks[0][i].end())
                        << c.ibans[i];
                }
            }
        }
}

std::vector<reader::table> tables_of(const std::string& name, const std::string& renderer,
                                     double* page_width = nullptr) {
    const auto doc = reader::pdf_open(VARNEKO_SOURCE_DIR "/tests/documents/" + name + renderer);
    const reader::page_content page = reader::pdf_read_page(doc, 0);
    if (page_width) *page_width = page.width;
    return reader::page_tables(page);
}

// The first table with a row that starts with `label` and ends with `value`; null when none.
const reader::table* table_with(const std::vector<reader::table>& tables, const std::string& label,
                                const std::string& value) {
    for (const auto& t : tables)
        for (const auto& r : readertest::flat(t))
            if (r.size() >= 2 && r.front() == label && r.back() == value) return &t;
    return nullptr;
}

// Whether some row of the tables holds both texts.
bool share_a_row(const std::vector<reader::table>& tables, const std::string& a,
                 const std::string& b) {
    for (const auto& t : tables)
        for (const auto& r : readertest::flat(t)) {
            const auto has = [&](const std::string& s) {
                return std::any_of(r.begin(), r.end(),
                                   [&](const std::string& c) { return c.find(s) != c.npos; });
            };
            if (has(a) && has(b)) return true;
        }
    return false;
}

struct halves_case {
    std::string name;
    rows left, right;  // rows (label, value) of each half
};

TEST(PdfDocuments, ABillsHalvesAreTablesApart) {
    const std::vector<halves_case> bills = {
        {"bill_elektrik",
         {{"Enerji Bedeli", "612,40"}, {"Diğer Bedeller", "106,80"}, {"Fatura Tutarı", "1.220,82"}},
         {{"Fatura Tarihi", "13.10.2026"}, {"Ödenecek Tutar", "1.220,82 TL"}}},
        {"bill_dogalgaz",
         {{"Gaz Bedeli (m³)", "2.931,74"}, {"ÖTV", "58,40"}, {"Toplam", "3.603,29"}},
         {{"Fatura Tarihi", "05.11.2026"}, {"Son Ödeme", "19.11.2026"}}},
    };
    for (const halves_case& c : bills)
        for (const std::string& renderer : renderers) {
            SCOPED_TRACE(c.name + renderer);
            const auto tables = tables_of(c.name, renderer);
            const reader::table* left = nullptr;
            for (const auto& r : c.left) {
                const reader::table* t = table_with(tables, r[0], r[1]);
                ASSERT_NE(t, nullptr) << r[0];
                EXPECT_TRUE(!left || t == left) << r[0] << " in a table of its own";
                left = t;
            }
            for (const auto& r : c.right) {
                const reader::table* t = table_with(tables, r[0], r[1]);
                ASSERT_NE(t, nullptr) << r[0];
                EXPECT_NE(t, left) << r[0] << " in the left half's table";
                for (const auto& l : c.left) EXPECT_FALSE(share_a_row(tables, l[0], r[0]));
            }
        }
}

TEST(PdfDocuments, SmallBoxesOfLabelsAndAmountsAreTablesOfTwoColumns) {
    const std::vector<std::pair<std::string, std::vector<rows>>> slips = {
        {"slip_tahakkuk",
         {{{"Ödenecek Vergi", "256.891,02"},
           {"Damga Vergisi", "443,90"},
           {"Gecikme Faizi", "0,00"},
           {"Toplam Ödenecek", "257.334,92"}},
          {{"Önceki Dönemden Devreden", "18.402,55"},
           {"Sonraki Döneme Devreden", "0,00"},
           {"İade Edilecek", "0,00"}}}},
        {"slip_muhtasar",
         {{{"Tahakkuk Eden", "74.665,76"}, {"Ödenecek", "74.665,76"}, {"Gecikme Faizi", "0,00"}},
          {{"Peşin Ödenen", "12.000,00"},
           {"Kalan", "62.665,76"},
           {"Taksit Tutarı", "31.332,88"},
           {"Gecikme Zammı", "0,00"}}}},
    };
    for (const auto& [name, boxes] : slips)
        for (const std::string& renderer : renderers) {
            SCOPED_TRACE(name + renderer);
            const auto tables = tables_of(name, renderer);
            // The boxes stand side by side, listed left to right, and are read in that order
            // though the right one's text sits a point higher.
            std::ptrdiff_t before = -1;
            for (const rows& box : boxes) {
                const reader::table* t = table_with(tables, box.back()[0], box.back()[1]);
                ASSERT_NE(t, nullptr) << box.back()[0];
                EXPECT_LT(before, t - tables.data())
                    << box.back()[0] << " read before its left box";
                before = t - tables.data();
                // The box's rows, under a title row where the box has one.
                rows got = readertest::flat(*t);
                ASSERT_GE(got.size(), box.size());
                got.erase(got.begin(), got.end() - static_cast<std::ptrdiff_t>(box.size()));
                EXPECT_EQ(got, box);
            }
        }
}

TEST(PdfDocuments, CopiesSideBySideAreReadOneByOne) {
    // The item amounts of an e-Arşiv print's three copies: in tables each within one copy
    // (ruled, or unruled under a ruled header band), never in a row that runs across the
    // copies; the page's text read apart holds each copy's amount on a line of its own.
    const std::vector<std::pair<std::string, std::string>> prints = {
        {"earsiv_three_copies", "2.310,00"}, {"earsiv_plain_copies", "8.880,00"}};
    for (const auto& [name, amount] : prints)
        for (const std::string& renderer : renderers) {
            SCOPED_TRACE(name + renderer);
            double width = 0;
            const auto tables = tables_of(name, renderer, &width);
            size_t holding = 0;
            for (const auto& t : tables) {
                EXPECT_LT(t.box.x1 - t.box.x0, width / 3);
                for (const auto& r : readertest::flat(t))
                    holding += static_cast<size_t>(std::count(r.begin(), r.end(), amount));
            }
            EXPECT_EQ(holding, 3u);
            // The text read copy by copy: every line of it holds the amount once at most.
            const auto doc =
                reader::pdf_open(VARNEKO_SOURCE_DIR "/tests/documents/" + name + renderer);
            const std::string text = reader::layout_text_apart(
                reader::glyphs_to_lines(reader::pdf_read_page(doc, 0).glyphs));
            size_t lines_holding = 0;
            for (size_t at = 0; at < text.size();) {
                const size_t nl = std::min(text.find('\n', at), text.size());
                const std::string line = text.substr(at, nl - at);
                const size_t first = line.find(amount);
                if (first != std::string::npos) {
                    ++lines_holding;
                    EXPECT_EQ(line.find(amount, first + 1), std::string::npos) << line;
                }
                at = nl + 1;
            }
            EXPECT_EQ(lines_holding, 3u) << text;
        }
}

TEST(PdfDocuments, AStatementShadedRowByRowIsOneTable) {
    // Every other row shaded, each cell's background a box of its own: the stripes are rows of
    // data, not headers of tables under them.
    for (const std::string& renderer : renderers) {
        SCOPED_TRACE(renderer);
        const auto tables = tables_of("statement_zebra", renderer);
        ASSERT_EQ(tables.size(), 1u);
        const rows r = readertest::flat(tables[0]);
        ASSERT_EQ(r.size(), 17u);
        EXPECT_EQ(r[0], (std::vector<std::string>{"İşlem Tarihi", "Açıklama", "Dekont No", "Tutar",
                                                  "Bakiye"}));
        EXPECT_EQ(r[1], (std::vector<std::string>{"01.10.2026", "EFT GELEN ÖZKAYA İNŞAAT LTD",
                                                  "514002", "17.330,00", "42.330,00"}));
        EXPECT_EQ(r.back(), (std::vector<std::string>{"30.10.2026", "HESAP İŞLETİM ÜCRETİ",
                                                      "165839", "-125,00", "19.193,70"}));
    }
}

TEST(PdfDocuments, BoxesOfLabelsSideBySideAreTablesApart) {
    // A card statement's two summaries, each in its own box: two tables of two columns, a date
    // among the amounts, and the purchases under them a table of their own.
    const rows left = {{"Dönem Borcu", "4.512,30"},
                       {"Asgari Ödeme Tutarı", "1.804,92"},
                       {"Son Ödeme Tarihi", "12.01.2027"}};
    const rows right = {{"Kart Limiti", "25.000,00"},
                        {"Kullanılabilir Limit", "20.487,70"},
                        {"Önceki Dönem Borcu", "3.110,00"}};
    for (const std::string& renderer : renderers) {
        SCOPED_TRACE(renderer);
        const auto tables = tables_of("card_summary", renderer);
        std::vector<rows> found;
        for (const auto& t : tables) found.push_back(readertest::flat(t));
        EXPECT_NE(std::find(found.begin(), found.end(), left), found.end());
        EXPECT_NE(std::find(found.begin(), found.end(), right), found.end());
        const auto purchases = tables_starting(tables, "İşlem Tarihi");
        ASSERT_EQ(purchases.size(), 1u);
        EXPECT_EQ(purchases[0].size(), 7u);
    }
}

TEST(PdfDocuments, ItemsRuledBetweenTheirColumnsOnlyAreRowsOfTheirOwn) {
    // One tall cell per column holds the items one under the other: each item is a row, a name
    // wrapped onto a second line stays in its cell, the blank room under them is no row.
    const std::vector<std::string> amounts = {"17.160,00 TL", "5.775,00 TL", "8.640,00 TL",
                                              "1.400,00 TL"};
    for (const std::string& renderer : renderers) {
        SCOPED_TRACE(renderer);
        const auto items = tables_starting(tables_of("earsiv_column_rules", renderer), "Sıra");
        ASSERT_EQ(items.size(), 1u);
        std::vector<std::vector<std::string>> body;
        for (const auto& r : items[0])
            if (std::any_of(r.begin(), r.end(), [](const std::string& c) { return !c.empty(); }))
                body.push_back(r);
        ASSERT_EQ(body.size(), amounts.size() + 1);
        for (size_t i = 0; i < amounts.size(); ++i) {
            EXPECT_EQ(body[i + 1][0], std::to_string(i + 1));
            EXPECT_EQ(body[i + 1].back(), amounts[i]);
        }
        EXPECT_EQ(body[2][1].rfind("DERZ DOLGU", 0), 0u) << body[2][1];
        EXPECT_NE(body[2][1].find("CEPHE İÇİN"), std::string::npos) << body[2][1];
    }
}

TEST(PdfDocuments, TwoListsSideBySideAreTwoTables) {
    // Two price lists with the same columns side by side: two tables of three columns, each
    // holding its own codes only.
    for (const std::string& renderer : renderers) {
        SCOPED_TRACE(renderer);
        std::vector<rows> lists;
        for (const auto& t : tables_of("pricelist_two_up", renderer)) {
            rows r = readertest::flat(t);
            std::erase_if(r, [](const auto& row) { return row.empty() || row[0].size() != 4; });
            if (!r.empty()) lists.push_back(r);
        }
        ASSERT_EQ(lists.size(), 2u);
        for (const auto& list : lists) {
            const char prefix = list[0][0][0];
            for (const auto& row : list) {
                ASSERT_EQ(row.size(), 3u);
                EXPECT_EQ(row[0][0], prefix) << row[0];
            }
        }
        EXPECT_EQ(lists[0].size() + lists[1].size(), 14u);
    }
}

}  // namespace
