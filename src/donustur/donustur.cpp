// Batch conversion: its own simple reading rules (the reader's tables as they are, else the
// page's plain text), one workbook per PDF, and a console report a person can follow.
#include "donustur/donustur.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "platform/files.hpp"
#include "cells/names.hpp"
#include "cells/sheet.hpp"
#include "reader/pdf.hpp"
#include "platform/platform.hpp"
#include "cells/utf8.hpp"

namespace fs = std::filesystem;

namespace donustur {

namespace {

const engine::font_style TEXT_HEADING_FONT{.bold = true, .italic = true, .color = 0x888888};
constexpr double TEXT_COLUMN_WIDTH = 100;

std::string file_name(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string cut_title(const std::string& title) {
    return std::string(engine::utf8::prefix(title, engine::MAX_TITLE_LENGTH));
}

// The input folder's "*.pdf" and "*.PDF" entries (letter case counts, no hidden names),
// sorted by full path in character-code order.
std::vector<std::string> folder_inputs(const std::string& in_dir) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(in_dir, ec)) {
        const std::string name = e.path().filename().string();
        if (fnmatch("*.pdf", name.c_str(), FNM_PERIOD) == 0 ||
            fnmatch("*.PDF", name.c_str(), FNM_PERIOD) == 0) {
            found.push_back(e.path().string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string tag(const conversion& c) {
    if (c.total_tables > 0) return std::to_string(c.total_tables) + " tablo";
    if (c.total_text_rows > 0) return std::to_string(c.total_text_rows) + " metin satırı";
    return "boş/taranmış";
}

void say(const std::string& line) { std::cout << line << '\n' << std::flush; }

}  // namespace

std::string VERI_KOK() {
    if (platform::is_packaged()) return platform::home_dir() + "/Documents/Varneko";
    return platform::program_dir();
}
std::string IN_DIR() { return VERI_KOK() + "/PDF buraya at"; }
std::string OUT_DIR() { return VERI_KOK() + "/Excel ciktilar"; }

engine::cell_value _clean(const engine::cell_value& v) { return engine::clean(v); }

void _style_sheet(engine::sheet_plan& ws, std::size_t ncols, bool header_written) {
    engine::style_sheet(ws, ncols, header_written);
}

conversion convert_one(const std::string& pdf_path, const std::string& out_dir) {
    conversion result;
    engine::workbook_plan plan;
    std::deque<engine::value_grid> storage;  // the plan's rows point into these
    {
        const engine::pdf_document doc = engine::pdf_open(pdf_path);
        const int pages = engine::pdf_page_count(doc);
        if (const int claimed = engine::pdf_claimed_page_count(doc); claimed > pages)
            result.missing_pages = std::pair(pages + 1, claimed);
        for (int i = 0; i < pages; ++i) {
            const int pi = i + 1;
            const engine::page_content content = engine::pdf_read_page(doc, i);
            const auto tables = engine::find_tables(content);
            if (!tables.empty()) {
                for (size_t ti = 0; ti < tables.size(); ++ti) {
                    const auto& table = tables[ti];
                    if (table.empty()) continue;  // still counts for the positions
                    engine::value_grid& rows = storage.emplace_back();
                    for (const auto& r : table) {
                        engine::value_row row;
                        row.reserve(r.size());
                        for (const auto& c : r) {
                            row.push_back(_clean(c ? engine::cell_value(*c) : engine::cell_value()));
                        }
                        rows.push_back(std::move(row));
                    }
                    std::string title = "S" + std::to_string(pi);
                    if (tables.size() > 1) title += "-T" + std::to_string(ti + 1);
                    engine::sheet_plan ws{.title = cut_title(title), .rows = rows};
                    _style_sheet(ws, rows.front().size(), engine::header_row(rows.front()));
                    plan.sheets.push_back(std::move(ws));
                    ++result.total_tables;
                }
                continue;  // a table page never gives a text sheet
            }
            const std::string text = engine::plain_text(engine::glyphs_to_lines(content.glyphs));
            engine::value_grid& rows = storage.emplace_back();
            rows.push_back({std::string("Sayfa ") + std::to_string(pi) + " — metin (tablo bulunamadı)"});
            size_t start = 0;
            while (start <= text.size()) {
                size_t nl = text.find('\n', start);
                if (nl == std::string::npos) nl = text.size();
                std::string line = text.substr(start, nl - start);
                if (!engine::trim(line).empty()) rows.push_back({std::move(line)});
                start = nl + 1;
            }
            if (rows.size() == 1) {
                storage.pop_back();
                continue;
            }
            result.total_text_rows += static_cast<int>(rows.size() - 1);
            plan.sheets.push_back({.title = cut_title("S" + std::to_string(pi) + "-metin"),
                                   .rows = rows,
                                   .widths = {{0, TEXT_COLUMN_WIDTH}},
                                   .fonts = {{{0, 0}, TEXT_HEADING_FONT}}});
        }
    }
    if (plan.sheets.empty()) {
        engine::value_grid& rows = storage.emplace_back();
        rows = {{std::string("Bu PDF'ten metin/tablo okunamadi.")},
                {std::string("Muhtemelen TARANMIS (resim) PDF — OCR gerekiyor.")},
                {std::string("Dalkon'a 'OCR ekleyelim' de.")}};
        plan.sheets.push_back({.title = "BOS", .rows = rows});
    }
    const std::string bytes = engine::write_workbook(plan);
    // The free name is taken in one step with creating the file, so two runs at the same
    // time never replace each other's workbook.
    const std::string name = engine::base_name(pdf_path);
    result.path = platform::write_new_file(
        [&](int k) { return out_dir + "/" + name + (k < 2 ? "" : " (" + std::to_string(k) + ")") + ".xlsx"; },
        bytes);
    return result;
}

int main(const std::vector<std::string>& args) {
    const std::string in_dir = IN_DIR(), out_dir = OUT_DIR();
    try {
        fs::create_directories(in_dir);
        fs::create_directories(out_dir);
    } catch (const std::exception& e) {
        std::cerr << "Klasör oluşturulamadı: " << e.what() << '\n';
        return 1;
    }

    std::vector<std::string> inputs;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string l = lower(args[i]);
        if (l.size() >= 4 && l.compare(l.size() - 4, 4, ".pdf") == 0) inputs.push_back(args[i]);
    }
    if (inputs.empty()) inputs = folder_inputs(in_dir);

    if (inputs.empty()) {
        say("");
        say("  ⚠️  Çevrilecek PDF yok.");
        say("  → Şu klasöre PDF at:  " + in_dir);
        say("");
        return 0;
    }
    say("");
    say("  " + std::to_string(inputs.size()) + " PDF bulundu. Başlıyorum...");
    say("");
    size_t ok = 0;
    for (const auto& input : inputs) {
        try {
            const conversion c = convert_one(input, out_dir);
            say("  ✅ " + file_name(input) + "  →  " + file_name(c.path) + "   (" + tag(c) + ")");
            if (const auto& m = c.missing_pages) say("     ⚠️  " + engine::missing_pages_text(m->first, m->second));
            ++ok;
        } catch (const std::exception& e) {
            say("  ❌ " + file_name(input) + "  —  HATA: " + e.what());
        }
    }
    say("");
    say("  Bitti: " + std::to_string(ok) + "/" + std::to_string(inputs.size()) + " başarılı.");
    say("  Excel dosyaları:  " + out_dir);
    say("");
    return 0;
}

}  // namespace donustur
