// The extraction pipeline: a PDF file to sheet records.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sheet.hpp"

namespace engine {

// The profile pass, supplied by a unit above the engine: given the document text and the
// sheets, it may replace the sheets and name the profile. Its failures are swallowed.
using profile_pass_fn = std::function<void(const std::string& document_text,
                                           std::vector<sheet>& sheets,
                                           std::optional<std::string>& profile)>;

// Reads every page: accepted tables, else text rows, else the page awaits OCR; then the OCR
// pass and the profile pass. Throws (with the reader's message) when the file cannot be read.
extraction_result extract_pdf(const std::string& path, const profile_pass_fn& profile_pass = {});

// Drops blank rows and columns and pads rows to one width; cell texts are left as they are.
grid _clean_grid(const grid& rows);
// Non-blank cells over all cells; 0.0 for no cells.
double _fill_ratio(const grid& rows);
// A sheet name cut to the 31 characters a title may have.
std::string _sheet_name(const std::string& name);

}  // namespace engine
