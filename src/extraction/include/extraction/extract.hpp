// The extraction pipeline: a PDF file to sheet records.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cells/sheet.hpp"

namespace extraction {

using cells::extraction_result;
using cells::sheet;

// The profile pass, supplied by a unit above the engine: given the document text and the
// sheets, it may replace the sheets and name the profile. Its failures are swallowed.
using profile_pass_fn =
    std::function<void(const std::string& document_text, std::vector<sheet>& sheets,
                       std::optional<std::string>& profile)>;

// Who follows an extraction: told before each page is read (`page` counted from 1 of
// `pages`; `ocr` when the page goes to recognition), it stops the extraction by answering
// true. `stop` is asked while a Tesseract child runs; true ends the child. A stopped
// extraction throws work_stopped (cells/stop.hpp) and gives no result.
struct extract_watch {
    std::function<bool(int page, int pages, bool ocr)> on_page;
    std::function<bool()> stop{};
};

// Reads every page: accepted tables, else text rows, else the page awaits OCR; then the OCR
// pass and the profile pass. Throws (with the reader's message) when the file cannot be read.
extraction_result extract_pdf(const std::string& path, const profile_pass_fn& profile_pass = {},
                              const extract_watch& watch = {});

}  // namespace extraction
