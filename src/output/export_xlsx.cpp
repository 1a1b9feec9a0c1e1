// write_workbook on libxlsxwriter: the only file that includes it. Its errors become
// std::runtime_error here.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "cells/cell_view.hpp"
#include "cells/dates.hpp"
#include "cells/utf8.hpp"
#include "output/xlsx_plan.hpp"

namespace output {

using cells::as_view;
using cells::cell_value;
using cells::cell_view;
using cells::clean_view;
using cells::MAX_TITLE_LENGTH;
using cells::parse_date;
using cells::value_row;
namespace utf8 = cells::utf8;

namespace fs = std::filesystem;

namespace {

// Turns a workbook_plan into an .xlsx file at a path, or into the file's bytes. write_workbook
// checks every title before it creates a file, lets the library write into a temporary one, and
// then renames that over the target or reads it back. write_sheet goes through the cells in row
// and column order, takes each format from a format_cache shared by the whole workbook, and hands
// the value to write_date or write_value. Errors leave as exceptions, so cleaning up rests on the
// destructors of temp_file and workbook_ptr.
[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

std::string quoted(const std::string& title) { return "\"" + title + "\""; }

// Positions are zero-based in the plan but shown as Excel names: {0, 2} is reported as C1.
std::string where(const std::string& title, cell_pos at) {
    return quoted(title) + " sayfasının " + cell_name(at) + " hücresi";
}

// Pads to at least four hex digits, so code point 1 reads "U+0001".
std::string hex_code(char32_t cp) {
    char buf[16];
    snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

// `used` holds the folded titles of the sheets checked so far, so one set has to serve the whole
// workbook. Validity is tested first because the length and the decoding loop below work on whole
// code points.
void check_title(const std::string& title, std::set<std::string>& used) {
    if (title.empty()) fail("Sayfa adı boş olamaz.");
    if (!utf8::valid(title)) fail("Sayfa adı geçerli UTF-8 değil: " + quoted(title));
    if (utf8::length(title) > MAX_TITLE_LENGTH) {
        fail("Sayfa adı " + std::to_string(MAX_TITLE_LENGTH) +
             " karakterden uzun olamaz: " + quoted(title));
    }
    for (char c : title) {
        if (std::string_view("\\*?:/[]").find(c) != std::string_view::npos) {
            fail("Sayfa adında \\ * ? : / [ ] karakterleri kullanılamaz: " + quoted(title));
        }
        // Without the cast, a signed char would make every byte of a non-ASCII letter negative and
        // so refuse it as a control character.
        if (static_cast<unsigned char>(c) < 0x20) {
            fail("Sayfa adında denetim karakteri olamaz: " + quoted(title));
        }
    }
    // U+FFFE and U+FFFF pass libxlsxwriter but make a workbook that no reader opens.
    for (std::size_t i = 0; i < title.size();) {
        const auto d = utf8::decode(title, i);
        if (d.cp == 0xFFFE || d.cp == 0xFFFF) {
            fail("Sayfa adında Excel dosyasının taşıyamadığı bir karakter (" + hex_code(d.cp) +
                 ") olamaz: " + quoted(title));
        }
        i += d.len;
    }
    if (title.front() == '\'' || title.back() == '\'') {
        fail("Sayfa adı kesme işaretiyle (') başlayamaz ya da bitemez: " + quoted(title));
    }
    // insert() reports false when the folded title is already there, which tests and records it in
    // one step.
    if (!used.insert(utf8::fold_case(title)).second) {
        fail("Sayfa adı iki kez kullanılmış (büyük/küçük harf farkı sayılmaz): " + quoted(title));
    }
}

// Refuses what a cell of the format cannot hold. Returns the text as the file must carry it
// when that differs from `s`, else nothing.
std::optional<std::string> checked_text(std::string_view s, const std::string& title, cell_pos at) {
    // Counts code points, not bytes: the loop header adds one per character, also after
    // `continue`, while the body moves `i` by the character's bytes.
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++count) {
        const auto b = static_cast<unsigned char>(s[i]);
        // Plain ASCII skips the decoder, since it can be neither ill-formed nor one of the refused
        // characters. Bytes below 0x20 go on to the control test.
        if (b >= 0x20 && b < 0x80) {
            ++i;
            continue;
        }
        const auto d = utf8::decode(s, i);
        if (d.cp == utf8::INVALID) {
            fail(where(title, at) + " geçerli UTF-8 olmayan bir metin içeriyor.");
        }
        // Tab, line feed and carriage return are the only characters below U+0020 that XML 1.0
        // allows, and the sheet is stored as XML.
        const bool control = d.cp < 0x20 && d.cp != '\t' && d.cp != '\n' && d.cp != '\r';
        if (control || d.cp == 0xFFFE || d.cp == 0xFFFF) {
            fail(where(title, at) + " Excel dosyasının taşıyamadığı bir denetim karakteri (" +
                 hex_code(d.cp) + ") içeriyor.");
        }
        i += d.len;
    }
    if (count > MAX_TEXT_LENGTH) {
        fail(where(title, at) + " " + std::to_string(count) +
             " karakter içeriyor; bir hücre en çok 32767 karakter alabilir.");
    }
    // The format reads "_xHHHH_" as an escaped character: a literal one is written with its
    // underscore escaped, so that Excel shows the text as it was.
    if (s.find("_x") == std::string_view::npos) return std::nullopt;
    std::string out;
    out.reserve(s.size() + 16);
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The size test comes before the indexing, so s[i + 2] to s[i + 6] exist. Only the leading
        // underscore is replaced: "_x0041_" becomes "_x005F_x0041_". The closing underscore is
        // visited again as a possible start, so in "_x0041_x0042_" both sequences are escaped.
        const bool escape = s.compare(i, 2, "_x") == 0 && i + 6 < s.size() && s[i + 6] == '_' &&
                            std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
                            std::isxdigit(static_cast<unsigned char>(s[i + 3])) &&
                            std::isxdigit(static_cast<unsigned char>(s[i + 4])) &&
                            std::isxdigit(static_cast<unsigned char>(s[i + 5]));
        out += escape ? std::string("_x005F_") : std::string(1, s[i]);
    }
    return out;
}

// The library stores a width w as w plus its 5-pixel padding (w + 0.7109375 at the default
// font); taking the padding off first makes the file hold the width itself.
double library_width(double w) { return w >= 1 + 5.0 / 7 ? w - 5.0 / 7 : w; }

// The library takes colour 0 as "not set", so real black has to be passed as its own constant.
lxw_color_t library_color(std::uint32_t rgb) {
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

// Serves the paths where an exception leaves before workbook_close; after a normal close the
// pointer has already been released.
struct workbook_deleter {
    void operator()(lxw_workbook* wb) const { lxw_workbook_free(wb); }
};
using workbook_ptr = std::unique_ptr<lxw_workbook, workbook_deleter>;

// A file that is removed at the end of scope unless kept.
struct temp_file {
    std::string path;
    // Set only after the rename has succeeded; until then every way out of the scope removes the
    // file.
    bool keep = false;
    ~temp_file() {
        // An empty path means that no file was created yet. The result is not checked, as this may
        // run while another exception is on its way.
        if (!keep && !path.empty()) ::unlink(path.c_str());
    }
};

// A new empty file beside `target`, created with the permissions a new file gets there.
void create_beside(temp_file& tmp, const std::string& target) {
    const fs::path p(target);
    // A bare name such as "a.xlsx" has no parent path, so the current directory is used. Staying
    // in the target's directory keeps the later rename within one file system.
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
        std::string hidden = ".";
        hidden += p.filename().string();
        hidden += suffix;
        const std::string name = (dir / hidden).string();
        // O_EXCL makes the call fail with EEXIST when the name is taken, so an existing file is
        // not opened or truncated. The process's umask narrows 0666.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            // Recorded only once the file is ours; otherwise the destructor could unlink a file
            // that belongs to someone else.
            tmp.path = name;
            return;
        }
        // Only a name clash is worth another attempt. A missing directory or a lack of permission
        // ends here, reported under the target's name rather than the temporary one.
        if (errno != EEXIST) throw std::system_error(errno, std::system_category(), target);
    }
    throw std::system_error(EEXIST, std::system_category(), target);
}

void create_private(temp_file& tmp) {
    std::string name = (fs::temp_directory_path() / "varneko-xlsx-XXXXXX").string();
    // mkstemp fills in the X's in place, which is why `name` is not const, and creates the file
    // readable by its owner only.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw std::system_error(errno, std::system_category(), name);
    ::close(fd);
    tmp.path = name;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (!in) throw std::system_error(errno, std::system_category(), path);
    return ss.str();
}

// The number format of a date cell: the day as a Turkish Excel shows it, "31.12.2024".
constexpr int DATE_FORMAT = 4;
constexpr const char* DATE_NUMBER_FORMAT = "dd.mm.yyyy";

// The formats of one workbook, made on first use.
class format_cache {
  public:
    // The workbook is borrowed and owns the formats made from it, so no pointer from this cache
    // may be used after the workbook is closed.
    explicit format_cache(lxw_workbook* wb) : wb_(wb) {}

