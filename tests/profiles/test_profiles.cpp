// Supplier profiles on hand-made sheet records.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "profiles/profiles.hpp"

namespace {

using cells::sheet;
using row = std::vector<std::string>;

// Returns the first record of the table by reference, not a copy: the detection test compares the
// pointer that detect() gives back with this address. at(0) throws if the table is empty, so each
// test that calls this then fails instead of reading past the end.
const profiles::profile& autopower() { return profiles::PROFILES().at(0); }

// The rows that the AutoPower profile gathers from one sheet, without the heading row.
cells::grid gathered(const cells::grid& rows) {
    // One sheet goes in, so whatever comes back was picked from these rows alone.
    auto out = profiles::apply(autopower(), {sheet{.name = "S1", .rows = rows, .kind = "table"}});
    // This expectation does not stop the helper; with no sheet in the result, at(0) below throws
    // and gtest reports the test as failed.
    EXPECT_EQ(out.size(), 1u);
    cells::grid g = out.at(0).rows;
    // The headings come first in the output even when no row qualified, so a refused input leaves
    // an empty grid here and not a missing sheet.
    g.erase(g.begin());
    return g;
}

// Brings an expected row to the 14 headings of the AutoPower profile by adding empty cells; a
// longer row would be cut. When a heading is added to the profile, this number must change too.
row padded(row r) {
    r.resize(14);
    return r;
}

TEST(Profiles, TheTableHoldsAutoPowerWithItsHeadings) {
    // An assertion, since the checks after it read record 0.
    ASSERT_EQ(profiles::PROFILES().size(), 1u);
    const auto& p = autopower();
    EXPECT_EQ(p.name, "AutoPower Akü");
    // The parentheses around row{...} are needed: the preprocessor would take the commas inside
    // the braces for separators of macro arguments.
    EXPECT_EQ(p.headers, (row{"ETN Kodu", "AutoPower No", "Amper (Ah)", "CCA (-18°C)", "Uzunluk",
                              "Genişlik", "Yükseklik", "Kutu Tabanı", "Kutup Başı", "Akü Ağırlığı",
                              "Düzen", "Kutu Tipi", "Fiyat (KDV Dahil)", "Depozito"}));
    EXPECT_EQ(p.data_col, 0);
    EXPECT_NE(p.section, nullptr);
}

TEST(Detect, FindsTheSignatureInAnyLetterCaseAnywhere) {
    // Each text is one step further from a plain match: upper case, a second line, a second page
    // after a form feed, and letters touching the name on both sides.
    for (const char* text : {"AUTOPOWER", "Fiyat listesi\nAutoPower aküler 2024",
                             "sayfa 1\fsayfa 2 autopower", "xxAuToPoWeRxx"})
        EXPECT_EQ(profiles::detect(text), &autopower()) << text;
    // Near misses: nothing at all, a space inside the name, another spelling, and the name one
    // letter short.
    for (const char* text : {"", "AUTO POWER", "OTOPOWER", "autopowe"})
        EXPECT_EQ(profiles::detect(text), nullptr) << text;
    // Text that is not valid UTF-8 matches nothing and does not fail.
    EXPECT_EQ(profiles::detect("AUTOPOWER \xff\xfe"), nullptr);
}

TEST(Apply, DataRowsAreNineDigitsWithAtMostSingleSeparators) {
    // Pairs of a key cell and whether its row is kept. The key with the no-break space is written
    // as two literals because a hex escape takes every hex digit after it, so 789 would otherwise
    // become part of \xa0.
    const std::pair<std::string, bool> cases[] = {
        {"123456789", true},
        {"123 456 789", true},
        {"123456 789", true},
        {"123 456789", true},
        {"123\t456\xc2\xa0"
         "789",
         true},                    // tab and no-break space
        {"  123 456 789 ", true},  // trimmed first
        {"\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4\xd9\xa5\xd9\xa6\xd9\xa7\xd9\xa8\xd9\xa9",
         true},  // Arabic-Indic digits
        {"123-456-789", false},
        {"123  456 789", false},
        {"12345678", false},
        {"1234567890", false},
        {"123456789 A", false},
        {"A123456789", false},
        {"", false},
    };
    for (const auto& [key, is_data] : cases) {
        // The cells after the key are the same in each round, so only the key decides whether the
        // row is kept.
        const auto g = gathered({{key, " 60 ", "540"}});
        EXPECT_EQ(g.size(), is_data ? 1u : 0u) << key;
    }
    // The outer blanks go from all cells, but the single spaces inside the key stay: the number is
    // not rewritten as 123456789.
    EXPECT_EQ(gathered({{" 123 456 789 ", " 60 ", "540"}}),
              (cells::grid{padded({"123 456 789", "60", "540"})}));
}

TEST(Apply, SectionRowsKeepOnlyTheirKeyText) {
    // A section row starts with the name and has more text after it on the same line; the bare
    // name and the name at the end are both refused.
    const std::pair<std::string, bool> cases[] = {
        {"AUTOPOWER 12 Volt", true}, {"AutoPower efb serisi", true},
        {"autopower - agm", true},   {"AUTOPOWER START-STOP", true},
        {"EFB AUTOPOWER", false},    {"AUTOPOWER\nAGM", false},  // no newline between the two
        {"AUTOPOWER", false},
    };
    for (const auto& [key, is_section] : cases) {
        // The cells x and y must vanish when the key is a section, which leaves the key and 13
        // empty cells.
        const auto g = gathered({{key, "x", "y"}});
        EXPECT_EQ(g, is_section ? cells::grid{padded({key})} : cells::grid{}) << key;
    }
}

TEST(Apply, EveryRowHasTheWidthOfTheHeadings) {
    row ten, sixteen;
    // Builds rows of 10 and 16 cells, one below and one above the 14 headings. Each holds a
    // nine-digit key followed by its column numbers, so a lost or moved cell shows in the output.
    for (int i = 0; i < 16; ++i) {
        if (i < 10) ten.push_back(i == 0 ? "111222333" : std::to_string(i));
        sixteen.push_back(i == 0 ? "444555666" : std::to_string(i));
    }
    const auto g = gathered({ten, sixteen});
    ASSERT_EQ(g.size(), 2u);
    // Ten cells gain four empty ones; of the sixteen, the last two, 14 and 15, are cut.
    EXPECT_EQ(g[0], padded(ten));
    EXPECT_EQ(g[1], row(sixteen.begin(), sixteen.begin() + 14));
}

TEST(Apply, GathersRowsOfAllSheetsInOrderUnderTheHeadings) {
    // The empty row of S1 is dropped, and so is the first row of S2, whose nine digits stand in
    // the second column and not in the key column 0. S3 adds nothing. Four rows are left, and the
    // kind of a sheet plays no part in the choice.
    const std::vector<sheet> sheets = {
        {.name = "S1", .rows = {{"AUTOPOWER 12 Volt"}, {"111222333", "44"}, {}}, .kind = "table"},
        {.name = "S2-metin", .rows = {{"Açıklama", "123456789"}, {"222 333 444"}}, .kind = "text"},
        {.name = "S3", .rows = {}, .kind = "table"},
        {.name = "S4-ocr", .rows = {{"333444555", "", "7"}}, .kind = "ocr"},
    };
    // A copy to show that apply() leaves its input as it was.
    const std::vector<sheet> before = sheets;
    const auto out = profiles::apply(autopower(), sheets);
    EXPECT_EQ(sheets, before);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, "AutoPower Akü");
    EXPECT_EQ(out[0].kind, "profil");
    EXPECT_EQ(out[0].rows, (cells::grid{autopower().headers, padded({"AUTOPOWER 12 Volt"}),
                                        padded({"111222333", "44"}), padded({"222 333 444"}),
                                        padded({"333444555", "", "7"})}));
}

