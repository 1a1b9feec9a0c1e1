// Batch mode: converts a folder of PDFs (or the PDFs named) into one workbook each.
#pragma once

#include <string>
#include <vector>

namespace donustur {

struct conversion {
    std::string path;  // the workbook written
    int total_tables = 0;
    int total_text_rows = 0;
};

// args[0] is the program's name. Prints the report on standard output; returns the exit
// status (non-zero only when the data folders cannot be created).
int main(const std::vector<std::string>& args);

// Converts one PDF into a workbook in `out_dir`. Throws with the failure's message.
conversion convert_one(const std::string& pdf_path, const std::string& out_dir);

}  // namespace donustur
