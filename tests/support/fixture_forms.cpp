// Forms drawn as report engines draw them; see fixture_forms.hpp.
#include "fixture_forms.hpp"

#include <algorithm>

#include "fixture_content.hpp"

namespace fixture {

namespace {

const std::vector<std::string> offices = {"KARAKAYA VERGİ DAİRESİ", "YILDIZTEPE VERGİ DAİRESİ",
                                          "SÖĞÜTLÜ VERGİ DAİRESİ", "ÇINARALTI VERGİ DAİRESİ"};
const std::vector<std::string> payers = {"ÖRNEKSU TARIM ÜRÜNLERİ LTD. ŞTİ.",
                                         "GÜNEŞLİ YAPI MALZEMELERİ A.Ş.",
                                         "DEREBOYU GIDA TİC. LTD. ŞTİ.", "İNCİRLİ ÖZGÜR KARA"};
struct tax_kind {
    std::string code, name;
};
const std::vector<tax_kind> taxes = {{"0015", "KDV"},
                                     {"1048", "DAMGA V."},
                                     {"0003", "GELİR S."},
                                     {"0032", "KURUMLAR V."},
                                     {"1047", "DAMGA V.2"}};

// A text right-aligned to end at x.
text right(double x, double y, const std::string& s, double size, const std::string& font) {
    return {x - text_width(s, size, font), y, s, size, font};
}

}  // namespace

form tax_accrual_slip(unsigned seed) {
    rng r(seed);
    form f;
    const std::string font = chance(r, 0.5) ? "" : "serif";
    const double size = pick(r, 14, 18) / 2.0;  // 7 to 9 points
    const double x0 = pick(r, 30, 60), y0 = pick(r, 40, 70);
    f.p.texts.push_back({x0, y0, "TAHAKKUK FİŞİ", size + 4, bold_of(font)});
    f.p.texts.push_back({x0, y0 + 24, "VERGİ DAİRESİ: " + one_of(r, offices), size, font});
    f.p.texts.push_back({x0, y0 + 24 + 2 * size, "UNVANI: " + one_of(r, payers), size, font});
    add_ruled_table(
        f.p, x0 + 300, y0 + 10, {90, 80}, 2.2 * size,
        {{"TAHAKKUK NO", "ONAY ZAMANI"},
         {std::to_string(pick(r, 100000, 999999)), date(pick(r, 1, 28), pick(r, 1, 12))}},
        size);

    // The amounts table: a narrow code column whose header runs up the page, then kind,
    // amounts and the due date; MAHSUP EDİLEN on some slips only.
    const bool offset = chance(r, 0.5);
    std::vector<std::string> heads = {"MATRAH", "TAHAKKUK EDEN"};
    if (offset) heads.push_back("MAHSUP EDİLEN");
    // Amount columns as wide as their longest header and a gap.
    const double code_w = 4 * size, kind_w = 8 * size, date_w = 6.5 * size;
    const double amount_w = text_width("TAHAKKUK EDEN", size, font) + 2 * size;
    heads.push_back("ÖDENECEK");
    const double top = y0 + 80;
    const double head_h = text_width("VERGİ KODU", size, font) + 8;
    const double pitch = 1.9 * size;
    const int rows = pick(r, 2, 4);
    const double width = code_w + kind_w + amount_w * static_cast<double>(heads.size()) + date_w;
    // The table starts where the page leaves room for it.
    const double tx = std::min(x0, f.p.width - 20 - width);
    const double height = head_h + pitch * (rows + 1) + 4;
    f.p.boxes.push_back({tx, top, width, height});
    if (chance(r, 0.7)) f.p.lines.push_back({tx, top + head_h, tx + width, top + head_h});

    std::vector<std::string> header = {"VERGİ KODU", "TÜRÜ"};
    const double head_y = top + head_h - 5;
    f.p.texts.push_back(
        {tx + code_w / 2 + size / 3, top + head_h - 4, "VERGİ KODU", size, font, 0, true});
    f.p.texts.push_back({tx + code_w + 3, head_y, "TÜRÜ", size, font});
    double x = tx + code_w + kind_w;
    for (const std::string& h : heads) {
        f.p.texts.push_back(right(x + amount_w - 3, head_y, h, size, font));
        header.push_back(h);
        x += amount_w;
    }
    f.p.texts.push_back({x + 3, head_y, "VADESİ", size, font});
    header.push_back("VADESİ");
    f.table.push_back(header);

    std::vector<long long> sums(heads.size(), 0);
    const int month = pick(r, 1, 12);
    double y = top + head_h + pitch;
    auto add_row = [&](const std::vector<std::string>& cells) {
        f.p.texts.push_back({tx + 3, y, cells[0], size, font});
        f.p.texts.push_back({tx + code_w + 3, y, cells[1], size, font});
        double ax = tx + code_w + kind_w;
        for (size_t k = 0; k < heads.size(); ++k, ax += amount_w)
            f.p.texts.push_back(right(ax + amount_w - 3, y, cells[2 + k], size, font));
        if (!cells.back().empty()) f.p.texts.push_back({ax + 3, y, cells.back(), size, font});
        f.table.push_back(cells);
        y += pitch;
    };
    for (int i = 0; i < rows; ++i) {
        const tax_kind& t = taxes[static_cast<size_t>(i)];
        const long long base = pick(r, 100000, 90000000) * 10LL;
        const long long due = base / 5, used = offset ? due / pick(r, 3, 9) : 0;
        std::vector<long long> v = {base, due};
        if (offset) v.push_back(used);
        v.push_back(due - used);
        std::vector<std::string> cells = {t.code, t.name};
        for (size_t k = 0; k < v.size(); ++k) {
            sums[k] += v[k];
            cells.push_back(money(v[k]));
        }
        cells.push_back(date(26, month));
        add_row(cells);
    }
    std::vector<std::string> total = {"", "TOPLAM"};
    for (long long s : sums) total.push_back(money(s));
    total.push_back("");
    add_row(total);
    return f;
}

form field_box_form(unsigned seed) {
    rng r(seed);
    form f;
    const std::string font = chance(r, 0.5) ? "" : "mono";
    const double size = pick(r, 14, 18) / 2.0;
    const double x0 = pick(r, 30, 60), y0 = pick(r, 40, 70);
    const double h = 2 * size + pick(r, 2, 6), gap = pick(r, 4, 8);
    f.p.texts.push_back({x0, y0, "ÖDEME BİLDİRİMİ", size + 4, bold_of(font)});
    // Lone fields: a label and its value, each in its own box, far from the table.
    const std::vector<std::vector<std::string>> lone = {
        {"VERGİ KİMLİK NO", std::to_string(pick(r, 1000000, 9999999)) + "123"},
        {"DÖNEM", date(1, pick(r, 1, 12))}};
    double y = y0 + 20;
    for (const auto& field : lone) {
        f.p.boxes.push_back({x0, y, 110, h});
        f.p.texts.push_back({x0 + 3, y + h - size / 2 - 2, field[0], size, font});
        f.p.boxes.push_back({x0 + 180, y, 110, h});
        f.p.texts.push_back({x0 + 183, y + h - size / 2 - 2, field[1], size, font});
        y += h + 3 * h;
    }

    std::vector<double> widths = {4 * size, 12 * size, 8 * size, 9 * size};
    std::vector<std::string> header = {"SIRA", "BELGE TÜRÜ", "TARİH", "TUTAR"};
    if (chance(r, 0.5)) {
        widths.insert(widths.begin() + 3, 7 * size);
        header.insert(header.begin() + 3, "ADET");
    }
    const std::vector<std::string> kinds = {"FATURA", "SERBEST MESLEK MAKBUZU", "GİDER PUSULASI",
                                            "MÜSTAHSİL MAKBUZU", "İADE FATURASI"};
    f.table.push_back(header);
    const int rows = pick(r, 2, 5);
    for (int i = 0; i < rows; ++i) {
        std::vector<std::string> row = {std::to_string(i + 1), one_of(r, kinds),
                                        date(pick(r, 1, 28), pick(r, 1, 12))};
        if (header.size() == 5) row.push_back(std::to_string(pick(r, 1, 40)));
        row.push_back(money(pick(r, 1000, 9000000)));
        f.table.push_back(row);
    }
    // Each column as wide as its longest entry and a margin.
    for (const auto& row : f.table)
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], text_width(row[c], size, font) + 8);
    y += h;
    for (const auto& row : f.table) {
        double x = x0;
        for (size_t c = 0; c < row.size(); ++c) {
            f.p.boxes.push_back({x, y, widths[c], h});
            f.p.texts.push_back({x + 3, y + h - size / 2 - 2, row[c], size, font});
            x += widths[c] + gap;
        }
        y += h + gap;
    }
    return f;
}

