// Batch mode's internals: one PDF read as the window reads it, the console, one workbook for all.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cells/sheet.hpp"

namespace donustur::detail {

// One PDF read through the window's extraction: the sheets its save would write, in order,
// and the counts of the report's tag.
struct reading {
    std::vector<cells::sheet> sheets;
    std::string unread_reason;  // when nothing could be read: what the user can do about it
    int total_tables = 0;       // sheets of a table (ruled, aligned, OCR or a supplier's)
    int total_text_rows = 0;    // rows of the text sheets
    // First and last page that a damaged page tree claims but does not hold.
    std::optional<std::pair<int, int>> missing_pages;
};

// Told before each page that goes to OCR (page counted from 1 of `pages`).
using ocr_progress = std::function<void(int page, int pages)>;

// Reads the PDF with the extraction the window uses (tables, text rows, OCR, profiles).
// Throws with the reader's message when the file cannot be read.
reading read_pdf(const std::string& pdf_path, const ocr_progress& progress = {});

// The workbook of a reading's sheets, as the window saves them; the "BOS" sheet with what
// the user can do when there are none. Written to `path` (replacing what is there) and the
// path returned when one is given; else its bytes are returned.
std::string workbook(const std::vector<cells::sheet>& sheets, const std::string& unread_reason,
                     const std::optional<std::string>& path = std::nullopt);

// The sheets of one workbook for several PDFs (`names` are their file names, row for row with
// `readings`): tables with the same header row from different files stacked into one sheet
// whose first column "Kaynak" says file and page; every other sheet on its own, its name
// prefixed by a short file name.
std::vector<cells::sheet> one_book(const std::vector<std::string>& names,
                                   const std::vector<reading>& readings);

// The report on standard output. On a terminal the OCR progress line is rewritten in place
// and wiped before the next report line; elsewhere every progress line stays.
class console {
  public:
    console();
    void line(const std::string& text);
    void progress(const std::string& text);

  private:
    std::mutex lock_;
    bool terminal_ = false;
    bool progress_shown_ = false;
};

}  // namespace donustur::detail
