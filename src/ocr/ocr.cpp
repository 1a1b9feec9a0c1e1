// Running the Tesseract program on rendered pages, and the OCR pass of an extraction.
#include "ocr/ocr.hpp"
#include "ocr_stages.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "cells/grid.hpp"
#include "cells/stop.hpp"
#include "platform/platform.hpp"

namespace engine {

namespace {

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
    if (folder_exists(_TESSDATA)) ::setenv("TESSDATA_PREFIX", _TESSDATA, 0);
    // One thread per recognition is as fast on small machines, and several can run at once.
    ::setenv("OMP_THREAD_LIMIT", "1", 0);
    _TESS();
    return true;
}
[[maybe_unused]] const bool settled_at_start = settle_environment();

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
        if (line.empty()) continue;
        const auto f = split_tabs(line);
        if (f.size() < 11) throw std::runtime_error("tesseract: short TSV row");
        ocr_word w;
        w.block_num = std::stoi(f[2]);
        w.par_num = std::stoi(f[3]);
        w.line_num = std::stoi(f[4]);
        w.left = std::stoi(f[6]);
        w.top = std::stoi(f[7]);
        w.width = std::stoi(f[8]);
        w.height = std::stoi(f[9]);
        if (f.size() > 11) w.text = f[11];
        words.push_back(std::move(w));
    }
    return words;
}

std::optional<std::vector<ocr_word>> recognise(const std::string& ppm, const char* lang,
                                               const std::function<bool()>& stop) {
    platform::run_result r;
    try {
        r = platform::run_capture({_TESS(), "stdin", "stdout", "-l", lang, "--psm", "6", "-c",
                                   "preserve_interword_spaces=1", "tsv"},
                                  ppm, stop);
    } catch (...) {
        return std::nullopt;
    }
    if (r.stopped) throw work_stopped();
    if (r.exit_code != 0) return std::nullopt;
    try {
        return parse_tsv(r.out);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

const std::string& _TESS() {
    static const std::string path = locate_tesseract();
    return path;
}

bool ocr_available() { return entry_exists(_TESS()); }

grid _ocr_page_rows(const pdf_document& doc, int idx, int dpi, const std::function<bool()>& stop) {
    std::string ppm;
    {
        pixmap pix = pdf_render_rgb(doc, idx, static_cast<double>(dpi) / 72.0);
        _erase_rules(pix, dpi);
        ppm = "P6\n" + std::to_string(pix.width) + " " + std::to_string(pix.height) + "\n255\n";
        ppm.append(reinterpret_cast<const char*>(pix.rgb.data()), pix.rgb.size());
    }  // the pixmap goes before recognition: one page image in memory at a time
    auto words = recognise(ppm, _OCR_LANG, stop);
    if (!words) words = recognise(ppm, FALLBACK_LANG, stop);
    if (!words) return {};
    return _rows_from_words(*words);
}

void ocr_pass(const std::string& path, const std::vector<int>& pages, std::vector<sheet>& sheets,
              bool& ocr_used, const ocr_watch& watch) {
    {
        const pdf_document doc = pdf_open(path);
        for (int p : pages) {
            if (watch.before_page && watch.before_page(p)) throw work_stopped();
            grid rows = _clean_grid(_ocr_page_rows(doc, p - 1, 300, watch.stop));
            if (rows.empty()) continue;
            sheets.push_back({_sheet_name("S" + std::to_string(p) + "-ocr"), std::move(rows), "ocr", p});
            ocr_used = true;
        }
    }
    _sort_by_page(sheets);
}

}  // namespace engine
