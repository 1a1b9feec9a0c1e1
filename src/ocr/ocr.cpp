// Running the Tesseract program on rendered pages, and the OCR pass of an extraction.
#include "ocr/ocr.hpp"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <semaphore>
#include <sstream>
#include <system_error>
#include <thread>

#include "cells/errors.hpp"
#include "cells/grid.hpp"
#include "cells/limits.hpp"
#include "cells/stop.hpp"
#include "ocr/page_sheets.hpp"
#include "ocr_stages.hpp"
#include "photo_stages.hpp"
#include "platform/platform.hpp"
#include "platform/shared_limit.hpp"
#include "platform/working_files.hpp"

namespace ocr {

using cells::current_message;
using cells::current_reason;
using cells::log_failure;
using cells::one_line;
using cells::page_failure;
using cells::sheet;
using cells::trim;
using cells::work_stopped;
using reader::pdf_document;
using reader::pdf_open;
using reader::pdf_page_box;
using reader::pdf_page_photo;
using reader::pdf_render_rgb;
using reader::rect;
namespace limits = cells::limits;

namespace {

namespace fs = std::filesystem;

const char* const FALLBACK_LANG = "eng";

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
    if (folder_exists(TESSDATA)) ::setenv("TESSDATA_PREFIX", TESSDATA, 0);
    // One thread per recognition is as fast on small machines, and several can run at once.
    ::setenv("OMP_THREAD_LIMIT", "1", 0);
    TESS();
    return true;
}
[[maybe_unused]] const bool settled_at_start = settle_environment();

// Tesseract processes of the whole program, all extractions together: one per core.
unsigned cores() { return std::max(1u, std::thread::hardware_concurrency()); }
std::counting_semaphore<256>& tesseract_slots() {
    static std::counting_semaphore<256> slots(static_cast<std::ptrdiff_t>(std::min(256u, cores())));
    return slots;
}
// The lock file of a limit shared with other processes (share_tesseract_limit); empty: none.
std::string& shared_limit_file() {
    static std::string file;
    return file;
}

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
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

// The stop request of the pass this thread works for; asked while Tesseract runs.
thread_local const std::function<bool()>* t_stop = nullptr;

// One run of the program over the listed images (1-based positions in the word data);
// nothing, and in `why` the program's own words, when it fails.
std::optional<std::vector<ocr_word>> recognise(const fs::path& list, const char* lang,
                                               const char* psm, const std::string& allowed,
                                               std::string& why) {
    platform::run_result r;
    {
        tesseract_slots().acquire();
        struct release {
            ~release() { tesseract_slots().release(); }
        } on_exit;
        const platform::shared_place place(shared_limit_file(), cores(),
                                           t_stop ? *t_stop : nullptr);
        if (place.stopped()) throw work_stopped();
        std::vector<std::string> argv = {TESS(), list.string(), "stdout",
                                         "-l",   lang,          "--psm",
                                         psm,    "-c",          "preserve_interword_spaces=1"};
        if (!allowed.empty()) argv.insert(argv.end(), {"-c", "tessedit_char_whitelist=" + allowed});
        argv.push_back("tsv");
        r = t_stop && *t_stop ? platform::run_capture(argv, "", *t_stop)
                              : platform::run_capture(argv, "");
    }
    if (r.stopped) throw work_stopped();
    if (r.exit_code != 0) {
        why += std::string(why.empty() ? "" : "; ") + "-l " + lang + ": " +
               (r.exit_code < 0 ? "başlatılamadı ya da bir sinyalle bitti"
                                : "çıkış kodu " + std::to_string(r.exit_code)) +
               (r.err.empty() ? "" : ": " + one_line(r.err));
        return std::nullopt;
    }
    try {
        return parse_tsv(r.out);
    } catch (const std::exception& e) {
        why += std::string(why.empty() ? "" : "; ") + "-l " + lang + ": " + e.what();
        return std::nullopt;
    }
}

}  // namespace