    // percent: 0 for none, else 1 + the decimals of a percent number format ("0%", "0.0%",
    // "0.00%"), or DATE_FORMAT for a date.
    lxw_format* get(bool header, bool border, const font_style* font, int percent = 0) {
        if (!font) {
            // A reference, so that a newly made format stays in the table. For a cell without
            // header, border or number format the slot stays null, and write_value then leaves an
            // empty cell out altogether.
            lxw_format*& slot = plain_[header][border][percent];
            if (!slot && (header || border || percent))
                slot = make(header, border, nullptr, percent);
            return slot;
        }
        for (const auto& [k, fmt] : custom_) {
            // All four parts must agree: the same font with and without a border needs two
            // formats.
            if (k.header == header && k.border == border && k.percent == percent && k.font == *font)
                return fmt;
        }
        lxw_format* fmt = make(header, border, font, percent);
        custom_.push_back({{header, border, percent, *font}, fmt});
        return fmt;
    }

  private:
    struct cache_key {
        bool header, border;
        int percent;
        font_style font;
    };

    lxw_format* make(bool header, bool border, const font_style* font, int percent) {
        lxw_format* f = workbook_add_format(wb_);
        if (!f) fail("Biçim oluşturulamadı.");
        static const char* const PERCENT[] = {"0%", "0.0%", "0.00%"};
        // DATE_FORMAT is above zero too, so it must be tested before the percent branch. There, 1
        // to 3 pick "0%" to "0.00%".
        if (percent == DATE_FORMAT)
            format_set_num_format(f, DATE_NUMBER_FORMAT);
        else if (percent > 0)
            format_set_num_format(f, PERCENT[std::min(percent, 3) - 1]);
        if (header) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_fg_color(f, library_color(HEADER_FILL.fg_color));
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            format_set_text_wrap(f);
        }
        // The cell's own font replaces HEADER_FONT as a whole rather than adding to it: a header
        // cell given only italic loses the bold and the white text, but keeps the fill, centring
        // and wrapping.
        const font_style* fs = font ? font : (header ? &HEADER_FONT : nullptr);
        if (fs) {
            if (fs->bold) format_set_bold(f);
            if (fs->italic) format_set_italic(f);
            if (fs->color) format_set_font_color(f, library_color(*fs->color));
            if (fs->size) format_set_font_size(f, *fs->size);
        }
        if (border) {
            format_set_left(f, LXW_BORDER_THIN);
            format_set_right(f, LXW_BORDER_THIN);
            format_set_top(f, LXW_BORDER_THIN);
            format_set_bottom(f, LXW_BORDER_THIN);
            format_set_left_color(f, library_color(BORDER.left.color));
            format_set_right_color(f, library_color(BORDER.right.color));
            format_set_top_color(f, library_color(BORDER.top.color));
            format_set_bottom_color(f, library_color(BORDER.bottom.color));
        }
        return f;
    }

