// Reads a written workbook back with an independent reader (openpyxl under Debian's Python).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testsupport {

// The JSON that dump_workbook.py prints for the file. Throws when the reader fails.
nlohmann::json read_workbook(const std::string& path);

// The records of several workbooks, in order, read in one run of the reader; with
// `values_only` each sheet holds only its title and its cells' types and values.
std::vector<nlohmann::json> read_workbooks(const std::vector<std::string>& paths,
                                           bool values_only = false);

// The same for the bytes of a workbook (written to a temporary file first).
nlohmann::json read_workbook_bytes(const std::string& bytes);

}  // namespace testsupport