// Page images are the user's document: they go into the app's private folder, under a name
// that lets the next start remove what a killed process left.
scratch_dir::scratch_dir() : path(platform::make_working_dir("ocr")) {}

scratch_dir::~scratch_dir() { platform::remove_working_dir(path.string()); }

void write_scratch_file(const std::filesystem::path& p, const std::string& bytes) {
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) throw std::runtime_error("tesseract: cannot write " + p.string());
    const size_t n = std::fwrite(bytes.data(), 1, bytes.size(), f);
    if (std::fclose(f) != 0 || n != bytes.size())
        throw std::runtime_error("tesseract: cannot write " + p.string());
}

// The images' words by image, Turkish and English first, English alone when that fails.
std::optional<std::vector<std::vector<ocr_word>>> recognise_images(
    const scratch_dir& dir, const std::vector<std::string>& files, const char* psm,
    const std::string& tag, const std::string& allowed) {
    if (files.empty()) return std::vector<std::vector<ocr_word>>{};
    const fs::path list = dir.path / ("list-" + tag + ".txt");
    std::string text;
    for (const auto& f : files) text += f + "\n";
    write_scratch_file(list, text);
    std::string why;
    auto words = recognise(list, OCR_LANG, psm, allowed, why);
    if (!words) words = recognise(list, FALLBACK_LANG, psm, allowed, why);
    if (!words) {
        log_failure("Tesseract " + std::to_string(files.size()) + " görüntüyü okuyamadı", why);
        return std::nullopt;
    }
    std::vector<std::vector<ocr_word>> by_image(files.size());
    for (auto& w : *words)
        if (w.image >= 1 && static_cast<size_t>(w.image) <= files.size() && !trim(w.text).empty())
            by_image[static_cast<size_t>(w.image) - 1].push_back(std::move(w));
    return by_image;
}

void share_tesseract_limit(const std::string& lock_file) { shared_limit_file() = lock_file; }

const std::string& TESS() {
    static const std::string path = locate_tesseract();
    return path;
}

bool ocr_available() { return entry_exists(TESS()); }

double ocr_dpi(double width_pt, double height_pt, int dpi) {
    const double inches = (width_pt / 72.0) * (height_pt / 72.0);
    if (!(inches > 0)) return dpi;
    const double fit = std::sqrt(limits::MAX_OCR_PIXELS / inches);
    return std::min(static_cast<double>(dpi), std::floor(fit));
}

namespace {

// Page idx in grey at `dpi` or, for a page too large for the pixel cap, the lower resolution
// that fits (`used`).
gray_image render(const pdf_document& doc, int idx, int dpi, int& used) {
    const rect box = pdf_page_box(doc, idx);
    used = static_cast<int>(ocr_dpi(box.x1 - box.x0, box.y1 - box.y0, dpi));
    return to_gray(pdf_render_rgb(doc, idx, used / 72.0));
}

// Page idx ready for recognition, at the resolution `used` it counts as. A page that is one
// photo with a background around its paper is read from the photo's own pixels, prepared outside
// the document's lock (`photo_read` says so, and `framed` whether a background lay around it); any
// other page is rendered.
gray_image page_image(const pdf_document& doc, std::mutex* doc_lock, int idx, int dpi, int& used,
                      bool& photo_read, bool& framed) {
    photo_read = framed = false;
    std::optional<reader::page_photo> photo;
    {
        std::unique_lock<std::mutex> hold;
        if (doc_lock) hold = std::unique_lock(*doc_lock);
        photo = pdf_page_photo(doc, idx);
        if (!photo) return render(doc, idx, dpi, used);
    }
    if (auto page = photo_to_page(photo->rgb, used, framed)) {
        photo_read = true;
        return std::move(*page);
    }
    photo.reset();
    std::unique_lock<std::mutex> hold;
    if (doc_lock) hold = std::unique_lock(*doc_lock);
    return render(doc, idx, dpi, used);
}

// A photographed page is most often a receipt: its columns are put right as a receipt's.
ocr_reading read_image(gray_image img, int dpi, bool photo, bool framed) {
    ocr_reading read = ocr_image_page(std::move(img), dpi, framed);
    if (photo)
        for (auto& t : read.tables) {
            take_item_lines_above(t, read.lines);
            tidy_receipt_columns(t);
        }
    return read;
}

}  // namespace

