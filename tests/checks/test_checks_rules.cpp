// The checks found on the shared case table (the page's tests read the same cases), and the
// edges of reading a cell as a number.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "checks/checks.hpp"

namespace {

using checks::check;

// The macro is a string literal joined to the file name at compile time. If the file is missing,
// parse throws on the empty stream, so the test fails instead of passing with no cases.
nlohmann::json cases() {
    std::ifstream in(VARNEKO_RULES_DIR "/checks.json");
    return nlohmann::json::parse(in);
}

// Kind and columns alone are the key, so the order in which find_checks reports relations does not
// matter. The vector comes by value, so the caller's stays as it was.
std::vector<check> sorted(std::vector<check> v) {
    std::sort(v.begin(), v.end(), [](const check& a, const check& b) {
        return std::tie(a.kind, a.columns) < std::tie(b.kind, b.columns);
    });
    return v;
}

// One line per check, so a mismatch prints readably: {"balance", {2, 3}, 5, {7, 3}} gives "balance
// [2 3 ] held 5 failed [7 3 ]".
std::string shown(const std::vector<check>& v) {
    std::string s;
    for (const auto& c : v) {
        s += c.kind + " [";
        for (auto col : c.columns) s += std::to_string(col) + " ";
        s += "] held " + std::to_string(c.held) + " failed [";
        for (auto r : c.failed_rows) s += std::to_string(r) + " ";
        s += "]\n";
    }
    return s;
}

TEST(Checks, SharedCaseTable) {
    const auto all = cases();
    // Without this floor an emptied table would pass, as the loop would compare nothing.
    ASSERT_GE(all.size(), 10u);
    for (const auto& c : all) {
        std::vector<check> want;
        for (const auto& k : c["checks"])
            want.push_back({k["kind"], k["columns"].get<std::vector<std::size_t>>(), k["held"],
                            k["failed_rows"].get<std::vector<std::size_t>>()});
        const auto got = sorted(checks::find_checks(c["rows"].get<cells::grid>()));
        EXPECT_EQ(shown(got), shown(sorted(want))) << c["name"];
    }
}

TEST(Checks, EmptyAndRaggedSheetsHaveNone) {
    EXPECT_TRUE(checks::find_checks({}).empty());
    EXPECT_TRUE(checks::find_checks({{}, {"1"}, {"2", "3", "4", "5"}, {"x"}}).empty());
}

TEST(Checks, FailedRowsAreMergedAndNamed) {
    // Row 3 fails in both checks and the first list is unsorted; the merged answer must hold it
    // once, in rising order.
    const std::vector<check> found = {{"balance", {2, 3}, 5, {7, 3}},
                                      {"product", {1, 2, 3}, 4, {3, 9}}};
    EXPECT_EQ(checks::failed_rows(found), (std::vector<std::size_t>{3, 7, 9}));
    EXPECT_EQ(checks::kind_name("balance"), "bakiye");
    EXPECT_EQ(checks::kind_name("product"), "çarpım");
}

}  // namespace
