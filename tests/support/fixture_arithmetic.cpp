#include "fixture_arithmetic.hpp"

#include <array>
#include <random>

namespace fixture {

namespace {

using table = std::vector<std::vector<std::string>>;

constexpr double ROW_HEIGHT = 16;
constexpr double FONT_SIZE = 8;

page ruled_page(const std::string& title, const table& t, const std::vector<double>& widths) {
    page p;
    p.texts.push_back({40, 60, title, 12, "bold"});
    add_ruled_table(p, 40, 90, widths, ROW_HEIGHT, t, FONT_SIZE);
    return p;
}

long long cents_of(const std::string& amount) {
    long long v = 0;
    bool negative = false;
    for (char c : amount) {
        if (c == '-') negative = true;
        if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

// Statement rows: a carried balance then movements; `card`: debits raise the balance.
table statement_rows(std::mt19937& rnd, long long& balance, const std::string& carried, int n,
                     int day0, bool card) {
    table t = {{"Tarih", "Açıklama", "Borç", "Alacak", "Bakiye"},
               {"", carried, "", "", turkish_amount(balance)}};
    static const std::array<const char*, 5> what = {"EFT GELEN", "POS SATIŞ", "FATURA ÖDEMESİ",
                                                    "HAVALE", "KART ÖDEMESİ"};
    for (int i = 0; i < n; ++i) {
        const long long amount = std::uniform_int_distribution<long long>(500, 2'500'000)(rnd);
        const bool debit = rnd() % 5 < 3;
        balance += (debit == card) ? amount : -amount;
        t.push_back({std::to_string(day0 + i) + ".11.2026", what[rnd() % what.size()],
                     debit ? turkish_amount(amount) : "", debit ? "" : turkish_amount(amount),
                     turkish_amount(balance)});
    }
    return t;
}

arithmetic_document statement(unsigned seed, bool card) {
    std::mt19937 rnd(seed * 7 + (card ? 1 : 0));
    long long balance = std::uniform_int_distribution<long long>(100'000, 5'000'000)(rnd);
    arithmetic_document d{card ? "kart-ekstresi" : "hesap-ekstresi",
                          {},
                          {},
                          {{"balance"}, {"balance"}},
                          {},
                          card ? "KREDİ KARTI HESAP ÖZETİ" : "HESAP EKSTRESİ",
                          {70, 150, 90, 90, 100}};
    d.tables.push_back(statement_rows(rnd, balance, "Devir", 14, 1, card));
    d.tables.push_back(statement_rows(rnd, balance, "Devreden bakiye", 9, 15, card));
    return d;
}

arithmetic_document invoice(unsigned seed) {
    std::mt19937 rnd(seed * 11);
    table t = {{"Sıra", "Mal / Hizmet", "Miktar", "Birim Fiyat", "Tutar"}};
    static const std::array<const char*, 6> goods = {"Vida M6",     "Somun M8",    "Pul 10 mm",
                                                     "Dübel 8'lik", "Kablo 2x1,5", "Priz"};
    long long sum = 0;
    for (int i = 0; i < 6; ++i) {
        const long long qty = std::uniform_int_distribution<long long>(2, 60)(rnd);
        const long long price = std::uniform_int_distribution<long long>(150, 45'000)(rnd);
        sum += qty * price;
        t.push_back({std::to_string(i + 1), goods[i], std::to_string(qty), turkish_amount(price),
                     turkish_amount(qty * price)});
    }
    const long long vat = (sum * 20 + 50) / 100;
    t.push_back({"", "Ara Toplam", "", "", turkish_amount(sum)});
    t.push_back({"", "KDV %20", "", "", turkish_amount(vat)});
    t.push_back({"", "Genel Toplam", "", "", turkish_amount(sum + vat)});
    return {"fatura", {}, {t}, {{"product", "total"}}, {}, "FATURA", {40, 170, 60, 100, 110}};
}

arithmetic_document price_list(unsigned seed) {
    std::mt19937 rnd(seed * 13);
    table t = {{"Kod", "Ürün", "Liste Fiyatı", "İskonto", "Net Fiyat"}};
    static const std::array<int, 5> discounts = {5, 10, 15, 20, 25};
    for (int i = 0; i < 9; ++i) {
        const long long list = std::uniform_int_distribution<long long>(1'000, 900'000)(rnd);
        const int d = discounts[rnd() % discounts.size()];
        t.push_back({std::string("K-").append(std::to_string(1000 + i * 7)),
                     std::string("Ürün ").append(std::to_string(i + 1)), turkish_amount(list),
                     std::string("%").append(std::to_string(d)),
                     turkish_amount((list * (100 - d) + 50) / 100)});
    }
    return {"fiyat-listesi", {}, {t}, {{"rate"}}, {}, "FİYAT LİSTESİ", {70, 150, 100, 60, 100}};
}

// Changes one amount a relation reads: the number gains a few lira.
void change_one(arithmetic_document& d, unsigned seed) {
    const std::size_t page = 0;
    auto& t = d.tables[page];
    const std::size_t row = 3 + seed % 3;
    std::size_t col = 4;
    if (d.name == "fatura") col = 3 + seed % 2;
    if (d.name != "fatura" && d.name != "fiyat-listesi") col = t[row][2].empty() ? 3 : 2;
    t[row][col] = turkish_amount(cents_of(t[row][col]) + 4'700);
    d.changed = std::array{page, row, col};
}

}  // namespace

std::string turkish_amount(long long cents) {
    const bool negative = cents < 0;
    unsigned long long v = negative ? -static_cast<unsigned long long>(cents) : cents;
    std::string whole = std::to_string(v / 100), grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += '.';
        grouped += whole[i];
    }
    const unsigned long long frac = v % 100;
    return (negative ? "-" : "") + grouped + "," + (frac < 10 ? "0" : "") + std::to_string(frac);
}

std::vector<arithmetic_document> arithmetic_documents(unsigned seed, bool change) {
    std::vector<arithmetic_document> out = {statement(seed, false), statement(seed, true),
                                            invoice(seed), price_list(seed)};
    for (auto& d : out) {
        if (change) change_one(d, seed);
        for (const auto& t : d.tables) d.pages.push_back(ruled_page(d.title, t, d.widths));
    }
    return out;
}

}  // namespace fixture
