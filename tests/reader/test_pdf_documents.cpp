// Business documents made by HTML-to-PDF renderers (tests/documents, see make_documents.py
// there): e-invoices whose totals box touches the item table under its right part, with an
// amount in words closing the item table on one of them. Each renderer draws the rules its own
// way, so every invoice is read as both rendered it.

#include <gtest/gtest.h>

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
    std::vector<std::string> banks;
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

            // The bank table: five columns, one row per account.
            const auto banks = tables_starting(tables, "Banka");
            ASSERT_EQ(banks.size(), 1u);
            ASSERT_EQ(banks[0].size(), c.banks.size());
            for (size_t i = 0; i < c.banks.size(); ++i) {
                ASSERT_EQ(banks[0][i].size(), 5u);
                EXPECT_EQ(banks[0][i][0], c.banks[i]);
            }
        }
}

}  // namespace
