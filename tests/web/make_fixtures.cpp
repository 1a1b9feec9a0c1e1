// Writes the PDFs that the browser tests upload into the folder named on the command line:
//   fiyat.pdf    two ruled tables on pages 1 and 2, text lines alone on page 3
//   resimli.pdf  one table and three pictures, one of them too small to be kept
//   tarama.pdf   a scan of fiyat.pdf's first page, so only OCR can read it
//   fatura.pdf   an invoice table with its totals set as lines under it (amounts outside)
//   hesap.pdf    an invoice whose fifth row's amount was changed by hand
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "fixture_arithmetic.hpp"
#include "fixture_pdf.hpp"

namespace {

using rows = std::vector<std::vector<std::string>>;

const rows PRICES = {
    {"Ürün Kodu", "Ürün Adı", "Adet", "Birim Fiyat"}, {"A-100", "Çelik vida 4x40", "1.250", "0,85"},
    {"A-101", "Plastik dübel 6 mm", "3.000", "0,12"}, {"B-200", "Şerit metre 5 m", "12", "89,90"},
    {"C-310", "Matkap ucu seti", "4", "1.245,00"},
};

const rows STATEMENT = {
    {"Tarih", "Açıklama", "Borç", "Alacak"},
    {"01.03.2024", "Devir", "", "12.500,00"},
    {"05.03.2024", "Fatura; Mart", "4.250,75", ""},
    {"12.03.2024", "Havale \"EFT\"", "", "2.000,00"},
};

fixture::page prices_page() {
    fixture::page p;
    p.texts.push_back({60, 60, "Fiyat Listesi — Mart 2024", 14});
    fixture::add_ruled_table(p, 60, 90, {90, 200, 80, 100}, 24, PRICES, 10);
    return p;
}

fixture::page statement_page() {
    fixture::page p;
    p.texts.push_back({60, 60, "Cari Hesap Ekstresi", 14});
    fixture::add_ruled_table(p, 60, 90, {100, 180, 90, 90}, 24, STATEMENT, 10);
    return p;
}

fixture::page notes_page() {
    fixture::page p;
    p.texts.push_back({60, 80, "Ödeme koşulları", 11});
    p.texts.push_back({300, 80, "30 gün vadeli", 11});
    p.texts.push_back({60, 100, "Teslim yeri", 11});
    p.texts.push_back({300, 100, "İstanbul depo", 11});
    return p;
}

// An invoice whose totals are set as lines under its item table: amounts in no table.
fixture::page invoice_page() {
    fixture::page p;
    fixture::add_ruled_table(p, 60, 90, {200, 80, 100}, 24,
                             {{"Mal Hizmet", "Miktar", "Tutar"},
                              {"Çelik vida 4x40", "1.250", "1.062,50"},
                              {"Plastik dübel 6 mm", "3.000", "360,00"}},
                             10);
    const char* totals[][2] = {{"Ara Toplam", "1.422,50 TL"},
                               {"Hesaplanan KDV (%20)", "284,50 TL"},
                               {"Ödenecek Tutar", "1.707,00 TL"}};
    for (int i = 0; i < 3; ++i) {
        p.texts.push_back({260, 200.0 + 16 * i, totals[i][0], 10});
        p.texts.push_back({420, 200.0 + 16 * i, totals[i][1], 10});
    }
    return p;
}

fixture::page pictures_page() {
    fixture::page p = prices_page();
    p.images.push_back({60, 300, 120, 80, fixture::png_bytes(120, 80), ""});
    p.images.push_back({200, 300, 64, 64, fixture::jpeg_bytes(64, 64), ""});
    p.images.push_back({300, 300, 16, 16, fixture::png_bytes(16, 16, 20, 160, 20), ""});
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: web_fixtures FOLDER\n";
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        const std::string prices = (dir / "fiyat.pdf").string();
        fixture::write_pdf(prices, {prices_page(), statement_page(), notes_page()});
        fixture::write_pdf((dir / "resimli.pdf").string(), {pictures_page()});
        fixture::write_pdf((dir / "fatura.pdf").string(), {invoice_page()});
        fixture::write_pdf((dir / "tarama.pdf").string(), {fixture::scanned_page(prices, 0, 200)});
        fixture::write_pdf((dir / "hesap.pdf").string(),
                           fixture::arithmetic_documents(1, true)[2].pages);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