    lxw_workbook* wb_;
    // Indexed by header, border and number format 0 to DATE_FORMAT; null means not made yet.
    lxw_format* plain_[2][2][DATE_FORMAT + 1] = {};
    std::vector<std::pair<cache_key, lxw_format*>> custom_;
};

void check(lxw_error err, const std::string& title, cell_pos at) {
    if (err != LXW_NO_ERROR) fail(where(title, at) + " yazılamadı: " + lxw_strerror(err));
}

void write_value(lxw_worksheet* ws, const cell_view& v, lxw_format* fmt, const std::string& title,
                 cell_pos at) {
    const auto row = static_cast<lxw_row_t>(at.row);
    const auto col = static_cast<lxw_col_t>(at.col);
    // An empty text fails this test and, like null, ends in the last branch.
    if (auto s = std::get_if<std::string_view>(&v); s && !s->empty()) {
        // Always a text cell: a text that starts with "=" is not a formula.
        const auto escaped = checked_text(*s, title, at);
        // The library takes a C string, so an unescaped view must be followed by a terminating NUL
        // in its buffer. A NUL inside the text has been refused by checked_text.
        check(worksheet_write_string(ws, row, col, escaped ? escaped->c_str() : s->data(), fmt),
              title, at);
    } else if (auto i = std::get_if<long long>(&v)) {
        check(worksheet_write_number(ws, row, col, static_cast<double>(*i), fmt), title, at);
    } else if (auto d = std::get_if<double>(&v)) {
        // NaN and infinity have no form in a number cell, so they are refused with the cell's
        // name.
        if (!std::isfinite(*d)) fail(where(title, at) + " sonlu olmayan bir sayı içeriyor.");
        check(worksheet_write_number(ws, row, col, *d, fmt), title, at);
    } else if (fmt) {
        // A blank cell exists only to carry a style, such as a border; without a format there is
        // nothing to store.
        check(worksheet_write_blank(ws, row, col, fmt), title, at);
    }
}

