// Running the Tesseract program on rendered pages, and the OCR pass of an extraction.
#include "ocr/ocr.hpp"
#include "ocr_stages.hpp"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <semaphore>
#include <sstream>
#include <system_error>
#include <thread>

#include "cells/grid.hpp"
#include "cells/limits.hpp"
#include "platform/platform.hpp"

namespace engine {

namespace {

namespace fs = std::filesystem;

const char* const FALLBACK_LANG = "eng";
// Below this mean word confidence a region is read a second time in another segmentation mode.
constexpr double DOUBTFUL_CONF = 80;

bool entry_exists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool folder_exists(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string locate_tesseract() {
    const char* homebrew = "/opt/homebrew/bin/tesseract";
    if (entry_exists(homebrew)) return homebrew;
    return platform::find_in_path("tesseract");
}

// The environment is written here once, while the program starts and before any thread or
// child process exists, so nothing can read it while it changes. A user's values are kept.
bool settle_environment() {
    if (folder_exists(_TESSDATA)) ::setenv("TESSDATA_PREFIX", _TESSDATA, 0);
    // One thread per recognition is as fast on small machines, and several can run at once.
    ::setenv("OMP_THREAD_LIMIT", "1", 0);
    _TESS();
    return true;
}
[[maybe_unused]] const bool settled_at_start = settle_environment();

// Tesseract processes of the whole program, all extractions together: one per core.
unsigned cores() { return std::max(1u, std::thread::hardware_concurrency()); }
std::counting_semaphore<256>& tesseract_slots() {
    static std::counting_semaphore<256> slots(static_cast<std::ptrdiff_t>(std::min(256u, cores())));
    return slots;
}

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

// Tesseract's TSV: level page_num block_num par_num line_num word_num left top width height
// conf text. Throws when the output is not that.
std::vector<ocr_word> parse_tsv(const std::string& tsv) {
    std::istringstream in(tsv);
    std::string line;
    if (!std::getline(in, line) || line.rfind("level\t", 0) != 0) {
        throw std::runtime_error("tesseract: no TSV");
    }
    std::vector<ocr_word> words;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.rfind("level\t", 0) == 0) continue;
        const auto f = split_tabs(line);
        if (f.size() < 11) throw std::runtime_error("tesseract: short TSV row");
        ocr_word w;
        w.image = std::stoi(f[1]);
        w.block_num = std::stoi(f[2]);
        w.par_num = std::stoi(f[3]);
        w.line_num = std::stoi(f[4]);
        w.left = std::stoi(f[6]);
        w.top = std::stoi(f[7]);
        w.width = std::stoi(f[8]);
        w.height = std::stoi(f[9]);
        w.conf = std::stod(f[10]);
        if (f.size() > 11) w.text = f[11];
        words.push_back(std::move(w));
    }
    return words;
}

// A private folder for one page's images, removed with them.
struct scratch_dir {
    fs::path path;
    scratch_dir() {
        std::random_device rd;
        for (int i = 0; i < 100 && path.empty(); ++i) {
            fs::path p = fs::temp_directory_path() / ("varneko-ocr-" + std::to_string(rd()));
            if (fs::create_directory(p)) path = p;
        }
        if (path.empty()) throw std::runtime_error("tesseract: no scratch folder");
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
    }
    ~scratch_dir() {
        if (std::getenv("OCRDBG")) { std::fprintf(stderr, "kept %s\n", path.c_str()); return; } // TEMPDBG
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
};

void write_file(const fs::path& p, const std::string& bytes) {
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) throw std::runtime_error("tesseract: cannot write " + p.string());
    const size_t n = std::fwrite(bytes.data(), 1, bytes.size(), f);
    if (std::fclose(f) != 0 || n != bytes.size()) throw std::runtime_error("tesseract: cannot write " + p.string());
}

// One run of the program over the listed images (1-based positions in the word data).
std::optional<std::vector<ocr_word>> recognise(const fs::path& list, const char* lang, const char* psm) {
    try {
        tesseract_slots().acquire();
        struct release {
            ~release() { tesseract_slots().release(); }
        } on_exit;
        auto r = platform::run_capture({_TESS(), list.string(), "stdout", "-l", lang, "--psm", psm, "-c",
                                        "preserve_interword_spaces=1", "tsv"},
                                       "");
        if (r.exit_code != 0) return std::nullopt;
        return parse_tsv(r.out);
    } catch (...) {
        return std::nullopt;
    }
}

// The images' words by image, Turkish and English first, English alone when that fails.
std::optional<std::vector<std::vector<ocr_word>>> recognise_all(const scratch_dir& dir,
                                                                const std::vector<std::string>& files,
                                                                const char* psm, const std::string& tag) {
    if (files.empty()) return std::vector<std::vector<ocr_word>>{};
    const fs::path list = dir.path / ("list-" + tag + ".txt");
    std::string text;
    for (const auto& f : files) text += f + "\n";
    write_file(list, text);
    auto words = recognise(list, _OCR_LANG, psm);
    if (!words) words = recognise(list, FALLBACK_LANG, psm);
    if (!words) return std::nullopt;
    std::vector<std::vector<ocr_word>> by_image(files.size());
    for (auto& w : *words)
        if (w.image >= 1 && static_cast<size_t>(w.image) <= files.size() && !trim(w.text).empty())
            by_image[static_cast<size_t>(w.image) - 1].push_back(std::move(w));
    return by_image;
}

double mean_conf(const std::vector<ocr_word>& words) {
    double sum = 0;
    int n = 0;
    for (const auto& w : words)
        if (w.conf >= 0) sum += w.conf, ++n;
    return n ? sum / n : -1;
}

// What one image of the page stands for: a table cell, or the page outside the tables.
struct piece {
    int table = -1, row = 0, col = 0;
    bool one_line = false;
    int x = 0, y = 0;  // where the image's top-left corner lies on the page
};

// Cells that break their column's pattern: a column of rates, amounts or dates with a cell
// that does not look like one ("Yol" where "%1" stands, an amount whose "₺" was dropped) is
// read again as a raw line, without the dictionary's word guesses, and the new reading is kept
// when it fits the column.
void reread_odd_cells(const scratch_dir& dir, const std::vector<std::string>& files,
                      const std::vector<piece>& pieces, const ink_map& ink, std::vector<std::string>& texts) {
    std::map<std::pair<int, int>, std::map<value_shape, int>> counts;  // by table and column
    for (size_t i = 0; i < files.size(); ++i)
        if (pieces[i].table >= 0 && !texts[i].empty()) ++counts[{pieces[i].table, pieces[i].col}][_shape(texts[i])];
    std::vector<std::string> again;
    std::vector<size_t> which;
    std::vector<value_shape> wanted;
    for (size_t i = 0; i < files.size(); ++i) {
        if (pieces[i].table < 0 || texts[i].empty()) continue;
        const auto& c = counts[{pieces[i].table, pieces[i].col}];
        int total = 0;
        std::pair<value_shape, int> best{value_shape::other, 0};
        for (const auto& [shape, n] : c) {
            total += n;
            if (n > best.second) best = {shape, n};
        }
        if (best.first == value_shape::other || best.second * 5 < total * 3) continue;
        if (_shape(texts[i]) == best.first) continue;
        again.push_back(files[i]);
        which.push_back(i);
        wanted.push_back(best.first);
    }
    auto raw = recognise_all(dir, again, "13", "d");
    if (!raw) return;
    for (size_t k = 0; k < which.size(); ++k) {
        for (auto& w : (*raw)[k]) w.left += pieces[which[k]].x, w.top += pieces[which[k]].y;
        std::string text = _cell_text((*raw)[k], &ink);
        if (_shape(text) == wanted[k]) texts[which[k]] = std::move(text);
    }
}

}  // namespace

