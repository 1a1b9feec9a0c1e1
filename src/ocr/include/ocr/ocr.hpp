// The OCR pass: pages without a text layer, read by the Tesseract program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cells/sheet.hpp"

namespace engine {

// Where the Tesseract program was found at start-up; empty when it was not.
const std::string& _TESS();
inline const char* const _TESSDATA = "/opt/homebrew/share/tessdata";
inline const char* const _OCR_LANG = "tur+eng";

// True when _TESS is set and something exists there now.
bool ocr_available();

// Appends one "S{p}-ocr" record per page that yields rows, then sorts all records by page.
// Pages are read side by side, one per core, and appended in page order. A failure propagates
// and leaves the records of the pages before it appended, unsorted. `should_stop`, when given,
// is asked before each page is started; once it says yes no further page starts, and the
// pages before the first one not read are appended and sorted.
void ocr_pass(const std::string& path, const std::vector<int>& pages, std::vector<sheet>& sheets,
              bool& ocr_used, const std::function<bool()>& should_stop = {});

}  // namespace engine
