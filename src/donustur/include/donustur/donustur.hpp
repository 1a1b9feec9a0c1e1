// Batch mode: converts a folder of PDFs (or the PDFs named) into one workbook each, read as
// the window reads them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace donustur {

// Writes one workbook for all inputs instead of one each.
inline constexpr const char* ONE_BOOK_OPTION = "--tek-kitap";

struct conversion {
    std::string path;  // the workbook written
    int total_tables = 0;
    int total_text_rows = 0;
    // Per table sheet whose arithmetic fails somewhere: its title and what fails.
    std::vector<std::pair<std::string, std::string>> failed_checks{};
    // First and last page that a damaged page tree claims but does not hold.
    std::optional<std::pair<int, int>> missing_pages;
};

// The data folder: "Documents/Varneko" in the home folder for a packaged install, else the
// folder of the program's own files; the input and output folders inside it.
std::string VERI_KOK();
std::string IN_DIR();
std::string OUT_DIR();

// args[0] is the program's name. Prints the report on standard output; returns the exit
// status (non-zero only when the data folders, or the one workbook's file, cannot be created).
// Inputs are read side by side, one per core, and reported in their order.
int main(const std::vector<std::string>& args);

// Converts one PDF into a workbook in `out_dir` under a name nothing else has. Throws with the
// failure's message; a failed conversion leaves no file.
conversion convert_one(const std::string& pdf_path, const std::string& out_dir);

}  // namespace donustur