const std::string& _TESS() {
    static const std::string path = locate_tesseract();
    return path;
}

bool ocr_available() { return entry_exists(_TESS()); }

double _ocr_dpi(double width_pt, double height_pt, int dpi) {
    const double inches = (width_pt / 72.0) * (height_pt / 72.0);
    if (!(inches > 0)) return dpi;
    const double fit = std::sqrt(limits::MAX_OCR_PIXELS / inches);
    return std::min(static_cast<double>(dpi), std::floor(fit));
}

grid _ocr_image_rows(gray_image img, int dpi) {
    const pixel_box whole{0, 0, img.width, img.height};
    if (_ink(img, whole) < 20) return {};
    const double skew = _estimate_skew(img);
    if (std::abs(skew) >= 0.05) img = _rotate(img, skew);
    _clean_background(img);
    const rule_lines rules = _find_rules(img, dpi);
    const std::vector<ruled_table> tables = _rules_to_tables(rules, dpi);
    _erase_rules(img, rules);
    if (std::getenv("OCRDBG")) { // TEMPDBG
        std::fprintf(stderr, "skew %.2f dpi %d H %zu V %zu tables %zu\n", skew, dpi, rules.horizontal.size(), rules.vertical.size(), tables.size());
        for (auto& h : rules.horizontal) std::fprintf(stderr, " H at %d %d-%d t%d\n", h.at, h.from, h.to, h.thick);
        for (auto& h : rules.vertical) std::fprintf(stderr, " V at %d %d-%d t%d\n", h.at, h.from, h.to, h.thick);
        for (auto& t : tables) std::fprintf(stderr, " T %dx%d\n", t.rows, t.cols);
    }

    // Every cell that holds ink is an image of its own; what lies outside the tables is one more.
    scratch_dir dir;
    std::vector<std::string> files;
    std::vector<piece> pieces;
    const int pad = std::max(8, dpi / 25);
    for (size_t t = 0; t < tables.size(); ++t) {
        for (const auto& c : tables[t].cells) {
            if (_ink(img, c.box) < 8) continue;
            files.push_back((dir.path / ("c" + std::to_string(files.size()) + ".pgm")).string());
            write_file(files.back(), _pgm(img, c.box, pad));
            pieces.push_back({static_cast<int>(t), c.row, c.col, c.box.y1 - c.box.y0 < dpi * 3 / 10,
                              std::max(0, c.box.x0) - pad, std::max(0, c.box.y0) - pad});
        }
    }
    ink_map ink{img.width, img.height, std::vector<bool>(img.px.size())};
    for (size_t i = 0; i < img.px.size(); ++i) ink.dark[i] = img.px[i] < 128;
    for (const auto& t : tables)
        for (int y = std::max(0, t.box.y0 - 4); y < std::min(img.height, t.box.y1 + 4); ++y)
            std::fill_n(&img.px[static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(std::max(0, t.box.x0 - 4))],
                        std::min(img.width, t.box.x1 + 4) - std::max(0, t.box.x0 - 4), 255);
    if (_ink(img, whole) >= 20) {
        files.push_back((dir.path / "rest.pgm").string());
        write_file(files.back(), _pgm(img, whole, 0));
        pieces.push_back({});
    }
    img = {};  // the page image goes before recognition: only its pieces on disk remain

    auto first = recognise_all(dir, files, "6", "a");
    if (!first) return {};
    std::vector<std::vector<ocr_word>>& words = *first;
    // Regions that read badly as one uniform block get a second reading: a single line of
    // text for one-line cells, lines of varying size for the rest; the surer reading stays.
    for (const bool one_line : {true, false}) {
        std::vector<std::string> again;
        std::vector<size_t> which;
        for (size_t i = 0; i < files.size(); ++i) {
            if (pieces[i].one_line != one_line || mean_conf(words[i]) >= DOUBTFUL_CONF) continue;
            again.push_back(files[i]);
            which.push_back(i);
        }
        auto second = recognise_all(dir, again, one_line ? "7" : "4", one_line ? "b" : "c");
        if (!second) continue;
        for (size_t k = 0; k < which.size(); ++k)
            if (mean_conf((*second)[k]) > mean_conf(words[which[k]])) words[which[k]] = std::move((*second)[k]);
    }

    // Stretches of the page top to bottom: the text between tables, and each table.
    struct stretch {
        int top = 0;
        grid rows;
    };
    std::vector<stretch> stretches;
    std::vector<grid> table_rows;
    for (const auto& t : tables) table_rows.emplace_back(static_cast<size_t>(t.rows), std::vector<std::string>(static_cast<size_t>(t.cols)));
    std::map<size_t, std::vector<ocr_word>> between;  // by how many tables lie above
    std::vector<std::string> cell_texts(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        const piece& p = pieces[i];
        for (auto& w : words[i]) w.left += p.x, w.top += p.y;
        if (p.table >= 0) {
            cell_texts[i] = _cell_text(words[i], &ink);
            continue;
        }
        for (const auto& w : words[i]) {
            const double centre = w.top + w.height / 2.0;
            size_t above = 0;
            for (const auto& t : tables) above += t.box.y1 <= centre;
            between[above].push_back(w);
        }
    }
    reread_odd_cells(dir, files, pieces, ink, cell_texts);
    for (size_t i = 0; i < files.size(); ++i) {
        const piece& p = pieces[i];
        if (p.table >= 0)
            table_rows[static_cast<size_t>(p.table)][static_cast<size_t>(p.row)][static_cast<size_t>(p.col)] = cell_texts[i];
    }
    for (size_t t = 0; t < tables.size(); ++t) stretches.push_back({tables[t].box.y0, std::move(table_rows[t])});
    for (auto& [above, ws] : between) {
        int top = ws.front().top;
        for (const auto& w : ws) top = std::min(top, w.top);
        stretches.push_back({top, _rows_from_words(ws, &ink)});
    }
    std::stable_sort(stretches.begin(), stretches.end(), [](const stretch& a, const stretch& b) { return a.top < b.top; });
    grid rows;
    size_t width = 0;
    for (auto& s : stretches)
        for (auto& r : s.rows) {
            width = std::max(width, r.size());
            rows.push_back(std::move(r));
        }
    for (auto& r : rows) r.resize(width);
    return rows;
}