form card_summary(unsigned seed) {
    rng r(seed);
    form f;
    const std::string font = chance(r, 0.5) ? "" : "serif";
    const double size = pick(r, 14, 18) / 2.0;
    const double x0 = pick(r, 30, 60), y0 = pick(r, 40, 90);
    f.p.texts.push_back({x0, y0, "HESAP ÖZETİ / Account Summary", size + 3, bold_of(font)});
    const std::vector<std::string> labels = {
        "Önceki Dönem Borcu", "Ödemeler",     "Harcamalar",          "Faiz", "BSMV", "KKDF",
        "Dönem Borcu",        "Asgari Ödeme", "Kullanılabilir Limit"};
    std::vector<std::string> header = {"", "Önceki Ekstre", "Bu Ekstre"};
    if (chance(r, 0.5)) header.push_back("Fark");
    f.table.push_back(header);
    for (const std::string& l : labels) {
        std::vector<std::string> row = {l};
        for (size_t c = 1; c < header.size(); ++c) row.push_back(money(pick(r, 0, 9000000)));
        f.table.push_back(row);
    }
    const double label_w = text_width("Kullanılabilir Limit", size, font) + 2 * size;
    const double value_w = text_width("Önceki Ekstre", size, font) + 2 * size;
    const double pitch = 2 * size, top = y0 + 14;
    const double width = label_w + value_w * static_cast<double>(header.size() - 1);
    for (size_t i = 0; i <= f.table.size(); ++i) {
        const double y = top + pitch * static_cast<double>(i);
        f.p.lines.push_back({x0, y, x0 + width, y, 0.5});
    }
    const double bottom = top + pitch * static_cast<double>(f.table.size());
    for (size_t c = 0; c + 1 < header.size(); ++c) {
        const double x = x0 + label_w + value_w * static_cast<double>(c);
        f.p.lines.push_back({x, top, x, bottom, 0.5});
    }
    for (size_t i = 0; i < f.table.size(); ++i) {
        const double y = top + pitch * static_cast<double>(i + 1) - size / 2 - 1;
        const auto& row = f.table[i];
        f.p.texts.push_back({x0 + 2, y, row[0], size, font});
        for (size_t c = 1; c < row.size(); ++c)
            f.p.texts.push_back(
                right(x0 + label_w + value_w * static_cast<double>(c) - 3, y, row[c], size, font));
    }
    return f;
}

}  // namespace fixture
