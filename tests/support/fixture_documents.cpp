// Turkish documents with the tables on them; see fixture_documents.hpp.
#include "fixture_documents.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

#include "fixture_content.hpp"
#include "fixture_text.hpp"

namespace fixture {
namespace {

// One line of text placed by its alignment within [x, x + width]; words set one by one when
// `apart`.
void place(page& p, const std::string& s, double x, double width, double baseline, align a,
           double size, const std::string& font, bool apart) {
    const double w = advance(s, size, font);
    double at = a == align::left ? x : a == align::right ? x + width - w : x + (width - w) / 2;
    if (!apart) {
        p.texts.push_back({at, baseline, s, size, font});
        return;
    }
    for (const std::string& word : words_of(s)) {
        p.texts.push_back({at, baseline, word, size, font});
        at += advance(word + " ", size, font);
    }
}

std::string joined(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\n' ? ' ' : c;
    return out;
}

// ---- Content ----

const std::vector<std::string> descriptions = {
    "SGK PRİM ÖDEMESİ",
    "HAVALE - AHMET YILMAZ",
    "POS SATIŞ İADE",
    "EFT - ÖZTÜRK GIDA SAN. VE TİC. LTD. ŞTİ. FATURA ÖDEMESİ ARALIK",
    "KREDİ KARTI ÖDEMESİ",
    "ELEKTRİK FATURASI - BOĞAZİÇİ EDAŞ",
    "MAAŞ ÖDEMESİ",
    "ATM PARA ÇEKME - ŞİŞLİ ŞUBESİ",
    "KİRA ÖDEMESİ - MEHMET KAYA ARALIK AYI İŞYERİ KİRASI",
    "VERGİ ÖDEMESİ KDV",
    "FAST - ŞAHİN TOPTAN",
    "DOĞALGAZ FATURASI İGDAŞ",
    "HESAP İŞLETİM ÜCRETİ",
    "GELEN HAVALE - ÇELİK İNŞAAT A.Ş. HAKEDİŞ ÖDEMESİ NO 14",
    "TELEFON FATURASI",
    "ÇEK TAHSİLATI",
};

const std::vector<std::string> products = {
    "AKÜ 60 AH",
    "AKÜ 72 AH DAYANIKLI",
    "ŞARJ CİHAZI 12V",
    "MOTOR YAĞI 5W-30 4 LT",
    "ANTİFRİZ -40 3 LT",
    "SİLECEK SÜPÜRGESİ 55 CM",
    "FAR AMPULÜ H7 12V 55W",
    "HAVA FİLTRESİ",
    "POLEN FİLTRESİ KARBONLU",
    "FREN BALATASI ÖN TAKIM",
    "BUJİ İRİDYUM",
    "CAM SUYU 5 LT",
    "LASTİK TAMİR KİTİ",
    "AKÜ TAKVİYE KABLOSU 3 M",
    "KAYIŞ V 6PK1200",
    "YAĞ FİLTRESİ",
    "DİREKSİYON KILIFI DERİ",
    "PASPAS SETİ KAUÇUK",
    "ÇEKİ HALATI 4 TON",
    "SİGORTA SETİ MİNİ",
    "ZİNCİR KAR 13 İNÇ",
    "YEDEK AMPUL SETİ",
    "KOKU ÇAM",
    "TORPİDO TEMİZLEYİCİ",
    "MOTOR YAĞI 10W40 4 LİTRE",
};

const std::string prose =
    "Bu belge bilgilendirme amacıyla hazırlanmıştır. Hesabınızla ilgili her türlü soru için "
    "şubenize "
    "başvurabilir ya da müşteri hizmetlerimizi arayabilirsiniz. Ekstrenizde yer alan işlemlere "
    "itiraz "
    "süresi, ekstre tarihinden itibaren on beş gündür. Süresi içinde itiraz edilmeyen işlemler "
    "kabul "
    "edilmiş sayılır ve ödemeler son ödeme tarihine kadar yapılmalıdır. Kişisel verileriniz ilgili "
    "mevzuat çerçevesinde korunmaktadır.";

const std::string prose2 =
    "Şirketimiz, müşterilerine en uygun fiyatla en kaliteli hizmeti sunmayı ilke edinmiştir. "
    "Fiyatlar "
    "haber verilmeksizin değiştirilebilir; siparişlerde sipariş tarihindeki liste geçerlidir. "
    "Teslimat "
    "süreleri stok durumuna göre değişebilir ve kargo ücreti alıcıya aittir. İade edilecek "
    "ürünlerin "
    "ambalajı açılmamış olmalıdır.";

}  // namespace

score compare(const grid& expected, const std::vector<grid>& found) {
    score best;
    best.cells = expected.empty() ? 0 : expected.size() * expected.front().size();
    for (const grid& f : found)
        for (int offset = -3; offset <= 3; ++offset) {
            size_t exact = 0;
            for (size_t r = 0; r < expected.size(); ++r) {
                const long fr = static_cast<long>(r) + offset;
                if (fr < 0 || fr >= static_cast<long>(f.size())) continue;
                for (size_t c = 0; c < expected[r].size() && c < f[static_cast<size_t>(fr)].size();
                     ++c)
                    exact += f[static_cast<size_t>(fr)][c] == expected[r][c];
            }
            best.exact = std::max(best.exact, exact);
        }
    return best;
}

grid expected_grid(const std::vector<column>& columns, const grid& rows, const table_style& style) {
    grid out;
    if (!style.group_header.empty()) {
        std::vector<std::string> group(columns.size());
        group[style.group_from] = style.group_header;
        out.push_back(group);
    }
    std::vector<std::string> header;
    for (const column& c : columns) header.push_back(joined(c.header));
    out.push_back(header);
    for (const auto& r : rows) out.push_back(r);
    return out;
}

double add_borderless_table(page& p, double x, double y, const std::vector<column>& given,
                            const grid& rows, const table_style& st) {
    // A column is at least as wide as its header's longest line, as a layout program makes it.
    const std::string head_font = st.header_bold ? bold_of(st.font) : st.font;
    std::vector<column> columns = given;
    for (column& c : columns) {
        size_t start = 0;
        while (start <= c.header.size()) {
            size_t nl = c.header.find('\n', start);
            const std::string part =
                c.header.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            c.width = std::max(c.width, advance(part, st.size, head_font));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    std::vector<double> xs;
    double at = x;
    for (const column& c : columns) {
        xs.push_back(at);
        at += c.width + st.gap;
    }
    const double right = at - st.gap, pitch = st.leading * st.size;
    const double top = y;

    if (!st.group_header.empty()) {
        const double gx = xs[st.group_from], gw = xs[st.group_to] + columns[st.group_to].width - gx;
        place(p, st.group_header, gx, gw, y + st.size, align::centre, st.size, head_font, false);
        y += pitch;
    }
    size_t header_lines = 1;
    std::vector<std::vector<std::string>> heads;
    for (const column& c : columns) {
        std::vector<std::string> parts;
        size_t start = 0;
        while (start <= c.header.size()) {
            size_t nl = c.header.find('\n', start);
            parts.push_back(
                c.header.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        header_lines = std::max(header_lines, parts.size());
        heads.push_back(parts);
    }
    const double header_h = static_cast<double>(header_lines) * pitch + st.padding;
    if (st.header_band)
        p.boxes.push_back({x - 3, y - 2, right - x + 6, header_h + 1, true, 0.8, 0.85});
    if (st.rules_around) p.lines.push_back({x - 3, y - 2, right + 3, y - 2, 0.6});
    for (size_t k = 0; k < columns.size(); ++k)
        for (size_t l = 0; l < heads[k].size(); ++l)
            place(p, heads[k][l], xs[k], columns[k].width,
                  y + st.size + static_cast<double>(l) * pitch, columns[k].a, st.size, head_font,
                  st.words_apart);
    y += header_h;
    if (st.rule_under_header) p.lines.push_back({x - 3, y - 1, right + 3, y - 1, 0.6});

    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::vector<std::string>> parts;
        size_t lines = 1;
        for (size_t k = 0; k < columns.size(); ++k) {
            parts.push_back(wrap_lines(rows[r][k], columns[k].width, st.size, st.font));
            lines = std::max(lines, parts.back().size());
        }
        const double row_h = static_cast<double>(lines) * pitch + st.padding;
        if (st.zebra && r % 2 == 1)
            p.boxes.push_back({x - 3, y - 1.5, right - x + 6, row_h, true, 0.8, 0.92});
        for (size_t k = 0; k < columns.size(); ++k) {
            const size_t shift = st.bottom_aligned ? lines - parts[k].size() : 0;
            for (size_t l = 0; l < parts[k].size(); ++l)
                place(p, parts[k][l], xs[k], columns[k].width,
                      y + st.size + static_cast<double>(l + shift) * pitch, columns[k].a, st.size,
                      st.font, st.words_apart);
        }
        y += row_h;
        if (st.row_rules) p.lines.push_back({x - 3, y - 1, right + 3, y - 1, 0.4});
    }
    if (st.rules_around) p.lines.push_back({x - 3, y, right + 3, y, 0.6});
    if (st.frame) p.boxes.push_back({x - 4, top - 4, right - x + 8, y - top + 6, false, 0.6});
    return y;
}

double add_paragraph(page& p, double x, double y, double width, const std::string& text,
                     double size, const std::string& font) {
    const double pitch = 1.3 * size;
    auto lines = wrap_lines(text, width, size, font);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Justified but for the last line: the spare width shared among the word gaps.
        auto words = words_of(lines[i]);
        const double baseline = y + size + static_cast<double>(i) * pitch;
        if (i + 1 == lines.size() || words.size() < 2) {
            p.texts.push_back({x, baseline, lines[i], size, font});
            continue;
        }
        double natural = 0;
        for (const auto& w : words) natural += advance(w, size, font);
        const double gap = (width - natural) / static_cast<double>(words.size() - 1);
        double at = x;
        for (const auto& w : words) {
            p.texts.push_back({at, baseline, w, size, font});
            at += advance(w, size, font) + gap;
        }
    }
    return y + static_cast<double>(lines.size()) * pitch;
}

namespace {

table_style random_style(rng& r) {
    table_style st;
    st.size = 7 + 0.5 * pick(r, 0, 4);
    const int face = pick(r, 0, 3);
    st.font = face == 0 ? "serif" : "";
    st.padding = 0.5 * pick(r, 0, 8);
    st.gap = 6 + pick(r, 0, 10);
    st.header_band = chance(r, 0.35);
    st.rule_under_header = !st.header_band && chance(r, 0.4);
    st.rules_around = chance(r, 0.25);
    st.zebra = chance(r, 0.2);
    st.frame = chance(r, 0.15);
    st.row_rules = !st.zebra && chance(r, 0.2);
    // Set at the foot of their rows, the first lines of wrapped cells stand as close to the row
    // above as to their own unless rows are padded (as table tools pad them by default).
    st.bottom_aligned = chance(r, 0.25);
    if (st.bottom_aligned) st.padding = std::max(st.padding, 2.0);
    st.words_apart = chance(r, 0.15);
    st.header_bold = chance(r, 0.8);
    return st;
}

// A bank statement: letterhead, address and account blocks, the transactions, a footnote.
document statement(rng& r, int index, const std::vector<int>& per_page, bool band) {
    const int pages = static_cast<int>(per_page.size());
    document d;
    d.name = "ekstre-" + std::to_string(index);
    table_style st = random_style(r);
    if (band) st.header_band = true;
    const bool number_column = chance(r, 0.3);
    std::vector<column> cols = {{"Tarih", 50, align::left},
                                {"Açıklama", number_column ? 170.0 : 210.0, align::left}};
    if (number_column) cols.push_back({"İşlem No", 55, align::left});
    cols.push_back({chance(r, 0.5) ? "Tutar (TL)" : "Tutar", 66, align::right});
    cols.push_back({chance(r, 0.5) ? "Bakiye (TL)" : "Bakiye", 70, align::right});
    long long balance = 4'751'817 + pick(r, 0, 900'000);
    int day = 1;
    for (int pg = 0; pg < pages; ++pg) {
        page p;
        p.texts.push_back(
            {40, 50, "ANADOLU KATILIM BANKASI A.Ş.", 14, "bold", chance(r, 0.5) ? 1.5 : 0.0});
        p.texts.push_back({40, 68, "HESAP EKSTRESİ", 10, "bold"});
        const std::vector<std::pair<std::string, std::string>> blocks = {
            {"Sayın AHMET YILMAZ", "Hesap No: 1234-5678901"},
            {"Atatürk Cad. No: 12 Kat: 3", "IBAN: TR12 0006 4000 0011 2345 6789 01"},
            {"34710 Kadıköy / İSTANBUL", "Dönem: 01.12.2026 - 31.12.2026"},
        };
        for (size_t i = 0; i < blocks.size(); ++i) {
            p.texts.push_back({40, 92 + 11.0 * static_cast<double>(i), blocks[i].first, 8.5});
            p.texts.push_back({330, 92 + 11.0 * static_cast<double>(i), blocks[i].second, 8.5});
        }
        grid rows;
        for (int t = 0; t < per_page[static_cast<size_t>(pg)]; ++t) {
            long long amount = (chance(r, 0.6) ? -1 : 1) * (pick(r, 1, 2'000'000) + pick(r, 0, 99));
            balance += amount;
            std::vector<std::string> row = {date(std::min(day, 31), 12),
                                            descriptions[static_cast<size_t>(pick(r, 0, 15))]};
            if (number_column) row.push_back(std::to_string(pick(r, 100000, 999999)));
            row.push_back(money(amount));
            row.push_back(money(balance));
            rows.push_back(row);
            if (chance(r, 0.4)) ++day;
        }
        double y = add_borderless_table(p, 40, 140, cols, rows, st);
        y = add_paragraph(p, 40, y + 24, 500, prose, 7);
        p.texts.push_back(
            {270, 810, "Sayfa " + std::to_string(pg + 1) + "/" + std::to_string(pages), 7});
        d.pages.push_back(p);
        d.tables.push_back({expected_grid(cols, rows, st)});
    }
    return d;
}

// A credit-card statement: instalments and points in sparse columns.
document card_statement(rng& r, int index) {
    document d;
    d.name = "kart-" + std::to_string(index);
    table_style st = random_style(r);
    page p;
    p.texts.push_back({40, 50, "KREDİ KARTI HESAP ÖZETİ", 13, "bold"});
    p.texts.push_back({40, 70, "Kart No: 5412 **** **** 1234", 8});
    p.texts.push_back({300, 70, "Son Ödeme Tarihi: 15.01.2027", 8});
    std::vector<column> cols = {{"İşlem Tarihi", 55, align::left},
                                {"Açıklama", 200, align::left},
                                {"Taksit", 40, align::centre},
                                {"Tutar (TL)", 65, align::right},
                                {"Puan", 40, align::right}};
    grid rows;
    const std::vector<std::string> shops = {"MİGROS TİC. A.Ş. İSTANBUL",
                                            "TEKNOSA ÇAMLICA",
                                            "SHELL PETROL KADIKÖY",
                                            "TRENDYOL.COM",
                                            "A101 YENİ MAĞAZACILIK",
                                            "THY İNTERNET SATIŞ",
                                            "LC WAIKIKI FORUM İSTANBUL AVM MAĞAZASI",
                                            "ECZANE ŞİFA"};
    for (int t = 0, n = pick(r, 12, 24); t < n; ++t) {
        const bool instalment = chance(r, 0.25), points = chance(r, 0.4);
        long long amount = pick(r, 500, 900'000);
        rows.push_back(
            {date(pick(r, 1, 28), 12), shops[static_cast<size_t>(pick(r, 0, 7))],
             instalment ? std::to_string(pick(r, 1, 3)) + "/" + std::to_string(pick(r, 3, 9)) : "",
             money(amount), points ? money(std::llabs(amount / 100)) : ""});
    }
    double y = add_borderless_table(p, 40, 100, cols, rows, st);
    add_paragraph(p, 40, y + 30, 500, prose, 7);
    d.pages.push_back(p);
    d.tables.push_back({expected_grid(cols, rows, st)});
    return d;
}

// A borderless supplier price list: a letter-spaced title, 9-digit codes, small print.
document price_list(rng& r, int index) {
    document d;
    d.name = "fiyat-" + std::to_string(index);
    table_style st = random_style(r);
    st.size = 7 + 0.5 * pick(r, 0, 2);
    page p;
    p.texts.push_back({40, 48, "ŞAHİN TOPTAN GIDA — BAYİ FİYAT LİSTESİ", 15, "bold", 2});
    p.texts.push_back({40, 66, "Geçerlilik tarihi: 01.12.2026", 8});
    p.texts.push_back({400, 66, "Fiyatlara KDV dahil değildir.", 8});
    const bool two_line_header = chance(r, 0.5), discount = chance(r, 0.5);
    std::vector<column> cols = {
        {two_line_header ? "Ürün\nKodu" : "Ürün Kodu", 48, align::left},
        {"Ürün Adı", 160, align::left},
        {"Birim", 32, align::centre},
        {two_line_header ? "Liste\nFiyatı (TL)" : "Fiyat (TL)", 55, align::right},
        {"KDV %", 30, align::centre}};
    if (discount) cols.push_back({"İskonto", 38, align::right});
    grid rows;
    for (int t = 0, n = pick(r, 25, 45); t < n; ++t) {
        std::vector<std::string> row = {
            std::to_string(100234000 + pick(r, 0, 999)),
            products[static_cast<size_t>(pick(r, 0, static_cast<int>(products.size()) - 1))],
            chance(r, 0.8) ? "ADET" : "KOLİ", money(pick(r, 1000, 2'500'000)),
            chance(r, 0.8) ? "20" : "10"};
        if (discount) row.push_back(chance(r, 0.5) ? "%" + std::to_string(pick(r, 2, 15)) : "");
        rows.push_back(row);
    }
    add_borderless_table(p, 40, 90, cols, rows, st);
    d.pages.push_back(p);
    d.tables.push_back({expected_grid(cols, rows, st)});
    return d;
}

// An invoice: parties, a key-value block, the items, a totals block set apart.
document invoice(rng& r, int index) {
    document d;
    d.name = "fatura-" + std::to_string(index);
    table_style st = random_style(r);
    page p;
    p.texts.push_back({40, 50, "ÇELİK YAPI MALZEMELERİ SAN. TİC. LTD. ŞTİ.", 11, "bold"});
    p.texts.push_back({40, 63, "Organize Sanayi Bölgesi 3. Cad. No: 45 Başakşehir / İSTANBUL", 8});
    p.texts.push_back({40, 74, "Vergi Dairesi: İkitelli  VKN: 2110456789", 8});
    p.texts.push_back({440, 50, "FATURA", 16, "bold"});
    const std::vector<std::pair<std::string, std::string>> keys = {{"Fatura No:", "ÇYM2026000431"},
                                                                   {"Fatura Tarihi:", "14.12.2026"},
                                                                   {"Vade Tarihi:", "13.01.2027"}};
    for (size_t i = 0; i < keys.size(); ++i) {
        p.texts.push_back({380, 92 + 11.0 * static_cast<double>(i), keys[i].first, 8, "bold"});
        p.texts.push_back({460, 92 + 11.0 * static_cast<double>(i), keys[i].second, 8});
    }
    p.texts.push_back({40, 100, "SAYIN", 8, "bold"});
    p.texts.push_back({40, 111, "DOĞAN İNŞAAT TAAHHÜT A.Ş.", 8});
    p.texts.push_back({40, 122, "Kozyatağı Mah. Değirmen Sok. No: 8 Ataşehir / İSTANBUL", 8});
    std::vector<column> cols = {
        {"Sıra", 22, align::right},        {"Mal / Hizmet", 170, align::left},
        {"Miktar", 38, align::right},      {"Birim", 32, align::left},
        {"Birim Fiyat", 58, align::right}, {"KDV %", 30, align::centre},
        {"Tutar", 66, align::right}};
    grid rows;
    long long total = 0;
    for (int t = 0, n = pick(r, 4, 12); t < n; ++t) {
        const int qty = pick(r, 1, 400);
        const long long unit = pick(r, 500, 300'000);
        total += qty * unit;
        rows.push_back(
            {std::to_string(t + 1),
             products[static_cast<size_t>(pick(r, 0, static_cast<int>(products.size()) - 1))],
             std::to_string(qty), chance(r, 0.7) ? "Adet" : "Kg", money(unit), "20",
             money(qty * unit)});
    }
    double y = add_borderless_table(p, 40, 150, cols, rows, st);
    y += 22;
    p.lines.push_back({330, y - 8, 560, y - 8, 0.5});
    const std::vector<std::pair<std::string, long long>> totals = {
        {"Ara Toplam", total}, {"KDV (%20)", total / 5}, {"Genel Toplam", total + total / 5}};
    for (size_t i = 0; i < totals.size(); ++i) {
        p.texts.push_back({360, y + 11.0 * static_cast<double>(i), totals[i].first, 8.5, "bold"});
        const std::string v = money(totals[i].second) + " TL";
        p.texts.push_back({560 - advance(v, 8.5, ""), y + 11.0 * static_cast<double>(i), v, 8.5});
    }
    add_paragraph(p, 40, y + 60, 500,
                  "Yalnız: on dört bin sekiz yüz on dört Türk lirasıdır. " + prose2, 7.5);
    d.pages.push_back(p);
    d.tables.push_back({expected_grid(cols, rows, st)});
    return d;
}

// A catalogue page: section headings, each over a table of its own.
document catalogue(rng& r, int index) {
    document d;
    d.name = "katalog-" + std::to_string(index);
    table_style st = random_style(r);
    page p;
    p.texts.push_back({40, 48, "2027 ÜRÜN KATALOĞU", 16, "bold"});
    double y = 70;
    std::vector<grid> expected;
    for (const std::string heading : {"AKÜ VE ŞARJ GRUBU", "BAKIM ÜRÜNLERİ", "AKSESUAR"}) {
        p.texts.push_back({40, y + 12, heading, 11, "bold"});
        std::vector<column> cols = {{"Kod", 50, align::left},
                                    {"Açıklama", 180, align::left},
                                    {"Ambalaj", 50, align::centre},
                                    {"Fiyat (TL)", 60, align::right}};
        grid rows;
        for (int t = 0, n = pick(r, 4, 8); t < n; ++t)
            rows.push_back(
                {"K-" + std::to_string(pick(r, 1000, 9999)),
                 products[static_cast<size_t>(pick(r, 0, static_cast<int>(products.size()) - 1))],
                 std::to_string(pick(r, 1, 24)) + " ad.", money(pick(r, 1000, 900'000))});
        y = add_borderless_table(p, 40, y + 24, cols, rows, st) + 14;
        expected.push_back(expected_grid(cols, rows, st));
    }
    d.pages.push_back(p);
    d.tables.push_back(expected);
    return d;
}

std::string pad(const std::string& s, size_t n, bool right) {
    size_t len = 0;
    for (unsigned char c : s) len += (c & 0xC0) != 0x80;
    std::string fill(n > len ? n - len : 0, ' ');
    return right ? fill + s : s + fill;
}

// An accounting program's printout: one monospaced text per line, columns padded with spaces,
// dashes under the header.
document printout(rng& r, int index) {
    document d;
    d.name = "dokum-" + std::to_string(index);
    page p;
    const double size = 7.5 + 0.5 * pick(r, 0, 2), pitch = size * 1.3;
    double y = 50;
    auto line = [&](const std::string& s) {
        p.texts.push_back({30, y, s, size, "mono"});
        y += pitch;
    };
    line("ABC YAZILIM TİCARİ PAKET      STOK DURUM LİSTESİ      Tarih: 01.12.2026  Sayfa: 1");
    line("");
    const std::vector<size_t> w = {10, 24, 6, 9, 11, 12};
    const std::vector<bool> right = {false, false, false, true, true, true};
    const std::vector<std::string> head = {"STOK KODU", "STOK ADI",    "BİRİM",
                                           "MİKTAR",    "BİRİM FİYAT", "TUTAR"};
    auto row_text = [&](const std::vector<std::string>& cells) {
        std::string s;
        for (size_t k = 0; k < cells.size(); ++k)
            s += (k ? " " : "") + pad(cells[k], w[k], right[k]);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    line(row_text(head));
    line(std::string(76, '-'));
    grid rows;
    for (int t = 0, n = pick(r, 15, 30); t < n; ++t) {
        // Names of up to 24 characters: the longest leave one space before the next column.
        const std::string name =
            products[static_cast<size_t>(pick(r, 0, static_cast<int>(products.size()) - 1))];
        const int qty = pick(r, 1, 999);
        const long long unit = pick(r, 100, 90'000);
        std::vector<std::string> cells = {std::to_string(100234000 + pick(r, 0, 999)),
                                          name,
                                          chance(r, 0.8) ? "ADET" : "KG",
                                          std::to_string(qty),
                                          money(unit),
                                          money(qty * unit)};
        rows.push_back(cells);
        line(row_text(cells));
    }
    line(std::string(76, '-'));
    d.pages.push_back(p);
    grid expected = {head};
    for (const auto& row : rows) expected.push_back(row);
    d.tables.push_back({expected});
    return d;
}

// A customer ledger from an accounting program: debit and credit in columns of their own, each
// row using one of them, an opening balance and a totals row in the same columns.
document ledger(rng& r, int index) {
    document d;
    d.name = "cari-" + std::to_string(index);
    table_style st = random_style(r);
    page p;
    p.texts.push_back({40, 48, "CARİ HESAP EKSTRESİ", 13, "bold"});
    p.texts.push_back({40, 64, "Cari: 120.01.045 DOĞAN İNŞAAT TAAHHÜT A.Ş.", 8.5});
    p.texts.push_back({40, 75, "Tarih aralığı: 01.12.2026 - 31.12.2026", 8.5});
    std::vector<column> cols = {{"Tarih", 48, align::left},     {"Evrak No", 52, align::left},
                                {"Açıklama", 150, align::left}, {"Borç", 58, align::right},
                                {"Alacak", 58, align::right},   {"Bakiye", 62, align::right}};
    const std::vector<std::string> what = {"Satış faturası",
                                           "Tahsilat - havale",
                                           "İade faturası",
                                           "Çek tahsilatı",
                                           "Satış faturası - kampanyalı ürünler",
                                           "Kur farkı faturası"};
    grid rows;
    long long balance = pick(r, 100'000, 5'000'000), debit = 0, credit = 0;
    rows.push_back({"01.12.2026", "", "DEVİR", "", "", money(balance)});
    for (int t = 0, n = pick(r, 10, 25); t < n; ++t) {
        const bool is_debit = chance(r, 0.55);
        const long long amount = pick(r, 5'000, 3'000'000);
        (is_debit ? debit : credit) += amount;
        balance += is_debit ? amount : -amount;
        rows.push_back({date(pick(r, 1, 30), 12),
                        (is_debit ? "SF" : "TH") + std::to_string(pick(r, 10000, 99999)),
                        what[static_cast<size_t>(pick(r, 0, 5))], is_debit ? money(amount) : "",
                        is_debit ? "" : money(amount), money(balance)});
    }
    rows.push_back({"", "", "TOPLAM", money(debit), money(credit), money(balance)});
    if (chance(r, 0.5)) {
        // "Tutar (TL)" over the debit and credit columns.
        st.group_header = "Tutar (TL)";
        st.group_from = 3;
        st.group_to = 4;
    }
    double y = add_borderless_table(p, 40, 95, cols, rows, st);
    add_paragraph(p, 40, y + 30, 500, "Mutabakat için lütfen 15 gün içinde dönüş yapınız.", 8);
    d.pages.push_back(p);
    d.tables.push_back({expected_grid(cols, rows, st)});
    return d;
}

// A sheet printed from a spreadsheet: no wrapping, a long name running on over the empty cell
// beside it, rows 15 points apart, no lines.
document spreadsheet(rng& r, int index) {
    document d;
    d.name = "tablo-" + std::to_string(index);
    page p;
    const double size = 9 + 0.5 * pick(r, 0, 2), pitch = 15;
    const std::vector<double> xs = {36, 96, 246, 306, 376, 446};
    const std::vector<double> widths = {58, 148, 58, 68, 68, 70};
    const std::vector<align> aligns = {align::left,  align::left,  align::left,
                                       align::right, align::right, align::centre};
    const grid head = {{"Kod", "Ürün", "Renk", "Adet", "Birim Fiyat", "Depo"}};
    const std::vector<std::string> colours = {"Siyah", "Beyaz", "Kırmızı", "", "Gri"};
    grid rows;
    for (int t = 0, n = pick(r, 12, 30); t < n; ++t) {
        std::string colour = colours[static_cast<size_t>(pick(r, 0, 4))];
        // Longer names only where the cell beside them is empty: they run on over it.
        std::string name =
            products[static_cast<size_t>(pick(r, 0, static_cast<int>(products.size()) - 1))];
        if (colour.empty() && chance(r, 0.6)) name += " UZUN ÖMÜRLÜ SERİ";
        if (advance(name, size, "") > widths[1]) colour.clear();
        rows.push_back({"P" + std::to_string(pick(r, 1000, 9999)), name, colour,
                        std::to_string(pick(r, 1, 500)), money(pick(r, 100, 90'000)),
                        chance(r, 0.5) ? "A" : "B"});
    }
    double y = 60;
    auto put = [&](const std::vector<std::string>& row, const std::string& font) {
        for (size_t k = 0; k < row.size(); ++k)
            if (!row[k].empty())
                place(p, row[k], xs[k], widths[k], y + size, aligns[k], size, font, false);
        y += pitch;
    };
    put(head[0], "bold");
    for (const auto& row : rows) put(row, "");
    d.pages.push_back(p);
    grid expected = head;
    for (const auto& row : rows) expected.push_back(row);
    d.tables.push_back({expected});
    return d;
}

// A list without a header row: codes, names and prices under a title.
document headerless(rng& r, int index) {
    document d;
    d.name = "liste-" + std::to_string(index);
    table_style st = random_style(r);
    page p;
    p.texts.push_back({40, 50, "İNDİRİMLİ ÜRÜNLER", 12, "bold"});
    std::vector<column> cols = {
        {"", 60, align::left}, {"", 180, align::left}, {"", 60, align::right}};
    grid rows;
    for (int t = 0, n = pick(r, 6, 20); t < n; ++t)
        rows.push_back(
            {std::to_string(pick(r, 10000, 99999)),
             products[static_cast<size_t>(pick(r, 0, static_cast<int>(products.size()) - 1))],
             money(pick(r, 1000, 500'000)) + " TL"});
    // No header: the table starts with its first row.
    st.header_band = false;
    st.rule_under_header = false;
    double y = 80;
    for (const auto& row : rows) {
        for (size_t k = 0; k < row.size(); ++k) {
            double x = 40;
            for (size_t j = 0; j < k; ++j) x += cols[j].width + st.gap;
            place(p, row[k], x, cols[k].width, y + st.size, cols[k].a, st.size, st.font,
                  st.words_apart);
        }
        y += st.leading * st.size + st.padding;
    }
    d.pages.push_back(p);
    d.tables.push_back({rows});
    return d;
}

}  // namespace

document bank_statement(unsigned seed, int pages, int transactions, bool band) {
    rng r(seed);
    std::vector<int> per_page;
    for (int p = 0; p < pages; ++p)
        per_page.push_back(transactions / pages + (p < transactions % pages));
    return statement(r, 0, per_page, band);
}

std::vector<document> table_documents(unsigned seed) {
    rng r(seed);
    std::vector<document> out;
    for (int i = 0; i < 4; ++i) out.push_back(statement(r, i, {pick(r, 12, 30)}, false));
    out.push_back(statement(r, 9, {22, 21, 21}, true));  // three pages with a shaded header band
    for (int i = 0; i < 3; ++i) out.push_back(card_statement(r, i));
    for (int i = 0; i < 3; ++i) out.push_back(price_list(r, i));
    for (int i = 0; i < 3; ++i) out.push_back(invoice(r, i));
    for (int i = 0; i < 2; ++i) out.push_back(catalogue(r, i));
    for (int i = 0; i < 2; ++i) out.push_back(printout(r, i));
    for (int i = 0; i < 2; ++i) out.push_back(ledger(r, i));
    for (int i = 0; i < 2; ++i) out.push_back(spreadsheet(r, i));
    out.push_back(headerless(r, 0));
    return out;
}

std::vector<document> text_documents(unsigned seed) {
    rng r(seed);
    std::vector<document> out;
    {
        // Running text under a title, with a page header and footer.
        document d;
        d.name = "duz-metin";
        page p;
        p.texts.push_back({40, 30, "ANADOLU KATILIM BANKASI A.Ş.", 7});
        p.texts.push_back({480, 30, "Sayfa 2/5", 7});
        p.texts.push_back({40, 60, "GENEL İŞLEM ŞARTLARI", 14, "bold", 1.5});
        double y = 80;
        for (int i = 0; i < 4; ++i)
            y = add_paragraph(p, 40, y, 515, i % 2 ? prose : prose2, 9) + 10;
        p.texts.push_back({40, 810, "Merkez: Büyükdere Cad. No: 1 Şişli / İSTANBUL", 7});
        p.texts.push_back({400, 810, "www.anadolukatilim.com.tr", 7});
        d.pages.push_back(p);
        d.tables.push_back({});
        out.push_back(d);
    }
    {
        // Two columns of running text.
        document d;
        d.name = "iki-sutun";
        page p;
        p.texts.push_back({40, 50, "DUYURU", 14, "bold"});
        double y1 = 70, y2 = 70;
        for (int i = 0; i < 3; ++i) {
            y1 = add_paragraph(p, 40, y1, 245, i % 2 ? prose : prose2, 9) + 8;
            y2 = add_paragraph(p, 310, y2, 245, i % 2 ? prose2 : prose, 9) + 8;
        }
        d.pages.push_back(p);
        d.tables.push_back({});
        out.push_back(d);
    }
    {
        // A letter: two address blocks side by side, a date, text, two signatures.
        document d;
        d.name = "mektup";
        page p;
        const std::vector<std::pair<std::string, std::string>> heads = {
            {"ÇELİK YAPI MALZEMELERİ LTD. ŞTİ.", "DOĞAN İNŞAAT TAAHHÜT A.Ş."},
            {"Organize Sanayi Bölgesi 3. Cad. No: 45", "Kozyatağı Mah. Değirmen Sok. No: 8"},
            {"34490 Başakşehir / İSTANBUL", "34742 Ataşehir / İSTANBUL"},
            {"Tel: 0212 555 12 34", "Tel: 0216 444 56 78"},
        };
        for (size_t i = 0; i < heads.size(); ++i) {
            p.texts.push_back({40, 60 + 12.0 * static_cast<double>(i), heads[i].first, 9});
            p.texts.push_back({320, 60 + 12.0 * static_cast<double>(i), heads[i].second, 9});
        }
        p.texts.push_back({470, 130, "01.12.2026", 9});
        p.texts.push_back({40, 150, "Konu: Aralık ayı hakediş ödemesi hakkında", 9, "bold"});
        double y = add_paragraph(p, 40, 170, 515, prose2 + " " + prose, 9) + 20;
        p.texts.push_back({40, y, "Saygılarımızla,", 9});
        p.texts.push_back({60, y + 40, "Ahmet Yılmaz", 9});
        p.texts.push_back({360, y + 40, "Mehmet Kaya", 9});
        p.texts.push_back({60, y + 52, "Genel Müdür", 9});
        p.texts.push_back({360, y + 52, "Muhasebe Müdürü", 9});
        d.pages.push_back(p);
        d.tables.push_back({});
        out.push_back(d);
    }
    {
        // A form of labels and values in two columns.
        document d;
        d.name = "form";
        page p;
        p.texts.push_back({40, 50, "MÜŞTERİ BİLGİ FORMU", 13, "bold"});
        const std::vector<std::vector<std::string>> fields = {
            {"Adı Soyadı:", "AHMET YILMAZ", "T.C. Kimlik No:", "12345678901"},
            {"Doğum Tarihi:", "12.04.1980", "Telefon:", "0532 123 45 67"},
            {"Adres:", "Atatürk Cad. No: 12 Kadıköy", "Posta Kodu:", "34710"},
            {"Meslek:", "Mühendis", "Müşteri No:", "98765432"},
            {"E-posta:", "ahmet@ornek.com.tr", "Şube:", "Kadıköy (0123)"},
        };
        for (size_t i = 0; i < fields.size(); ++i) {
            const double y = 80 + 16.0 * static_cast<double>(i);
            p.texts.push_back({40, y, fields[i][0], 9, "bold"});
            p.texts.push_back({130, y, fields[i][1], 9});
            p.texts.push_back({320, y, fields[i][2], 9, "bold"});
            p.texts.push_back({420, y, fields[i][3], 9});
        }
        add_paragraph(p, 40, 180, 515, prose, 8);
        d.pages.push_back(p);
        d.tables.push_back({});
        out.push_back(d);
    }
    (void)r;
    return out;
}

}  // namespace fixture
