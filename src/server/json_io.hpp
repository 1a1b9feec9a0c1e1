// Turning records into JSON and back, at the service's edge only.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cells/sheet.hpp"
#include "checks/checks.hpp"
#include "extraction/images.hpp"

namespace server {

// The arithmetic each sheet carries, as the answers give it per sheet under "checks": kind,
// zero-based columns, rows held, zero-based failed rows.
nlohmann::json checks_json(const std::vector<checks::check>& found);
// with_cell_boxes: each table cell's box on its page as well, for the page's preview; the
// answers of the older extraction route stay without them.
nlohmann::json to_json(const cells::extraction_result& r, bool with_cell_boxes = false);
nlohmann::json to_json(const extraction::image_extraction& r);

// JSON text, with text that is not valid UTF-8 (it can come from PDFs) replaced, not refused.
std::string dump(const nlohmann::json& j);

// True for what counts as "not given": absent, null, false, 0, "", [] or {}.
bool is_falsy(const nlohmann::json* j);

// Sheet records sent back by the page. Throws std::runtime_error with a Turkish message when
// `sheets` is not a list of records or a cell is not a text, number or null.
std::vector<cells::sheet_values> sheets_from_json(const nlohmann::json& sheets);
// A grid (a list of rows, each a list of cells). Throws like sheets_from_json.
cells::value_grid grid_from_json(const nlohmann::json& rows);

}  // namespace server