TEST(Apply, AnotherSupplierIsOneMoreRecord) {
    // A record with its key in the second column and no section pattern.
    const profiles::profile other{.name = "Çok Uzun Adlı Tedarikçi Fiyat Listesi 2024",
                                  .signature = autopower().signature,
                                  .headers = {"Ad", "Kod", "Fiyat"},
                                  .data = autopower().data,
                                  .data_col = 1};
    // Only the first row qualifies: its second cell is the key, and its fourth cell goes because
    // there are three headings. The second row has no second cell, and the third would need a
    // section pattern.
    const auto out = profiles::apply(
        other,
        {sheet{.name = "S1",
               .rows = {{"Akü", "123456789", "10", "fazla"}, {"123456789"}, {"AUTOPOWER AGM"}},
               .kind = "table"}});
    // The cut counts characters and not bytes: Ç, ı and ç take two bytes each, so the 31
    // characters are 34 bytes.
    EXPECT_EQ(out.at(0).name, "Çok Uzun Adlı Tedarikçi Fiyat L");  // 31 characters
    EXPECT_EQ(out.at(0).rows, (cells::grid{{"Ad", "Kod", "Fiyat"}, {"Akü", "123456789", "10"}}));

    const profiles::profile broken{
        .name = "Eksik", .signature = autopower().signature, .headers = {"A"}};
    // A record without a data pattern is refused even when there are no sheets to read.
    EXPECT_THROW(profiles::apply(broken, {}), std::invalid_argument);
}