// For a number in a percent column: 1 + the decimals its percent shows (at most 2), so that
// 0.2 reads "%20" and 0.075 "%7,5" in a Turkish Excel; 0 for anything that is no number.
int percent_digits(const cell_view& v) {
    // A whole number is a whole percent: 1 shows as "%100".
    if (std::holds_alternative<long long>(v)) return 1;
    const double* d = std::get_if<double>(&v);
    if (!d || !std::isfinite(*d)) return 0;
    for (int decimals = 0; decimals < 2; ++decimals) {
        // For 0.075 the first round gives 7.5, which is not whole, and the second 75, which is, so
        // the result is 2. For 0.2 the first round gives 20 and the result is 1.
        const double shown = *d * 100.0 * std::pow(10.0, decimals);
        // The tolerance absorbs binary rounding (0.07 * 100 is not exactly 7) and grows with the
        // number, as the rounding error does.
        if (std::fabs(shown - std::round(shown)) < 1e-6 * std::max(1.0, std::fabs(shown)))
            return 1 + decimals;
    }
    // More decimals than two are only hidden by the format: 0.12344 shows as "%12,34" while the
    // cell keeps its full value.
    return 3;
}

// A text of a date column that reads as a date goes in as that day; false for any other value.
bool write_date(lxw_worksheet* ws, const cell_value& value, lxw_format* fmt,
                const std::string& title, cell_pos at) {
    // Looks at the value as it came, before any cleaning. On false nothing has been written, so
    // the caller can still write the cell the ordinary way.
    const auto* s = std::get_if<std::string>(&value);
    const auto day = s ? parse_date(*s) : std::nullopt;
    if (!day) return false;
    // Midnight, so the stored date serial is a whole number of days.
    lxw_datetime when{
        .year = day->year, .month = day->month, .day = day->day, .hour = 0, .min = 0, .sec = 0};
    check(worksheet_write_datetime(ws, static_cast<lxw_row_t>(at.row),
                                   static_cast<lxw_col_t>(at.col), &when, fmt),
          title, at);
    return true;
}

// The first entry for a position wins. The result points into the plan, and null means that the
// cell has no font of its own.
const font_style* font_at(const sheet_plan& plan, cell_pos at) {
    for (const auto& f : plan.fonts) {
        if (f.at == at) return &f.font;
    }
    return nullptr;
}

