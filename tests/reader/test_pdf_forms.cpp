// Forms drawn as report engines draw them: a framed amounts table with a turned header read as
// one table, a table of separate field boxes read as one grid, a summary ruled with open sides
// read with its label column and last amounts; several seeds each, so that sizes, faces, columns
// and rows vary.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_forms.hpp"
#include "flat_table.hpp"
#include "reader/pdf.hpp"
#include "temp_dir.hpp"

namespace {

using rows = std::vector<std::vector<std::string>>;

// The tables of the form's page, written and read back.
std::vector<rows> read_form(const fixture::form& f, const std::string& name) {
    testsupport::temp_dir dir;
    const std::string path = dir / (name + ".pdf");
    fixture::write_pdf(path, {f.p});
    const auto doc = reader::pdf_open(path);
    std::vector<rows> out;
    for (const auto& t : reader::page_tables(reader::pdf_read_page(doc, 0)))
        out.push_back(readertest::flat(t));
    return out;
}

// The found table whose first row is the expected header, or an empty one.
rows with_header(const std::vector<rows>& found, const std::vector<std::string>& header) {
    for (const rows& t : found)
        if (!t.empty() && t[0] == header) return t;
    return {};
}

struct form_case {
    const char* name;
    fixture::form (*make)(unsigned);
};

TEST(PdfForms, FramedTablesFieldBoxesAndOpenSidedGridsAreOneTableEach) {
    const std::vector<form_case> cases = {{"tax_accrual_slip", fixture::tax_accrual_slip},
                                          {"field_box_form", fixture::field_box_form},
                                          {"card_summary", fixture::card_summary}};
    for (const form_case& c : cases)
        for (unsigned seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            const fixture::form f = c.make(seed);
            const std::vector<rows> found = read_form(f, c.name);
            EXPECT_EQ(with_header(found, f.table[0]), f.table);
        }
}

// Turned text in a ruled cell is read upright and whole, not a letter per line.
TEST(PdfForms, TurnedHeaderInARuledCellIsReadUpright) {
    // A tall header row: the first column's header runs up the page.
    fixture::page q;
    const double top = 50, head = 60, row = 16;
    const std::vector<double> xs = {50, 80, 160, 240};
    for (double y : {top, top + head, top + head + row, top + head + 2 * row})
        q.lines.push_back({xs.front(), y, xs.back(), y});
    for (double x : xs) q.lines.push_back({x, top, x, top + head + 2 * row});
    q.texts.push_back({68, top + head - 4, "VERGİ KODU", 8, "", 0, true});
    q.texts.push_back({83, top + head - 5, "TÜRÜ", 8});
    q.texts.push_back({163, top + head - 5, "TUTAR", 8});
    const rows body = {{"0015", "KDV", "1.250,00"}, {"1048", "DAMGA V.", "75,40"}};
    for (size_t i = 0; i < body.size(); ++i)
        for (size_t k = 0; k < 3; ++k)
            q.texts.push_back(
                {xs[k] + 3, top + head + row * static_cast<double>(i + 1) - 4, body[i][k], 8});
    const fixture::form f{q, {{"VERGİ KODU", "TÜRÜ", "TUTAR"}, body[0], body[1]}};
    EXPECT_EQ(with_header(read_form(f, "turned"), f.table[0]), f.table);
}

}  // namespace