namespace {

// Page idx in grey at `dpi` or, for a page too large for the pixel cap, the lower resolution
// that fits (`used`).
gray_image render(const pdf_document& doc, int idx, int dpi, int& used) {
    const rect box = pdf_page_box(doc, idx);
    used = static_cast<int>(_ocr_dpi(box.x1 - box.x0, box.y1 - box.y0, dpi));
    return _to_gray(pdf_render_rgb(doc, idx, used / 72.0));
}

}  // namespace

grid _ocr_page_rows(const pdf_document& doc, int idx, int dpi) {
    int used = dpi;
    gray_image img = render(doc, idx, dpi, used);
    return _ocr_image_rows(std::move(img), used);
}

void ocr_pass(const std::string& path, const std::vector<int>& pages, std::vector<sheet>& sheets,
              bool& ocr_used, const std::function<bool()>& should_stop) {
    {
        const pdf_document doc = pdf_open(path);
        std::mutex doc_lock;  // one MuPDF document: rendered from one thread at a time
        struct outcome {
            bool done = false;
            grid rows;
            std::exception_ptr failure;
        };
        std::vector<outcome> results(pages.size());
        std::mutex next_lock;
        size_t next = 0;
        bool failed = false;
        // A worker per core: pages in memory at once are bounded by the workers, and results
        // land by page index, so the sheets keep page order whatever finishes first.
        auto work = [&] {
            while (true) {
                size_t i;
                {
                    std::lock_guard lock(next_lock);
                    if (failed || next >= pages.size() || (should_stop && should_stop())) return;
                    i = next++;
                }
                try {
                    gray_image img;
                    int used = 300;
                    {
                        std::lock_guard lock(doc_lock);
                        img = render(doc, pages[i] - 1, 300, used);
                    }
                    results[i].rows = _clean_grid(_ocr_image_rows(std::move(img), used));
                    results[i].done = true;
                } catch (...) {
                    results[i].failure = std::current_exception();
                    std::lock_guard lock(next_lock);
                    failed = true;
                }
            }
        };
        const size_t workers = std::min<size_t>(cores(), pages.size());
        std::vector<std::thread> threads;
        try {
            for (size_t k = 1; k < workers; ++k) threads.emplace_back(work);
        } catch (const std::system_error&) {
            // No thread to be had: the pages are read here, one after another.
        }
        work();
        for (auto& t : threads) t.join();
        for (size_t i = 0; i < pages.size(); ++i) {
            if (results[i].failure) std::rethrow_exception(results[i].failure);
            if (!results[i].done) break;  // stopped before this page
            if (results[i].rows.empty()) continue;
            sheets.push_back({_sheet_name("S" + std::to_string(pages[i]) + "-ocr"), std::move(results[i].rows), "ocr"});
            ocr_used = true;
        }
    }
    _sort_by_page(sheets);
}

}  // namespace engine
