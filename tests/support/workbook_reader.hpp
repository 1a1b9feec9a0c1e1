// Reads a written workbook back with an independent reader (openpyxl under Debian's Python).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace testsupport {

// The JSON that dump_workbook.py prints for the file. Throws when the reader fails.
nlohmann::json read_workbook(const std::string& path);

// The same for the bytes of a workbook (written to a temporary file first).
nlohmann::json read_workbook_bytes(const std::string& bytes);

}  // namespace testsupport