void write_sheet(lxw_workbook* wb, format_cache& formats, const sheet_plan& plan) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, plan.title.c_str());
    if (!ws) fail("Sayfa eklenemedi: " + quoted(plan.title));
    for (const auto& [col, width] : plan.widths) {
        const auto c = static_cast<lxw_col_t>(col);
        if (worksheet_set_column(ws, c, c, library_width(width), nullptr) != LXW_NO_ERROR) {
            fail("Sütun genişliği ayarlanamadı: " + quoted(plan.title));
        }
    }
    if (plan.freeze) {
        worksheet_freeze_panes(ws, static_cast<lxw_row_t>(plan.freeze->row),
                               static_cast<lxw_col_t>(plan.freeze->col));
    }
    // Rows go out in order with their final formats: the constant-memory mode needs both.
    const std::size_t nrows =
        std::max({plan.rows.size(), plan.border_rows, plan.header_cols > 0 ? 1 : std::size_t{0}});
    // One buffer serves the whole sheet. A view from clean_view may point into it, so each value
    // is written before the next one is cleaned.
    std::string scratch;
    for (std::size_t r = 0; r < nrows; ++r) {
        static const value_row no_values;
        // Rows past the data are still visited when the border or the header band reaches further;
        // they stand for rows without values.
        const value_row& values = r < plan.rows.size() ? plan.rows[r] : no_values;
        const std::size_t bordered = r < plan.border_rows ? plan.border_cols : 0;
        const std::size_t headed = r == 0 ? plan.header_cols : 0;
        // The widest of the three, so a row with two values inside a border of five columns still
        // gets three bordered blanks.
        const std::size_t ncells = std::max({values.size(), bordered, headed});
        for (std::size_t c = 0; c < ncells; ++c) {
            const cell_pos at{r, c};
            const font_style* font = plan.fonts.empty() ? nullptr : font_at(plan, at);
            if (c >= values.size()) {
                write_value(ws, cell_view{}, formats.get(c < headed, c < bordered, font),
                            plan.title, at);
                continue;
            }
            // Dates come before text and percent handling. A value that is no date, such as the
            // column's heading, falls through to the code below.
            if (!plan.date_cols.empty() && plan.date_cols.contains(c) &&
                write_date(ws, values[c], formats.get(c < headed, c < bordered, font, DATE_FORMAT),
                           plan.title, at))
                continue;
            // Columns marked as text skip the cleaning, so their values go out as typed.
            const cell_view v = plan.clean_on_write && !plan.text_cols.contains(c)
                                    ? clean_view(values[c], scratch)
                                    : as_view(values[c]);
            const bool pct = plan.percent_cols.contains(c) ||
                             (!plan.percent_cells.empty() && plan.percent_cells.contains({r, c}));
            // Chosen per value, so cells of one percent column can differ: 0.2 takes "0%" and
            // 0.075 takes "0.0%". A text gets 0 and no number format.
            const int percent = pct ? percent_digits(v) : 0;
            write_value(ws, v, formats.get(c < headed, c < bordered, font, percent), plan.title,
                        at);
        }
    }
}

}  // namespace

std::string write_workbook(const workbook_plan& plan, const std::optional<std::string>& path) {
    workbook_plan bos;
    // `book` may refer to `bos` before its sheet is added on the next line; both names mean the
    // same object, which lives until the function returns.
    const workbook_plan& book = plan.sheets.empty() ? bos : plan;
    if (plan.sheets.empty()) bos.sheets.push_back(sheet_plan{.title = "BOS"});

    std::set<std::string> used;
    for (const auto& ws : book.sheets) check_title(ws.title, used);

    const bool to_file = path && !path->empty();
    // Declared before the workbook so that it is destroyed after it: on an exception the library's
    // workbook is freed first and the file removed then.
    temp_file tmp;
    if (to_file) {
        create_beside(tmp, *path);
    } else {
        create_private(tmp);
    }

    lxw_workbook_options options{};
    // The library then writes each row out as the next begins instead of holding the sheet in
    // memory, so a row cannot be revisited.
    options.constant_memory = LXW_TRUE;
    workbook_ptr wb(workbook_new_opt(tmp.path.c_str(), &options));
    if (!wb) fail("Çalışma kitabı oluşturulamadı.");
    format_cache formats(wb.get());
    for (const auto& ws : book.sheets) write_sheet(wb.get(), formats, ws);

    // release() gives up ownership, or the deleter would free the workbook a second time. The
    // pointers in `formats` are dead from here on.
    const lxw_error err = workbook_close(wb.release());  // frees the workbook in any case
    if (err != LXW_NO_ERROR) {
        fail("Çalışma kitabı kaydedilemedi (" + (to_file ? *path : tmp.path) +
             "): " + lxw_strerror(err));
    }
    // Read only after the close, which is what assembles the .xlsx package. `keep` stays false, so
    // the temporary file goes when the function returns.
    if (!to_file) return read_all(tmp.path);
    std::error_code ec;
    // The rename replaces an existing file in one step, so a reader sees either the old workbook
    // or the complete new one. If it fails, the old file stays and the temporary one is removed.
    fs::rename(tmp.path, *path, ec);
    if (ec) throw std::system_error(ec, *path);
    tmp.keep = true;
    return *path;
}

}  // namespace output
