// False alarms: the checks over every table the reader gives from the real-world corpus and the
// two drawn families, none of which has a wrong number, must flag no row.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "checks/checks.hpp"
#include "extraction/extract.hpp"
#include "fixture_documents.hpp"
#include "fixture_layouts.hpp"
#include "fixture_pdf.hpp"
#include "temp_dir.hpp"

namespace {

struct tally {
    std::size_t sheets = 0, relations = 0, false_alarms = 0;
    std::set<std::string> flagged;  // file, sheet and row of each failure
    std::map<std::string, std::size_t> kinds;
    void add(const std::string& where, const cells::extraction_result& r) {
        for (const auto& s : r.sheets) {
            ++sheets;
            for (const auto& c : checks::find_checks(s.rows)) {
                ++relations;
                ++kinds[c.kind];
                false_alarms += c.failed_rows.size();
                for (auto row : c.failed_rows) {
                    flagged.insert(where + " " + s.name + " " + std::to_string(row));
                    std::printf("      %s %s: %s fails on row %zu\n", where.c_str(), s.name.c_str(),
                                c.kind.c_str(), row);
                }
            }
        }
    }
    void print(const char* what) const {
        std::printf("      %s: %zu sheets, %zu relations, %zu rows flagged (", what, sheets,
                    relations, false_alarms);
        for (const auto& [k, n] : kinds) std::printf(" %s %zu", k.c_str(), n);
        std::printf(" )\n");
    }
};

cells::extraction_result read(const std::vector<fixture::page>& pages) {
    testsupport::temp_dir dir;
    fixture::write_pdf(dir / "a.pdf", pages);
    return extraction::extract_pdf(dir / "a.pdf");
}

TEST(ChecksSurvey, CorpusHasNoFalseAlarms) {
    tally t;
    for (const auto& e : std::filesystem::recursive_directory_iterator(VARNEKO_CORPUS_DIR)) {
        if (e.path().extension() != ".pdf") continue;
        try {
            t.add(e.path().filename().string(), extraction::extract_pdf(e.path().string()));
        } catch (const std::exception&) {
            // Broken and locked samples are the reader's business, not the checks'.
        }
    }
    t.print("corpus");
    // The one sample whose own text does not add up: "Driving under the influence" shows
    // 109.2 + 1,147.5 as 1,158.5 (its male columns give 10.9), and "Liquor laws" 90.2 + 368.0
    // as 48.2 (458.2 by the other two groups). Every other row of the corpus is clean.
    EXPECT_EQ(t.flagged, (std::set<std::string>{"12s0324.pdf S1-T2 16", "12s0324.pdf S1-T2 17"}));
}

TEST(ChecksSurvey, DrawnFamiliesHaveNoFalseAlarms) {
    tally first, second;
    for (unsigned seed : {1u, 2u}) {
        for (const auto& d : fixture::table_documents(seed)) first.add(d.name, read(d.pages));
        for (const auto& d : fixture::layout_documents(seed)) second.add(d.name, read(d.pages));
    }
    first.print("first family");
    second.print("second family");
    EXPECT_EQ(first.false_alarms + second.false_alarms, 0u);
}

}  // namespace
