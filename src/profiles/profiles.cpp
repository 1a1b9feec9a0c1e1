// Supplier profiles. The only file that includes PCRE2.
#include "profiles/profiles.hpp"

#include <memory>
#include <stdexcept>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "cells/cells.hpp"
#include "cells/errors.hpp"

namespace profiles {

// A compiled pattern. Python-like semantics: `\d` and `\s` in their Unicode sense, `.` stops
// at a newline only, `$` also before a final newline.
struct pattern {
    std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> code{nullptr, &pcre2_code_free};
};

namespace {

enum class letter_case { exact, any };

// Compiles a pattern for the table. The table lives for the whole process, so its patterns do
// too: they are never freed, and threads still matching at exit find them intact.
const pattern* compile(const char* regex, letter_case lc = letter_case::exact) {
    std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> ctx{
        pcre2_compile_context_create(nullptr), &pcre2_compile_context_free};
    if (!ctx) throw std::bad_alloc();
    pcre2_set_newline(ctx.get(), PCRE2_NEWLINE_LF);
    uint32_t options = PCRE2_UTF | PCRE2_UCP;
    if (lc == letter_case::any) options |= PCRE2_CASELESS;
    int err = 0;
    PCRE2_SIZE offset = 0;
    auto* p = new pattern;
    p->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(regex), PCRE2_ZERO_TERMINATED, options,
                                &err, &offset, ctx.get()));
    if (!p->code) {
        PCRE2_UCHAR msg[256];
        pcre2_get_error_message(err, msg, sizeof msg);
        delete p;
        throw std::runtime_error("profile pattern " + std::string(regex) + ": " +
                                 reinterpret_cast<const char*>(msg));
    }
    return p;
}

// True when the pattern matches `text`, anywhere or only at its start. Match data is made per
// call, so threads share nothing but the compiled pattern. A text that is not valid UTF-8
// matches nothing.
bool matches(const pattern& p, const std::string& text, bool at_start) {
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> md{
        pcre2_match_data_create_from_pattern(p.code.get(), nullptr), &pcre2_match_data_free};
    if (!md) throw std::bad_alloc();
    const int rc = pcre2_match(p.code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                               0, at_start ? PCRE2_ANCHORED : 0, md.get(), nullptr);
    return rc >= 0;
}

// The first n characters (code points) of a UTF-8 text.
std::string first_chars(const std::string& s, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (count++ == n) return s.substr(0, i);
    }
    return s;
}

const pattern& required(const pattern* p, const profile& pr, const char* field) {
    if (!p) throw std::invalid_argument("profile " + pr.name + " has no " + field);
    return *p;
}

}  // namespace

const std::vector<profile>& PROFILES() {
    // Built once, on first use, and never destroyed. A supplier whose signature would also be
    // found in another supplier's documents must stand after that supplier.
    static const auto* table = new std::vector<profile>{
        {
            .name = "AutoPower Akü",
            .signature = compile("AUTOPOWER", letter_case::any),
            .headers = {"ETN Kodu", "AutoPower No", "Amper (Ah)", "CCA (-18°C)", "Uzunluk",
                        "Genişlik", "Yükseklik", "Kutu Tabanı", "Kutup Başı", "Akü Ağırlığı",
                        "Düzen", "Kutu Tipi", "Fiyat (KDV Dahil)", "Depozito"},
            .data = compile(R"(^\d{3}\s?\d{3}\s?\d{3}$)"),
            .data_col = 0,
            .section = compile("AUTOPOWER.*(Volt|EFB|AGM|START)", letter_case::any),
        },
    };
    return *table;
}

const profile* detect(const std::string& full_text) {
    for (const profile& p : PROFILES())
        if (matches(required(p.signature, p, "signature"), full_text, false)) return &p;
    return nullptr;
}

std::vector<cells::sheet> apply(const profile& p, const std::vector<cells::sheet>& sheets) {
    const pattern& data = required(p.data, p, "data pattern");
    const std::size_t n = p.headers.size();
    cells::grid rows{p.headers};
    for (const cells::sheet& s : sheets) {
        for (const auto& row : s.rows) {
            if (row.empty()) continue;
            const bool has_key =
                p.data_col >= 0 && static_cast<std::size_t>(p.data_col) < row.size();
            const std::string key =
                has_key ? cells::trim(row[static_cast<std::size_t>(p.data_col)]) : "";
            if (matches(data, key, true)) {
                // Cells by position: a longer row is cut, a shorter one filled up.
                std::vector<std::string> out(n);
                for (std::size_t i = 0; i < n && i < row.size(); ++i) out[i] = cells::trim(row[i]);
                rows.push_back(std::move(out));
            } else if (p.section && matches(*p.section, key, false)) {
                std::vector<std::string> out(n > 0 ? n : 1);
                out[0] = key;
                rows.push_back(std::move(out));
            }
        }
    }
    return {cells::sheet{.name = first_chars(p.name, cells::MAX_TITLE_LENGTH),
                         .rows = std::move(rows),
                         .kind = "profil"}};
}

void profile_pass(const std::string& document_text, std::vector<cells::sheet>& sheets,
                  std::optional<std::string>& profile_name) {
    try {
        const profile* p = detect(document_text);
        if (!p) return;
        auto replaced = profiles::apply(*p, sheets);
        if (replaced.empty() || replaced.front().rows.size() <= 1) return;
        std::string name = p->name;
        // Nothing below can fail, so the pass never leaves the sheets half replaced.
        sheets = std::move(replaced);
        profile_name = std::move(name);
    } catch (...) {
        // The pass is optional: on any failure the earlier stages' sheets stand.
        cells::log_failure("Tedarikçi biçimi uygulanamadı", cells::current_reason());
    }
}

}  // namespace profiles
