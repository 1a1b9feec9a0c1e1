/*
 * Turns extraction results into the JSON answer, and sheets sent as JSON back into typed cell
 * values. On the way out, to_json builds the document, running the checks on each sheet's rows as
 * it goes, and dump writes it as text. On the way in, sheets_from_json walks the list, hands rows
 * to grid_from_json and column or cell marks to two helpers that hold indexes under the limits.
 * Optional fields pass through is_falsy first, so an empty value reads the same as a missing one.
 * Input of the wrong shape ends the conversion with a std::runtime_error whose message is in
 * Turkish; no partial result is returned.
 */
#include "json_io.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "cells/limits.hpp"
#include "checks/checks.hpp"

namespace server {

using nlohmann::json;

// Starts from json::array(), so a sheet without findings gives [] and not null.
json checks_json(const std::vector<checks::check>& found) {
    json out = json::array();
    for (const auto& c : found)
        out.push_back({{"kind", c.kind},
                       {"columns", c.columns},
                       {"held", c.held},
                       {"failed_rows", c.failed_rows}});
    return out;
}

json to_json(const cells::extraction_result& r, bool with_cell_boxes) {
    json sheets = json::array();
    for (const auto& s : r.sheets) {
        // The profile sheet gathers every page; it is shown beside the first one.
        json one = {{"kind", s.kind},
                    {"name", s.name},
                    {"rows", s.rows},
                    {"page", s.page > 0 ? s.page : 1}};
        // Where the table stands on its page, for the page's preview; text and OCR sheets have
        // none.
        if (s.box) one["box"] = *s.box;
        // Each cell's place, so that a clicked cell can be shown on the page.
        if (with_cell_boxes && !s.cell_boxes.empty()) {
            json rows = json::array();
            for (const auto& box_row : s.cell_boxes) {
                // The row keeps one entry per cell, null where a cell has no box, so a column
                // number still finds its own box.
                json row = json::array();
                for (const auto& b : box_row) {
                    // Hundredths of a point are finer than any screen shows, and keep the answer
                    // short.
                    const auto near = [](double v) { return std::round(v * 100.0) / 100.0; };
                    // For example 12.3456 becomes 1234.56, rounds to 1235 and is sent as 12.35.
                    // The null needs parentheses: json{nullptr} would be a list holding one null.
                    row.push_back(
                        b ? json{near((*b)[0]), near((*b)[1]), near((*b)[2]), near((*b)[3])}
                          : json(nullptr));
                }
                rows.push_back(std::move(row));
            }
            one["cell_boxes"] = std::move(rows);
        }
        one["checks"] = checks_json(checks::find_checks(s.rows));
        sheets.push_back(std::move(one));
    }
    // Per page with tables, its text that no table holds when amounts are in it, as rows.
    json outside = json::array();
    for (const auto& o : r.outside)
        outside.push_back({{"page", o.page}, {"rows", o.rows}, {"amounts", o.amounts}});
    // The pages OCR could not read, and why, for the page to say.
    json failed_pages = json::array(), failures = json::array();
    // Both lists are filled in the same pass, so entry n of one speaks of the same page as entry n
    // of the other.
    for (const auto& f : r.ocr_failed) {
        failed_pages.push_back(f.page);
        failures.push_back({{"page", f.page}, {"reason", f.reason}});
    }
    json out = {{"sheets", std::move(sheets)},
                {"outside", std::move(outside)},
                {"scanned", r.scanned},
                {"ocr_used", r.ocr_used},
                {"ocr_available", r.ocr_available},
                {"profile", r.profile ? json(*r.profile) : json(nullptr)},
                {"ocr_failed", failed_pages},
                {"ocr_failures", failures}};
    // Only for a damaged page tree: the pages it claims but does not hold, and the sentence.
    if (const auto& m = r.missing_pages)
        out["missing_pages"] = {{"first", m->first},
                                {"last", m->second},
                                {"message", cells::missing_pages_text(m->first, m->second)}};
    return out;
}

json to_json(const extraction::image_extraction& r) {
    return {{"count", r.count}, {"folder", r.folder}, {"skipped", r.skipped}};
}

// Compact, with letters beyond ASCII written as they are. The replace handler puts U+FFFD where a
// string holds invalid UTF-8; the library's default would throw and lose the whole answer over one
// bad byte.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// True for a null pointer, null, false, zero, "" and an empty list or object. The string "0" is
// not falsy, nor is a list holding only a null.
bool is_falsy(const json* j) {
    if (!j || j->is_null()) return true;
    if (j->is_boolean()) return !j->get<bool>();
    // An unsigned value above the long long range wraps to a negative one here, never to 0, so the
    // answer stays right: 18446744073709551615 reads as -1.
    if (j->is_number_integer() || j->is_number_unsigned()) return j->get<long long>() == 0;
    if (j->is_number_float()) return j->get<double>() == 0.0;
    if (j->is_string()) return j->get_ref<const std::string&>().empty();
    if (j->is_array() || j->is_object()) return j->empty();
    return false;
}

namespace {

cells::cell_value cell_from_json(const json& c) {
    switch (c.type()) {
        case json::value_t::null:
            return std::monostate{};
        case json::value_t::string:
            return c.get<std::string>();
        case json::value_t::number_integer:
            return c.get<long long>();
        // The parser stores integers without a minus sign as unsigned, so a plain 5 comes through
        // here and not through the signed case.
        case json::value_t::number_unsigned: {
            auto u = c.get<unsigned long long>();
            if (u <= static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
                return static_cast<long long>(u);
            // Above 9223372036854775807 the value no longer fits long long; as a double it keeps
            // its size but may lose its last digits.
            return static_cast<double>(u);
        }
        case json::value_t::number_float:
            return c.get<double>();
        default:
            // Booleans, lists and objects end here. A false cell is refused, although is_falsy
            // lets false stand for a missing field elsewhere.
            throw std::runtime_error("hücre değeri metin, sayı ya da boş olmalı");
    }
}

// An optional list of zero-based column numbers under `key`; `what` names it in messages.
std::vector<std::size_t> columns_from_json(const json& sheet, const char* key,
                                           const std::string& what) {
    std::vector<std::size_t> out;
    auto list = sheet.find(key);
    // The end test must come first, since the iterator may only be dereferenced when the key
    // exists.
    if (list == sheet.end() || is_falsy(&*list)) return out;
    if (!list->is_array()) throw std::runtime_error(what + " sütunları bir liste olmalı");
    for (const auto& c : *list) {
        // A negative number is stored as signed and 2.0 as a float, so both fail the type test
        // before get could convert them. The limit itself is refused too: the highest column is
        // one below it.
        if (!c.is_number_unsigned() || c.get<std::size_t>() >= cells::limits::MAX_SHEET_COLUMNS)
            throw std::runtime_error(what + " sütunu geçerli bir sütun numarası olmalı");
        out.push_back(c.get<std::size_t>());
    }
    return out;
}

// An optional list of [row, column] pairs, both zero-based, under `key`.
std::vector<std::array<std::size_t, 2>> cells_from_json(const json& sheet, const char* key,
                                                        const std::string& what) {
    std::vector<std::array<std::size_t, 2>> out;
    auto list = sheet.find(key);
    if (list == sheet.end() || is_falsy(&*list)) return out;
    if (!list->is_array()) throw std::runtime_error(what + " hücreleri bir liste olmalı");
    for (const auto& cell : *list) {
        // The size is tested before cell[0] and cell[1] are read, because indexing a const list
        // past its end is undefined. [0, 3] means the first row, fourth column; [3] is refused.
        const bool pair = cell.is_array() && cell.size() == 2 && cell[0].is_number_unsigned() &&
                          cell[1].is_number_unsigned();
        if (!pair || cell[0].get<std::size_t>() >= cells::limits::MAX_SHEET_ROWS ||
            cell[1].get<std::size_t>() >= cells::limits::MAX_SHEET_COLUMNS)
            throw std::runtime_error(what +
                                     " hücresi [satır, sütun] biçiminde geçerli bir hücre olmalı");
        out.push_back({cell[0].get<std::size_t>(), cell[1].get<std::size_t>()});
    }
    return out;
}

}  // namespace

// Rows keep the lengths they came with; short ones are not padded.
cells::value_grid grid_from_json(const json& rows) {
    if (!rows.is_array()) throw std::runtime_error("satırlar bir liste olmalı");
    cells::value_grid grid;
    grid.reserve(rows.size());
    for (const auto& r : rows) {
        if (!r.is_array()) throw std::runtime_error("her satır bir liste olmalı");
        cells::value_row row;
        row.reserve(r.size());
        for (const auto& c : r) row.push_back(cell_from_json(c));
        grid.push_back(std::move(row));
    }
    return grid;
}

std::vector<cells::sheet_values> sheets_from_json(const json& sheets) {
    if (!sheets.is_array()) throw std::runtime_error("sayfalar bir liste olmalı");
    std::vector<cells::sheet_values> out;
    out.reserve(sheets.size());
    for (const auto& s : sheets) {
        if (!s.is_object()) throw std::runtime_error("her sayfa bir kayıt olmalı");
        cells::sheet_values v;
        auto name = s.find("name");
        // A name of 0 or false counts as not given and leaves v.name at its default, while 5 is
        // refused.
        if (name != s.end() && !is_falsy(&*name)) {
            if (!name->is_string()) throw std::runtime_error("sayfa adı metin olmalı");
            v.name = name->get<std::string>();
        }
        auto rows = s.find("rows");
        // An empty object passes as no rows; one with members reaches grid_from_json and throws.
        if (rows != s.end() && !is_falsy(&*rows)) v.rows = grid_from_json(*rows);
        // The marks are checked against the general limits only, not against this sheet's rows, so
        // they may point beyond the grid. Order and duplicates are kept as sent.
        v.text_columns = columns_from_json(s, "text_columns", "metin");
        v.percent_columns = columns_from_json(s, "percent_columns", "yüzde");
        v.percent_cells = cells_from_json(s, "percent_cells", "yüzde");
        v.date_columns = columns_from_json(s, "date_columns", "tarih");
        out.push_back(std::move(v));
    }
    return out;
}

}  // namespace server
