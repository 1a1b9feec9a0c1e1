// Turkish business pages set as their own programs set them; see fixture_layouts.hpp.
#include "fixture_layouts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>

#include "fixture_content.hpp"
#include "fixture_text.hpp"

namespace fixture {
namespace {

// Lines of at most `w` points, broken between words; an empty cell is one empty line.
std::vector<std::string> wrap(const std::string& s, double w, double size,
                              const std::string& font) {
    std::vector<std::string> out = wrap_lines(s, w, size, font);
    if (out.empty()) out.push_back("");
    return out;
}

std::string joined(const std::string& s) {
    std::string out;
    for (const std::string& w : words_of(s)) out += (out.empty() ? "" : " ") + w;
    for (char& c : out)
        if (c == '\n') c = ' ';
    return out;
}

std::string thousands(long long v) { return money(v * 100).substr(0, money(v * 100).size() - 3); }

// Amounts of very different sizes: from a few lira to hundreds of thousands.
long long amount(rng& r, double lo = 1, double hi = 250000) {
    const double e = std::uniform_real_distribution<double>(std::log(lo), std::log(hi))(r);
    return static_cast<long long>(std::exp(e) * 100);
}

// Running text from (x, y) wrapped at `w`; returns the baseline after it.
double prose(page& p, double x, double y, double w, const std::string& s, double size = 9) {
    for (const std::string& l : wrap(s, w, size, "")) {
        p.texts.push_back({x, y, l, size});
        y += 1.3 * size;
    }
    return y + 0.6 * size;
}

// A borderless table as a program lays it out: columns as wide as their widest entry (or a
// fixed width where text wraps), set `gap` apart; amounts right-aligned.
struct drawn_table {
    std::vector<std::string> headers;  // "\n" between the lines of a two-line header
    std::vector<char> right;           // right-aligned columns
    std::vector<double> wrap;          // > 0: the column is this wide and its text wraps
    grid rows;
    std::vector<char> heading;       // per row: a group heading, alone and bold in column 0
    std::vector<char> blank_before;  // per row: an empty line above it
    std::vector<char> bold;          // per row: set in bold (subtotals)
    std::string group;               // a header over columns group_from .. group_to
    size_t group_from = 0, group_to = 0;
    double size = 8.5;
    std::string font;
    double gap = 10;
    double row_gap = 2;
    double leading = 1.2;
    bool header_on_top = false;  // one-line headers beside two-line ones: on the top line
    bool rule_under_header = false;
    size_t stretch = 1;  // the column that takes the room left up to the right edge
};

// Sets `t` from (x, y) (y the first baseline), stretched to `right_edge` when that is wider;
// appends the grid a user wants to `out` and returns the baseline below the table.
double set_table(page& p, double x, double y, double right_edge, const drawn_table& t, grid& out) {
    const size_t n = t.headers.size();
    const std::string hfont = bold_of(t.font);
    std::vector<double> w(n, 0);
    std::vector<std::vector<std::string>> head(n);
    for (size_t c = 0; c < n; ++c) {
        std::string h = t.headers[c];
        for (size_t at; (at = h.find('\n')) != std::string::npos; h = h.substr(at + 1))
            head[c].push_back(h.substr(0, at));
        head[c].push_back(h);
        for (const auto& l : head[c]) w[c] = std::max(w[c], advance(l, t.size, hfont));
        if (t.wrap[c] > 0) {
            w[c] = std::max(w[c], t.wrap[c]);
            continue;
        }
        for (size_t i = 0; i < t.rows.size(); ++i)
            if (!t.heading[i])
                w[c] = std::max(w[c], advance(t.rows[i][c], t.size, t.bold[i] ? hfont : t.font));
    }
    double total = t.gap * static_cast<double>(n - 1);
    for (double v : w) total += v;
    if (right_edge - x > total) w[t.stretch] += right_edge - x - total;
    std::vector<double> left(n);
    for (size_t c = 0; c < n; ++c) left[c] = c == 0 ? x : left[c - 1] + w[c - 1] + t.gap;
    auto place = [&](size_t c, const std::string& s, double base, const std::string& font) {
        const double at = t.right[c] ? left[c] + w[c] - advance(s, t.size, font) : left[c];
        p.texts.push_back({at, base, s, t.size, font});
    };
    const double pitch = t.size * t.leading;

    if (!t.group.empty()) {
        const double a = left[t.group_from], b = left[t.group_to] + w[t.group_to];
        p.texts.push_back(
            {(a + b - advance(t.group, t.size, hfont)) / 2, y, t.group, t.size, hfont});
        p.lines.push_back({a, y + 2.5, b, y + 2.5, 0.5});
        std::vector<std::string> row(n);
        row[t.group_from] = t.group;
        out.push_back(row);
        y += pitch + 1;
    }
    size_t deep = 1;
    for (const auto& h : head) deep = std::max(deep, h.size());
    std::vector<std::string> header_row;
    for (size_t c = 0; c < n; ++c) {
        const size_t skip = t.header_on_top ? 0 : deep - head[c].size();
        for (size_t k = 0; k < head[c].size(); ++k)
            place(c, head[c][k], y + static_cast<double>(skip + k) * pitch, hfont);
        header_row.push_back(joined(t.headers[c]));
    }
    out.push_back(header_row);
    y += static_cast<double>(deep - 1) * pitch;
    if (t.rule_under_header) p.lines.push_back({x, y + 3, left[n - 1] + w[n - 1], y + 3, 0.6});
    y += pitch + t.row_gap + 1;

    for (size_t i = 0; i < t.rows.size(); ++i) {
        if (t.blank_before[i]) y += pitch;
        const std::string font = t.bold[i] || t.heading[i] ? hfont : t.font;
        if (t.heading[i]) {
            p.texts.push_back({x, y, t.rows[i][0], t.size, hfont});
            std::vector<std::string> row(n);
            row[0] = t.rows[i][0];
            out.push_back(row);
            y += pitch + t.row_gap;
            continue;
        }
        size_t lines = 1;
        std::vector<std::string> row;
        for (size_t c = 0; c < n; ++c) {
            const std::string& s = t.rows[i][c];
            row.push_back(joined(s));
            if (s.empty()) continue;
            std::vector<std::string> parts =
                t.wrap[c] > 0 ? wrap(s, w[c], t.size, font) : std::vector<std::string>{s};
            for (size_t k = 0; k < parts.size(); ++k)
                place(c, parts[k], y + static_cast<double>(k) * pitch, font);
            lines = std::max(lines, parts.size());
        }
        out.push_back(row);
        y += static_cast<double>(lines) * pitch + t.row_gap;
    }
    return y;
}

drawn_table columns_of(std::vector<std::string> headers, std::vector<char> right) {
    drawn_table t;
    t.headers = std::move(headers);
    t.right = std::move(right);
    t.wrap.assign(t.headers.size(), 0);
    return t;
}
void add_row(drawn_table& t, std::vector<std::string> cells, bool blank = false, bool bold = false,
             bool heading = false) {
    cells.resize(t.headers.size());
    t.rows.push_back(std::move(cells));
    t.blank_before.push_back(blank);
    t.bold.push_back(bold);
    t.heading.push_back(heading);
}

// A label and value block at the right: totals under a table, a statement's summary.
double totals_block(page& p, double y, double label_x, double right,
                    const std::vector<std::pair<std::string, std::string>>& items, double size) {
    for (const auto& [label, value] : items) {
        p.texts.push_back({label_x, y, label, size, "bold"});
        p.texts.push_back({right - advance(value, size, ""), y, value, size});
        y += 1.45 * size;
    }
    return y + size;
}

const std::vector<std::string> people = {"AHMET YILMAZ",  "AYŞE DEMİR",    "MEHMET KAYA",
                                         "FATMA ÇELİK",   "MUSTAFA ŞAHİN", "ZEYNEP ÖZTÜRK",
                                         "HÜSEYİN AYDIN", "EMİNE ARSLAN"};
const std::vector<std::string> companies = {
    "Güneş Otomotiv San. ve Tic. Ltd. Şti.", "Yıldız Gıda Pazarlama A.Ş.",
    "Ekin Yapı Malzemeleri Ltd. Şti.",       "Doğuş Elektrik Taahhüt A.Ş.",
    "Çağlayan Kırtasiye ve Matbaacılık",     "Özkan Tarım Ürünleri Ltd. Şti."};
const std::string notice =
    "Bu belge bilgi amaçlıdır. Hesabınıza ilişkin itirazlarınızı, belgenin tarafınıza "
    "ulaşmasından itibaren on beş gün içinde şubemize ya da müşteri hizmetlerimize yazılı olarak "
    "bildirebilirsiniz. Süresi içinde itiraz edilmeyen kayıtlar kabul edilmiş sayılır.";

document card_statement(rng& r, int index) {
    document d;
    d.name = "kart-" + std::to_string(index);
    page p;
    const money_style m{chance(r, 0.4), one_of(r, std::vector<std::string>{"", "", " TL", " ₺"})};
    p.texts.push_back({40, 52, "KREDİ KARTI HESAP ÖZETİ", 13, "bold"});
    p.texts.push_back({380, 52, "Marmara Katılım Bankası A.Ş.", 9});
    const std::string who = one_of(r, people);
    p.texts.push_back({40, 80, "Sayın " + who, 9});
    p.texts.push_back(
        {40, 93, "Kart Numarası: 5400 61** **** " + std::to_string(pick(r, 1000, 9999)), 9});
    p.texts.push_back({330, 80, "Hesap Kesim Tarihi: " + date(pick(r, 10, 20), 11), 9});
    p.texts.push_back({330, 93, "Son Ödeme Tarihi: " + date(pick(r, 21, 28), 11), 9});
    double y = prose(p, 40, 120, 515,
                     "Dönem içinde kartınızla yaptığınız harcamalar ve ödemeler aşağıda "
                     "listelenmiştir. Taksitli işlemlerin yalnızca bu döneme düşen taksitleri "
                     "gösterilir.");
    drawn_table t =
        columns_of({"İşlem Tarihi", "Açıklama", "Taksit", "Tutar", "Bonus"}, {0, 0, 1, 1, 1});
    if (m.suffix.empty()) t.headers[3] = "Tutar (TL)";
    t.size = one_of(r, std::vector<double>{8, 8.5, 9});
    t.gap = one_of(r, std::vector<double>{8, 14, 20});
    t.rule_under_header = chance(r, 0.5);
    t.header_on_top = chance(r, 0.5);
    if (chance(r, 0.5)) t.headers[0] = "İşlem\nTarihi";
    const std::vector<std::string> shops = {"MİGROS TİCARET A.Ş. KADIKÖY",
                                            "SHELL PETROL ÜSKÜDAR",
                                            "TRENDYOL.COM",
                                            "ŞOK MARKETLER 4512",
                                            "TÜRK HAVA YOLLARI A.O.",
                                            "İGDAŞ OTOMATİK ÖDEME",
                                            "A101 YENİ MAĞAZACILIK",
                                            "ECZANE GÜLDEN ÇANKAYA",
                                            "YEMEKSEPETİ",
                                            "TURKCELL FATURA",
                                            "BOYNER ÇORLU",
                                            "İSTANBULKART DOLUM"};
    long long owed = amount(r, 500, 20000);
    add_row(t, {"", "ÖNCEKİ DÖNEM BORCU", "", money(owed, m), ""});
    const int n = pick(r, 8, 18);
    int day = 15;
    for (int i = 0; i < n; ++i) {
        day = std::min(day + pick(r, 0, 2), 28);
        const bool payment = chance(r, 0.12);
        const bool instalment = !payment && chance(r, 0.2);
        const long long v = payment ? -amount(r, 500, 15000) : amount(r, 3, 12000);
        add_row(
            t,
            {date(day, 11), payment ? "ÖDEME - TEŞEKKÜR EDERİZ" : one_of(r, shops),
             instalment ? std::to_string(pick(r, 1, 3)) + "/" + std::to_string(pick(r, 4, 9)) : "",
             money(v, m), !payment && chance(r, 0.5) ? money(v / 100) : ""},
            i == 0 && chance(r, 0.5));
        owed += v;
    }
    grid g;
    y = set_table(p, 40, y + 6, chance(r, 0.5) ? 555 : 0, t, g);
    d.tables.push_back({g});
    y = totals_block(p, y + 8, 340, 555,
                     {{"Dönem Borcu", money(owed, m)},
                      {"Asgari Ödeme Tutarı", money(owed / 4, m)},
                      {"Kullanılabilir Limit", money(amount(r, 1000, 50000), m)}},
                     9);
    prose(p, 40, y + 6, 515, notice, 8);
    d.pages.push_back(p);
    return d;
}

document account_statement(rng& r, int index) {
    document d;
    d.name = "hesap-" + std::to_string(index);
    page p;
    const money_style m{chance(r, 0.5), ""};
    p.texts.push_back({40, 50, "HESAP HAREKETLERİ", 12, "bold"});
    p.texts.push_back({40, 66, one_of(r, companies), 9});
    p.texts.push_back({40, 79, "IBAN: TR12 0006 4000 0011 2345 6789 01", 9});
    double y = prose(p, 40, 100, 515,
                     "Aşağıdaki tabloda " + date(1, 12) + " ile " + date(31, 12) +
                         " arasındaki hesap hareketleriniz yer almaktadır.");
    drawn_table t = columns_of({"İşlem\nTarihi", "Valör", "Açıklama", "Borç", "Alacak", "Bakiye"},
                               {0, 0, 0, 1, 1, 1});
    t.size = one_of(r, std::vector<double>{7.5, 8, 8.5});
    t.wrap[2] = one_of(r, std::vector<double>{130, 160, 190});
    t.stretch = 2;
    t.gap = one_of(r, std::vector<double>{6, 10, 16});
    t.header_on_top = chance(r, 0.3);
    t.rule_under_header = chance(r, 0.6);
    if (chance(r, 0.5)) {
        t.group = "Tutar (TL)";
        t.group_from = 3;
        t.group_to = 4;
    }
    const std::vector<std::string> purposes = {"KİRA ÖDEMESİ ARALIK 2026", "FATURA ÖDEMESİ",
                                               "MAAŞ ÖDEMESİ", "AVANS İADESİ",
                                               "MAL BEDELİ SİPARİŞ NO 4471"};
    long long balance = amount(r, 1000, 90000);
    add_row(t, {"", "", "DEVİR BAKİYESİ", "", "", money(balance, m)}, false, true);
    const int n = pick(r, 6, 12);
    long long debit = 0, credit = 0;
    for (int i = 0; i < n; ++i) {
        const int day = 1 + i * 2;
        std::string what;
        const int kind = pick(r, 0, 4);
        if (kind == 0)
            what = "FAST GİDEN - " + one_of(r, people) + " - " + one_of(r, purposes) +
                   " REF:" + std::to_string(pick(r, 100000, 999999));
        if (kind == 1) what = "EFT GELEN - " + one_of(r, companies) + " - " + one_of(r, purposes);
        if (kind == 2) what = "POS SATIŞ TUTARI";
        if (kind == 3)
            what = "SGK PRİM ÖDEMESİ 2026/11 DÖNEMİ TAHAKKUK NO " +
                   std::to_string(pick(r, 10000, 99999));
        if (kind == 4) what = "HAVALE MASRAFI";
        const bool out = kind == 0 || kind == 3 || kind == 4;
        const long long v = kind == 4 ? pick(r, 500, 2500) : amount(r, 50, 60000);
        balance += out ? -v : v;
        (out ? debit : credit) += v;
        add_row(t, {date(day, 12), date(day + (chance(r, 0.2) ? 1 : 0), 12), what,
                    out ? money(-v, m) : "", out ? "" : money(v, m), money(balance, m)});
    }
    add_row(t, {"", "", "SAYFA TOPLAMI", money(-debit, m), money(credit, m), ""}, chance(r, 0.5),
            true);
    grid g;
    y = set_table(p, 40, y + 6, 555, t, g);
    d.tables.push_back({g});
    prose(p, 40, y + 14, 515, notice, 8);
    d.pages.push_back(p);
    return d;
}

document price_list(rng& r, int index) {
    document d;
    d.name = "fiyat-" + std::to_string(index);
    page p;
    const money_style m{false, one_of(r, std::vector<std::string>{"", " TL", " ₺"})};
    p.texts.push_back({40, 50, one_of(r, companies), 12, "bold"});
    p.texts.push_back({40, 66, "Bayi Fiyat Listesi - Aralık 2026", 10});
    double y = prose(p, 40, 88, 515,
                     "Fiyatlarımıza KDV dahil değildir. Liste fiyatları haber verilmeksizin "
                     "değiştirilebilir; siparişlerde sipariş günündeki liste geçerlidir.");
    drawn_table t =
        columns_of({"Stok Kodu", "Ürün Açıklaması", "Birim", "Liste Fiyatı", "İsk. %", "Net Fiyat"},
                   {0, 0, 0, 1, 1, 1});
    t.size = one_of(r, std::vector<double>{7.5, 8, 9});
    // Columns fitted to their widest entry, some only a space or two apart.
    t.gap = one_of(r, std::vector<double>{4, 6, 10, 18});
    t.header_on_top = chance(r, 0.5);
    t.rule_under_header = chance(r, 0.4);
    struct group {
        std::string name, prefix;
        std::vector<std::string> items;
    };
    const std::vector<group> groups = {
        {"AKÜ GRUBU",
         "AK",
         {"Akü 60 Ah Sol Kutup", "Akü 72 Ah Sağ Kutup", "Akü 100 Ah Ticari",
          "Akü 45 Ah Dar Kutup"}},
        {"MADENİ YAĞ GRUBU",
         "MY",
         {"Motor Yağı 10W-40 4 L", "Motor Yağı 5W-30 5 L", "Şanzıman Yağı 75W-90 1 L",
          "Hidrolik Yağ 68 No 16 L", "Gres Yağı 1 kg"}},
        {"FİLTRE GRUBU",
         "FL",
         {"Hava Filtresi", "Yağ Filtresi", "Yakıt Filtresi Dizel", "Polen Filtresi Karbonlu"}},
        {"SİLECEK VE AYDINLATMA",
         "SA",
         {"Silecek Süpürgesi 600 mm", "H7 Ampul 12V 55W", "Sis Lambası Takımı"}}};
    const bool blank = chance(r, 0.6);
    int code = pick(r, 100, 400);
    const size_t first = static_cast<size_t>(pick(r, 0, 1));
    for (size_t gi = first; gi < first + 3; ++gi) {
        const auto& [name, prefix, items] = groups[gi];
        add_row(t, {name}, blank && gi != first, false, true);
        for (const std::string& item : items) {
            const long long list = amount(r, 20, 9000);
            const int off = one_of(r, std::vector<int>{0, 5, 10, 12, 15});
            add_row(t, {prefix + "-" + std::to_string(code++), item,
                        one_of(r, std::vector<std::string>{"Adet", "Adet", "Kutu", "Takım"}),
                        money(list, m), std::to_string(off), money(list * (100 - off) / 100, m)});
        }
    }
    grid g;
    y = set_table(p, 40, y + 6, 0, t, g);
    d.tables.push_back({g});
    prose(p, 40, y + 12, 515,
          "Siparişleriniz için satış temsilcinizle görüşebilir ya da bayi portalımızı "
          "kullanabilirsiniz. Teslimat süresi stok durumuna göre iki ile beş iş günüdür.",
          8);
    d.pages.push_back(p);
    return d;
}

document invoice(rng& r, int index) {
    document d;
    d.name = "fatura-" + std::to_string(index);
    page p;
    const money_style m{false, one_of(r, std::vector<std::string>{" TL", " ₺", ""})};
    const std::string seller = one_of(r, companies);
    p.texts.push_back({40, 50, seller, 11, "bold"});
    p.texts.push_back({40, 64, "Organize Sanayi Bölgesi 3. Cadde No: 14 Konya", 8.5});
    p.texts.push_back({40, 76, "Vergi Dairesi: Selçuk   VKN: 7310456721", 8.5});
    p.texts.push_back({420, 50, "e-FATURA", 14, "bold"});
    p.texts.push_back({40, 110, "SAYIN", 9, "bold"});
    p.texts.push_back({40, 123, one_of(r, people), 9});
    p.texts.push_back({40, 136, "Atatürk Bulvarı No: 88 Daire: 5 Çankaya / Ankara", 9});
    p.texts.push_back({360, 110, "Fatura No: GOT2026000" + std::to_string(pick(r, 1000, 9999)), 9});
    p.texts.push_back({360, 123, "Fatura Tarihi: " + date(pick(r, 1, 28), 12), 9});
    p.texts.push_back({360, 136, "Senaryo: TEMELFATURA", 9});
    drawn_table t = columns_of(
        {"Sıra\nNo", "Mal / Hizmet", "Miktar", "Birim", "Birim Fiyat", "KDV\nOranı", "Tutar"},
        {1, 0, 1, 0, 1, 1, 1});
    t.size = one_of(r, std::vector<double>{8, 8.5});
    t.wrap[1] = one_of(r, std::vector<double>{120, 150, 180});
    t.gap = one_of(r, std::vector<double>{8, 12});
    t.row_gap = one_of(r, std::vector<double>{2, 5});
    t.rule_under_header = chance(r, 0.7);
    const std::vector<std::string> goods = {
        "Masaüstü Bilgisayar Intel i5 16 GB Bellek 512 GB SSD Disk ile birlikte",
        "Montaj ve Kurulum Hizmeti",
        "Ethernet Kablosu Cat6 305 Metre Makara",
        "Lazer Yazıcı Toneri Siyah Yüksek Kapasiteli",
        "Kesintisiz Güç Kaynağı 1500 VA",
        "Yıllık Bakım Sözleşmesi",
        "Kablosuz Klavye ve Fare Seti Türkçe Q"};
    const int n = pick(r, 3, 6);
    long long sum = 0, tax = 0;
    for (int i = 0; i < n; ++i) {
        const int qty = pick(r, 1, 40);
        const long long unit = amount(r, 15, 30000);
        const int rate = one_of(r, std::vector<int>{20, 20, 10, 1});
        sum += qty * unit;
        tax += qty * unit * rate / 100;
        add_row(t, {std::to_string(i + 1), goods[static_cast<size_t>(i)], std::to_string(qty),
                    one_of(r, std::vector<std::string>{"Adet", "Adet", "Metre", "Paket"}),
                    money(unit, m), "%" + std::to_string(rate), money(qty * unit, m)});
    }
    grid g;
    double y = set_table(p, 40, 170, 555, t, g);
    d.tables.push_back({g});
    y = totals_block(p, y + 10, 330, 555,
                     {{"Mal Hizmet Toplam Tutarı", money(sum, m)},
                      {"Hesaplanan KDV", money(tax, m)},
                      {"Vergiler Dahil Toplam Tutar", money(sum + tax, m)},
                      {"Ödenecek Tutar", money(sum + tax, m)}},
                     8.5);
    y = prose(p, 40, y + 4, 515, "Yalnız: #" + money(sum + tax) + "# Türk Lirasıdır.", 9);
    prose(p, 40, y + 4, 515,
          "Ödemenizi TR33 0001 0017 4512 3456 7890 01 numaralı hesabımıza fatura numarası ile "
          "yapabilirsiniz. Vadesinde ödenmeyen tutarlara aylık yüzde beş gecikme faizi uygulanır.",
          8);
    d.pages.push_back(p);
    return d;
}

// A cari hesap ekstresi as an accounting program prints it: one monospaced string per line,
// fields padded with spaces, a field that fills its width one space from the next.
document printout(rng& r, int index) {
    document d;
    d.name = "dokum-" + std::to_string(index);
    page p;
    const double size = one_of(r, std::vector<double>{7, 7.5, 8});
    const double pitch = size * one_of(r, std::vector<double>{1.25, 1.4});
    auto field = [](const std::string& s, size_t n, bool right) {
        size_t chars = 0;
        std::string cut;
        for (size_t i = 0; i < s.size();) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            const size_t k = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (chars == n) break;
            cut += s.substr(i, k);
            ++chars;
            i += k;
        }
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        std::string pad;
        size_t len = 0;
        for (unsigned char c : cut) len += (c & 0xC0) != 0x80;
        pad.assign(n - len, ' ');
        return right ? pad + cut : cut + pad;
    };
    const std::vector<size_t> widths = {10, 9, 30, 13, 13, 14};
    const std::vector<char> right = {0, 0, 0, 1, 1, 1};
    auto line = [&](const std::vector<std::string>& cells) {
        std::string s;
        for (size_t c = 0; c < cells.size(); ++c)
            s += (c ? " " : "") + field(cells[c], widths[c], right[c]);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    double y = 50;
    auto put = [&](const std::string& s) {
        if (!s.empty()) p.texts.push_back({36, y, s, size, "mono"});
        y += pitch;
    };
    put("ÖZKAN MUHASEBE PROGRAMI v7.2                                   Sayfa: 1");
    put("CARİ HESAP EKSTRESİ  " + one_of(r, companies));
    put("Tarih aralığı: " + date(1, 10) + " - " + date(31, 12));
    put("");
    const bool two_line = chance(r, 0.6);
    const std::string rule(96, '-');
    grid g;
    if (two_line) {
        put(line({"Tarih", "Evrak", "Açıklama", "Borç", "Alacak", "Bakiye"}));
        put(line({"", "No", "", "", "", ""}));
        g.push_back({"Tarih", "Evrak No", "Açıklama", "Borç", "Alacak", "Bakiye"});
    } else {
        put(line({"Tarih", "Evrak No", "Açıklama", "Borç", "Alacak", "Bakiye"}));
        g.push_back({"Tarih", "Evrak No", "Açıklama", "Borç", "Alacak", "Bakiye"});
    }
    put(rule);
    long long balance = amount(r, 100, 50000);
    auto row = [&](std::vector<std::string> cells) {
        put(line(cells));
        for (auto& c : cells) c = joined(c);
        g.push_back(cells);
    };
    row({"", "", "DEVİR", "", "", money(balance)});
    const std::vector<std::string> texts = {"SATIŞ FATURASI",
                                            "TAHSİLAT - HAVALE",
                                            "İADE FATURASI",
                                            "ÇEK TAHSİLATI PORTFÖY NO 4471",
                                            "MAHSUP FİŞİ - KUR FARKI DÜZELTMESİ",
                                            "SATIŞ FATURASI - NAKLİYE BEDELİ DAHİL"};
    const bool blank = chance(r, 0.7);
    for (int month = 10; month <= 12; ++month) {
        long long debit = 0, credit = 0;
        const int n = pick(r, 3, 6);
        for (int i = 0; i < n; ++i) {
            const std::string what = one_of(r, texts);
            const bool in = what.find("TAHSİLAT") != std::string::npos ||
                            what.find("İADE") != std::string::npos;
            const long long v = amount(r, 10, 400000);
            (in ? credit : debit) += v;
            balance += in ? -v : v;
            std::vector<std::string> cells = {
                date(pick(r, 1, 28), month),
                std::string(in ? "TH" : "SF") + "-" + std::to_string(pick(r, 100000, 999999)),
                what,
                in ? "" : money(v),
                in ? money(v) : "",
                money(balance)};
            cells[2] = field(cells[2], widths[2], false);
            row(cells);
        }
        put(rule);
        row({"", "", "ARA TOPLAM", money(debit), money(credit), ""});
        if (blank) put("");
    }
    d.tables.push_back({g});
    put("");
    put("Bu ekstre bilgi amaçlıdır; mutabakat için imzalı örneği bize iletiniz.");
    d.pages.push_back(p);
    return d;
}

// A market bulletin: two small tables side by side, prose above and below.
document bulletin(rng& r, int index) {
    document d;
    d.name = "bulten-" + std::to_string(index);
    page p;
    p.texts.push_back({40, 50, "GÜNLÜK PİYASA BÜLTENİ", 13, "bold"});
    double y = prose(p, 40, 72, 515,
                     "Serbest piyasada günün kapanış fiyatları aşağıdadır. Kurlar bilgi amaçlıdır, "
                     "işlem anında şubelerimizde uygulanan kurlar farklı olabilir.");
    const double size = one_of(r, std::vector<double>{8, 8.5, 9});
    drawn_table a = columns_of({"Döviz", "Alış", "Satış", "Değişim"}, {0, 1, 1, 1});
    drawn_table b = columns_of({"Altın", "Alış", "Satış"}, {0, 1, 1});
    for (drawn_table* t : {&a, &b}) {
        t->size = size;
        t->gap = one_of(r, std::vector<double>{10, 16});
        t->rule_under_header = chance(r, 0.5);
    }
    b.gap = a.gap;
    b.rule_under_header = a.rule_under_header;
    const std::vector<std::string> cur = {
        "ABD Doları",       "Euro",          "İngiliz Sterlini", "İsviçre Frangı",
        "Japon Yeni (100)", "Kanada Doları", "Suudi Riyali"};
    const std::vector<std::string> gold = {"Gram Altın",     "Çeyrek Altın",      "Yarım Altın",
                                           "Tam Altın",      "Cumhuriyet Altını", "Ata Altın",
                                           "22 Ayar Bilezik"};
    const int na = pick(r, 4, 7), nb = chance(r, 0.5) ? na : pick(r, 4, 7);
    for (int i = 0; i < na; ++i) {
        const long long buy = amount(r, 3, 50);
        const int change = pick(r, -250, 250);
        add_row(a, {cur[static_cast<size_t>(i)], money(buy).append("0"),
                    money(buy + buy / 200).append("0"), "%" + money(change)});
    }
    for (int i = 0; i < nb; ++i) {
        const long long buy = amount(r, 2800, 25000);
        add_row(b, {gold[static_cast<size_t>(i)], money(buy), money(buy + buy / 100)});
    }
    grid ga, gb;
    const double gutter = one_of(r, std::vector<double>{24, 40, 70});
    const double ya = set_table(p, 40, y + 6, 0, a, ga);
    double right = 40;
    for (const text& t : p.texts)
        if (t.y >= y) right = std::max(right, t.x + advance(t.s, t.size, t.font));
    const double yb = set_table(p, right + gutter, y + 6, 0, b, gb);
    d.tables.push_back({ga, gb});
    prose(p, 40, std::max(ya, yb) + 12, 515,
          "Kaynak: Serbest piyasa kapanış verileri. Altın fiyatları işçilik dahil değildir.", 8);
    d.pages.push_back(p);
    return d;
}

// A statistics table: a header over column groups, provinces, a total row, a source note.
document statistics(rng& r, int index) {
    document d;
    d.name = "istatistik-" + std::to_string(index);
    page p;
    p.texts.push_back({40, 50,
                       "Tablo " + std::to_string(pick(r, 2, 9)) +
                           ". İllere göre işyeri ve çalışan sayıları, 2025-2026",
                       10, "bold"});
    const bool serif = chance(r, 0.5);
    const std::vector<std::string> cities = {
        "Adana",    "Ankara", "Antalya", "Bursa", "Diyarbakır", "Eskişehir", "Gaziantep",
        "İstanbul", "İzmir",  "Kayseri", "Konya", "Mersin",     "Samsun",    "Şanlıurfa"};
    const size_t n = static_cast<size_t>(pick(r, 6, 12));
    grid g;
    const double size = serif ? 8.5 : 8;
    const std::string font = serif ? "serif" : "", bold = serif ? "serif" : "bold";
    const double pitch = size * 1.35;
    // Columns: label left, four numbers right-aligned in two groups, a change column.
    const std::vector<double> right_x = {230, 300, 380, 450, 530};
    const double x0 = 40;
    double y = 78;
    p.texts.push_back({(230 + 300) / 2.0 - 40, y, "2025", size, bold});
    p.texts.push_back({(380 + 450) / 2.0 - 40, y, "2026", size, bold});
    p.lines.push_back({190, y + 3, 302, y + 3, 0.5});
    p.lines.push_back({340, y + 3, 452, y + 3, 0.5});
    g.push_back({"", "2025", "", "2026", "", ""});
    y += pitch + 1;
    const std::vector<std::string> heads = {"İşyeri", "Çalışan", "İşyeri", "Çalışan",
                                            "Değişim (%)"};
    p.texts.push_back({x0, y, "İl", size, bold});
    for (size_t c = 0; c < heads.size(); ++c)
        p.texts.push_back({right_x[c] - advance(heads[c], size, bold), y, heads[c], size, bold});
    g.push_back({"İl", "İşyeri", "Çalışan", "İşyeri", "Çalışan", "Değişim (%)"});
    y += pitch + 3;
    std::vector<size_t> idx(cities.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    std::shuffle(idx.begin(), idx.end(), r);
    idx.resize(n);
    std::sort(idx.begin(), idx.end());
    auto put_row = [&](const std::vector<std::string>& cells, const std::string& f) {
        p.texts.push_back({x0, y, cells[0], size, f});
        for (size_t c = 1; c < cells.size(); ++c)
            if (!cells[c].empty())
                p.texts.push_back(
                    {right_x[c - 1] - advance(cells[c], size, f), y, cells[c], size, f});
        g.push_back(cells);
        y += pitch;
    };
    long long t[4] = {0, 0, 0, 0};
    std::vector<std::vector<std::string>> body;
    for (size_t i : idx) {
        long long v[4];
        v[0] = pick(r, 800, 90000);
        v[1] = v[0] * pick(r, 3, 14);
        v[2] = v[0] + pick(r, -500, 3000);
        v[3] = v[2] * pick(r, 3, 14);
        for (int k = 0; k < 4; ++k) t[k] += v[k];
        const double change = 100.0 * static_cast<double>(v[3] - v[1]) / static_cast<double>(v[1]);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", change);
        std::string ch = buf;
        std::replace(ch.begin(), ch.end(), '.', ',');
        body.push_back({cities[i], thousands(v[0]), thousands(v[1]),
                        chance(r, 0.1) ? "-" : thousands(v[2]), thousands(v[3]), ch});
    }
    const bool total_first = chance(r, 0.5);
    const std::vector<std::string> total = {"Toplam",        thousands(t[0]), thousands(t[1]),
                                            thousands(t[2]), thousands(t[3]), ""};
    if (total_first) put_row(total, bold);
    for (const auto& b : body) put_row(b, font);
    if (!total_first) put_row(total, bold);
    d.tables.push_back({g});
    y += 8;
    p.texts.push_back({x0, y, "Kaynak: Sosyal Güvenlik Kurumu kayıtları.", 7.5});
    p.texts.push_back({x0, y + 10, "(-) Veri yok ya da gizlilik nedeniyle yayımlanmadı.", 7.5});
    d.pages.push_back(p);
    return d;
}

// A stock report in a small proportional face, columns fitted tight: a space or so apart.
document stock_report(rng& r, int index) {
    document d;
    d.name = "stok-" + std::to_string(index);
    page p;
    p.texts.push_back({40, 50, "STOK DURUM RAPORU", 12, "bold"});
    p.texts.push_back({40, 64, "Rapor tarihi: " + date(pick(r, 1, 28), 12) + "   Depo: Tümü", 8.5});
    drawn_table t = columns_of(
        {"Stok Kodu", "Stok Adı", "Birim", "Giriş", "Çıkış", "Kalan", "Ort. Maliyet", "Tutar"},
        {0, 0, 0, 1, 1, 1, 1, 1});
    t.size = one_of(r, std::vector<double>{7, 7.5, 8});
    t.gap = t.size * one_of(r, std::vector<double>{0.35, 0.5, 0.8});
    t.row_gap = 1;
    t.rule_under_header = chance(r, 0.5);
    const std::vector<std::string> items = {"Vida M8x40 Galvaniz",
                                            "Somun M8",
                                            "Pul 8 mm",
                                            "Dübel 10 mm Plastik",
                                            "Silikon Şeffaf 280 ml",
                                            "Matkap Ucu 6 mm HSS",
                                            "Boya Fırçası 2,5 inç",
                                            "Zımpara Kağıdı 120 Kum",
                                            "Bant Koli 45 mm",
                                            "Eldiven Nitril L"};
    const bool groups = chance(r, 0.6);
    int code = pick(r, 1000, 5000);
    for (int gi = 0; gi < (groups ? 2 : 1); ++gi) {
        if (groups) add_row(t, {gi == 0 ? "MERKEZ DEPO" : "ŞUBE DEPO"}, gi > 0, false, true);
        long long sum = 0;
        const int n = pick(r, 4, 7);
        for (int i = 0; i < n; ++i) {
            const int in = pick(r, 0, 5000), out = pick(r, 0, in);
            const long long cost = amount(r, 0.5, 400);
            const long long value = cost * (in - out);
            sum += value;
            add_row(
                t, {"ST" + std::to_string(code++), one_of(r, items),
                    one_of(r, std::vector<std::string>{"Adet", "Kutu", "Paket", "Metre"}),
                    thousands(in), thousands(out), thousands(in - out), money(cost), money(value)});
        }
        if (groups) add_row(t, {"", "Ara Toplam", "", "", "", "", "", money(sum)}, false, true);
    }
    grid g;
    const double y = set_table(p, 40, 84, 0, t, g);
    d.tables.push_back({g});
    prose(p, 40, y + 12, 515, "Maliyetler ağırlıklı ortalama yöntemiyle hesaplanmıştır.", 8);
    d.pages.push_back(p);
    return d;
}

}  // namespace

std::vector<document> layout_documents(unsigned seed) {
    rng r(seed * 7919u + 17u);
    const int i = static_cast<int>(seed);
    return {card_statement(r, i), account_statement(r, i), price_list(r, i), invoice(r, i),
            printout(r, i),       bulletin(r, i),          statistics(r, i), stock_report(r, i)};
}

adjacency_score locate(const grid& expected, const std::vector<grid>& found) {
    adjacency_score best;
    best.cells = expected.empty() ? 0 : expected.size() * expected.front().size();
    // Neighbour pairs: each non-empty cell with the next non-empty one to its right and below.
    auto pairs = [](const grid& g) {
        std::vector<std::pair<std::string, std::string>> right, down;
        for (size_t r = 0; r < g.size(); ++r)
            for (size_t c = 0; c < g[r].size(); ++c) {
                if (g[r][c].empty()) continue;
                for (size_t k = c + 1; k < g[r].size(); ++k)
                    if (!g[r][k].empty()) {
                        right.push_back({g[r][c], g[r][k]});
                        break;
                    }
                for (size_t k = r + 1; k < g.size(); ++k)
                    if (c < g[k].size() && !g[k][c].empty()) {
                        down.push_back({g[r][c], g[k][c]});
                        break;
                    }
            }
        std::sort(right.begin(), right.end());
        std::sort(down.begin(), down.end());
        return std::make_pair(right, down);
    };
    const auto [er, ed] = pairs(expected);
    best.pairs = er.size() + ed.size();
    for (const grid& f : found) {
        const long rows = static_cast<long>(f.size());
        for (long offset = -static_cast<long>(expected.size()); offset <= rows; ++offset) {
            size_t exact = 0;
            for (size_t r = 0; r < expected.size(); ++r) {
                const long fr = static_cast<long>(r) + offset;
                if (fr < 0 || fr >= rows) continue;
                const auto& row = f[static_cast<size_t>(fr)];
                for (size_t c = 0; c < expected[r].size() && c < row.size(); ++c)
                    exact += row[c] == expected[r][c];
            }
            best.exact = std::max(best.exact, exact);
        }
        const auto [fr, fd] = pairs(f);
        auto common = [](const auto& a, const auto& b) {
            size_t n = 0;
            for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
                if (a[i] < b[j])
                    ++i;
                else if (b[j] < a[i])
                    ++j;
                else
                    ++n, ++i, ++j;
            }
            return n;
        };
        best.kept = std::max(best.kept, common(er, fr) + common(ed, fd));
    }
    return best;
}

}  // namespace fixture
