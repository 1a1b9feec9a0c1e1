// The OCR pass: pages without a text layer, read by the Tesseract program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cells/sheet.hpp"
#include "reader/pdf.hpp"

namespace ocr {

using cells::page_failure;
using cells::sheet;

// Where the Tesseract program was found at start-up; empty when it was not.
const std::string& TESS();
inline const char* const TESSDATA = "/opt/homebrew/share/tessdata";
inline const char* const OCR_LANG = "tur+eng";

// True when TESS is set and something exists there now.
bool ocr_available();

// Tesseract runs are one per core in this process; from now on they are one per core among
// all the processes that share `lock_file` too (the service's reading children). Call once,
// before any reading starts.
void share_tesseract_limit(const std::string& lock_file);

// Who watches the pass: told before each page (counted from 1) is started, it may stop the pass
// by answering true; `stop` is asked while Tesseract runs, and true ends the child. Either way
// the pass throws work_stopped (cells/stop.hpp) once the pages under way have ended. Both may
// be called from several threads at once.
struct ocr_watch {
    std::function<bool(int page)> before_page;
    std::function<bool()> stop{};
};

// Appends the records of each page that yields cells, named as the page's digital twin would
// be ("S{p}", "S{p}-T{n}", "S{p}-metin") and all of kind "ocr", then sorts all records by page.
// Pages are read side by side, one per core, and appended in page order. A page that fails
// (rendering, or Tesseract on its image) is logged on stderr and given back, in page order;
// the other pages are read all the same. Failing to open the document propagates.
// Where `read_lines` is given, each page read gets its recognised lines there, in the frame of
// its records' boxes: what no table holds is the caller's to tell.
struct page_lines {
    int page = 0;
    std::vector<reader::text_line> lines;
};
std::vector<page_failure> ocr_pass(const std::string& path, const std::vector<int>& pages,
                                   std::vector<sheet>& sheets, bool& ocr_used,
                                   const ocr_watch& watch = {},
                                   std::vector<page_lines>* read_lines = nullptr);

}  // namespace ocr