namespace {

// A page the pass could not read: said in the log with the library's or program's own words,
// and kept for the user with ours.
page_failure page_failure_of(int page, const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        log_failure("Sayfa " + std::to_string(page) + " OCR ile okunamadı", current_reason());
        return {.page = page, .reason = current_message("Metin tanıma yapılamadı.")};
    }
}

}  // namespace

ocr_reading ocr_one_page(const pdf_document& doc, int idx, int dpi) {
    int used = dpi;
    bool photo = false, framed = false;
    gray_image img = page_image(doc, nullptr, idx, dpi, used, photo, framed);
    return read_image(std::move(img), used, photo, framed);
}

std::vector<page_failure> ocr_pass(const std::string& path, const std::vector<int>& pages,
                                   std::vector<sheet>& sheets, bool& ocr_used,
                                   const ocr_watch& watch, std::vector<page_lines>* read_lines) {
    std::vector<page_failure> failures;
    {
        const pdf_document doc = pdf_open(path);
        std::mutex doc_lock;  // one MuPDF document: rendered from one thread at a time
        struct outcome {
            bool done = false;
            std::vector<sheet> sheets;
            std::vector<reader::text_line> lines;
            std::exception_ptr failure;
        };
        std::vector<outcome> results(pages.size());
        std::mutex next_lock;
        size_t next = 0;
        bool stopped = false;
        // A worker per core: pages in memory at once are bounded by the workers, and results
        // land by page index, so the sheets keep page order whatever finishes first.
        auto work = [&] {
            t_stop = &watch.stop;
            struct forget {
                ~forget() { t_stop = nullptr; }
            } on_exit;
            while (true) {
                size_t i;
                {
                    std::lock_guard lock(next_lock);
                    if (stopped || next >= pages.size()) return;
                    if (watch.before_page && watch.before_page(pages[next])) {
                        stopped = true;
                        return;
                    }
                    i = next++;
                }
                try {
                    int used = 300;
                    bool photo = false, framed = false;
                    gray_image img =
                        page_image(doc, &doc_lock, pages[i] - 1, 300, used, photo, framed);
                    const ocr_reading read = read_image(std::move(img), used, photo, framed);
                    // Kind "ocr" for tables and text alike: the user sees which sheets to check.
                    results[i].sheets =
                        page_sheets(pages[i], read.tables, read.lines, "ocr", "ocr");
                    if (read_lines) results[i].lines = read.lines;
                    results[i].done = true;
                } catch (const work_stopped&) {
                    std::lock_guard lock(next_lock);
                    stopped = true;
                } catch (...) {
                    // Told after the pass, with the page it belongs to; the other pages go on.
                    results[i].failure = std::current_exception();
                }
            }
        };
        const size_t workers = std::min<size_t>(cores(), pages.size());
        std::vector<std::thread> threads;
        try {
            for (size_t k = 1; k < workers; ++k) threads.emplace_back(work);
        } catch (const std::system_error& e) {
            // No thread to be had: the pages are read here, one after another.
            log_failure("OCR " + std::to_string(threads.size() + 1) + " iş parçacığıyla sürüyor",
                        e.what());
        }
        work();
        for (auto& t : threads) t.join();
        if (stopped) throw work_stopped();
        for (size_t i = 0; i < pages.size(); ++i) {
            if (results[i].failure) {
                failures.push_back(page_failure_of(pages[i], results[i].failure));
                continue;
            }
            if (!results[i].done) break;  // stopped before this page
            if (read_lines) read_lines->push_back({pages[i], std::move(results[i].lines)});
            for (sheet& s : results[i].sheets) {
                sheets.push_back(std::move(s));
                ocr_used = true;
            }
        }
    }
    sort_by_page(sheets);
    return failures;
}

}  // namespace ocr
