// One PDF in batch mode: the window's extraction, and the workbook its save would write.
#include "reading.hpp"

#include <unistd.h>

#include <iostream>

#include "cells/grid.hpp"
#include "extraction/extract.hpp"
#include "output/writers.hpp"
#include "output/xlsx_plan.hpp"
#include "profiles/profiles.hpp"

namespace donustur::detail {

namespace {

// The third line of the "BOS" sheet: what the user can do about a PDF nothing was read from.
std::string unread_reason(const cells::extraction_result& r) {
    if (!r.ocr_available) {
        return "Taranmış sayfaları okumak için Tesseract ve Türkçe dil verisi gerekiyor: "
               "\"sudo apt install tesseract-ocr tesseract-ocr-tur\" ile kurup yeniden dönüştürün.";
    }
    return "OCR de sayfalarda okunabilir yazı bulamadı: daha net taranmış bir kopyayla ya da "
           "metin içeren bir PDF ile yeniden deneyin.";
}

}  // namespace

reading read_pdf(const std::string& pdf_path, const ocr_progress& progress) {
    extraction::extract_watch watch;
    if (progress) {
        // Set only when the caller wants progress; convert_one passes none. Pages that skip OCR
        // are not passed on.
        watch.on_page = [&](int page, int pages, bool ocr) {
            if (ocr) progress(page, pages);
            return false;
        };
    }
    cells::extraction_result result =
        extraction::extract_pdf(pdf_path, profiles::profile_pass, watch);
    reading out;
    for (const auto& s : result.sheets) {
        if (s.kind == "text") {
            // A text sheet adds its rows, any other sheet adds one: two tables and a 40-row text
            // sheet give 2 and 40.
            out.total_text_rows += static_cast<int>(s.rows.size());
        } else {
            ++out.total_tables;
        }
    }
    // Must come before the sheets are moved out below. The reason stays empty when there are
    // sheets, and one_book_reason relies on that to pick the first PDF that gave nothing.
    if (result.sheets.empty()) out.unread_reason = unread_reason(result);
    out.missing_pages = result.missing_pages;
    out.sheets = std::move(result.sheets);
    return out;
}

std::string workbook(const std::vector<cells::sheet>& sheets, const std::string& unread_reason,
                     const std::optional<std::string>& path) {
    // Also reached by the one workbook for all inputs, when no reading gave a sheet.
    if (sheets.empty()) {
        // Three plain lines, without the table style: a message, not a table.
        const cells::value_grid rows = {
            {std::string("Bu PDF'ten metin/tablo okunamadi.")},
            {std::string("Muhtemelen TARANMIS (resim) PDF — OCR gerekiyor.")},
            {unread_reason}};
        return output::write_workbook({.sheets = {{.title = "BOS", .rows = rows}}}, path);
    }
    std::vector<cells::sheet_values> values;
    values.reserve(sheets.size());
    for (const auto& s : sheets) values.push_back(cells::values_of(s));
    return output::build_xlsx(values, path);
}

console::console() : terminal_(::isatty(STDOUT_FILENO) == 1) {}

void console::line(const std::string& text) {
    std::lock_guard hold(lock_);
    // Back to the line's start and erase to its end; otherwise a report line shorter than the
    // progress text would leave its tail visible.
    if (progress_shown_) std::cout << "\r\033[K";
    progress_shown_ = false;
    std::cout << text << '\n' << std::flush;
}

void console::progress(const std::string& text) {
    std::lock_guard hold(lock_);
    // Without a terminal nothing can be rewritten, so progress_shown_ stays false and line() never
    // writes the erase sequence into a file or pipe.
    if (!terminal_) {
        std::cout << text << '\n' << std::flush;
        return;
    }
    // The new text goes over the old and the rest is erased, as when "1/9" follows "10/12". With
    // no line feed the cursor stays on this line, and the flush makes it appear at once.
    std::cout << '\r' << text << "\033[K" << std::flush;
    progress_shown_ = true;
}

}  // namespace donustur::detail
