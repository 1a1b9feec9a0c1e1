// Reading again where the arithmetic fails: only the suspect cells are asked for, and a new
// reading is kept only when it makes the relation hold.
#include <gtest/gtest.h>

#include <map>

#include "ocr_stages.hpp"

namespace {

// An invoice as OCR gave it: row 3's amount misread ("6.034,00" for 9 × 676,00 = 6.084,00).
cells::grid invoice() {
    return {{"Sıra", "Ürün", "Miktar", "Birim Fiyat", "Tutar"},
            {"1", "Vida", "12", "32,13", "385,56"},
            {"2", "Somun", "3", "299,63", "898,89"},
            {"3", "Pul", "9", "676,00", "6.034,00"},
            {"4", "Dübel", "44", "416,94", "18.345,36"},
            {"5", "Kablo", "26", "48,67", "1.265,42"},
            {"6", "Priz", "30", "102,73", "3.081,90"}};
}

TEST(OcrRecheck, AReadingThatMakesTheRowHoldIsKept) {
    cells::grid rows = invoice();
    std::map<std::pair<size_t, size_t>, std::string> asked;
    const int changed =
        ocr::reread_suspect_cells(rows, [&](size_t r, size_t c, const std::string& allowed) {
            asked[{r, c}] = allowed;
            return std::optional<std::string>(c == 4 ? "6.084,00" : rows[r][c]);
        });
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(rows[3][4], "6.084,00");
    // Only the failing row's cells were read again, with digits and separators allowed.
    for (const auto& [at, allowed] : asked) EXPECT_EQ(at.first, 3u);
    EXPECT_EQ(asked.at({3, 4}), "0123456789.,-");
}

TEST(OcrRecheck, AReadingThatDoesNotHelpIsDropped) {
    for (const char* reading : {"6.035,00", "", "abc"}) {
        cells::grid rows = invoice();
        const int changed =
            ocr::reread_suspect_cells(rows, [&](size_t, size_t, const std::string&) {
                return std::optional<std::string>(reading);
            });
        EXPECT_EQ(changed, 0) << reading;
        EXPECT_EQ(rows, invoice()) << reading;
    }
    cells::grid clean = invoice();
    clean[3][4] = "6.084,00";
    int calls = 0;
    EXPECT_EQ(ocr::reread_suspect_cells(clean,
                                        [&](size_t, size_t, const std::string&) {
                                            ++calls;
                                            return std::optional<std::string>();
                                        }),
              0);
    EXPECT_EQ(calls, 0);
}

}  // namespace