TEST(ProfilePass, ReplacesTheSheetsOnlyWhenARowQualifies) {
    // The two inputs differ in one key: 123456789 is a data row, 12345 is not.
    const std::vector<sheet> priced = {
        {.name = "S1", .rows = {{"Kod", "Fiyat"}, {"123456789", "10"}}, .kind = "table"}};
    const std::vector<sheet> plain = {
        {.name = "S1", .rows = {{"Kod", "Fiyat"}, {"12345", "10"}}, .kind = "table"}};

    // profile_pass() changes the sheets and the name in place, so it works on a copy and the input
    // stays usable for the second half.
    auto sheets = priced;
    std::optional<std::string> name;
    profiles::profile_pass("AutoPower fiyat listesi", sheets, name);
    EXPECT_EQ(name, "AutoPower Akü");
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].kind, "profil");
    // The heading row of the profile and the one data row; the Kod and Fiyat row of the input is
    // gone.
    EXPECT_EQ(sheets[0].rows.size(), 2u);

    // The signature without a qualifying row, and a qualifying row without the signature.
    for (const auto& [text, input] :
         {std::pair{"AUTOPOWER", plain}, std::pair{"Başka firma", priced}}) {
        // Both outputs are set back in each round, or the result of the matching call above would
        // still stand in them.
        sheets = input;
        name.reset();
        profiles::profile_pass(text, sheets, name);
        EXPECT_EQ(name, std::nullopt) << text;
        EXPECT_EQ(sheets, input) << text;
    }
}

TEST(ProfilePass, ThreadsShareTheTable) {
    // Four threads of 500 rounds give the 2000 expected below. The profile table is the only thing
    // under test that they share.
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                // Sheets and name are local to the round, as profile_pass() writes to both.
                std::vector<sheet> sheets = {
                    {.name = "S1", .rows = {{"123 456 789"}, {"AutoPower AGM"}}, .kind = "text"}};
                std::optional<std::string> name;
                profiles::profile_pass("autopower", sheets, name);
                // Three rows are the headings, the data row and the section row. The counter is
                // atomic because all threads raise it.
                if (name && sheets.at(0).rows.size() == 3) ++found;
            }
        });
    // All threads must have ended before the count is compared.
    for (auto& th : threads) th.join();
    EXPECT_EQ(found, 2000);
}

}  // namespace
