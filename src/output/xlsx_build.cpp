// build_xlsx: sheet records to a workbook plan, every cell through clean(), styled alike.
#include <set>

#include "output/writers.hpp"
#include "output/xlsx_plan.hpp"

namespace output {

using cells::sheet_values;

std::string build_xlsx(const std::vector<sheet_values>& sheets,
                       const std::optional<std::string>& out_path) {
    workbook_plan plan;
    std::set<std::string> used;
    for (const auto& record : sheets) {
        // The rows are cleaned twice (measured, then written) rather than copied: a large sheet
        // then costs no more memory than the records themselves.
        sheet_plan ws{
            .title = sheet_title(record.name, used), .rows = record.rows, .clean_on_write = true};
        // Codes and phone numbers the user marked keep their leading zeros and spaces.
        ws.text_cols.insert(record.text_columns.begin(), record.text_columns.end());
        // "%20" turned into 0.2 is shown as a Turkish Excel user typing it would see it.
        ws.percent_cols.insert(record.percent_columns.begin(), record.percent_columns.end());
        for (const auto& [r, c] : record.percent_cells) ws.percent_cells.insert({r, c});
        ws.date_cols.insert(record.date_columns.begin(), record.date_columns.end());
        style_plan(ws);
        plan.sheets.push_back(std::move(ws));
    }
    return write_workbook(plan, out_path);
}

}  // namespace output
