// The checks on drawn statements, invoices and price lists read back by the real extraction,
// digital and scanned: every relation the document carries is found, a clean copy is flagged
// nowhere, and a copy with one number changed is flagged on that row and no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "checks/checks.hpp"
#include "extraction/extract.hpp"
#include "fixture_arithmetic.hpp"
#include "fixture_pdf.hpp"
#include "ocr/ocr.hpp"
#include "temp_dir.hpp"

namespace {

struct read_pages {
    std::vector<cells::sheet> per_page;  // the first sheet of each page
};

read_pages read(const fixture::arithmetic_document& d, bool scanned, int dpi = 200) {
    testsupport::temp_dir dir;
    fixture::write_pdf(dir / "a.pdf", d.pages);
    std::string path = dir / "a.pdf";
    if (scanned) {
        std::vector<fixture::page> scans;
        for (std::size_t i = 0; i < d.pages.size(); ++i)
            scans.push_back(fixture::scanned_page(path, static_cast<int>(i), dpi));
        fixture::write_pdf(dir / "scan.pdf", scans);
        path = dir / "scan.pdf";
    }
    const auto r = extraction::extract_pdf(path);
    read_pages out;
    for (std::size_t p = 0; p < d.pages.size(); ++p) {
        const auto s = std::find_if(r.sheets.begin(), r.sheets.end(), [&](const cells::sheet& x) {
            return x.page == static_cast<int>(p) + 1;
        });
        out.per_page.push_back(s == r.sheets.end() ? cells::sheet{} : *s);
    }
    return out;
}

std::vector<std::string> kinds(const std::vector<checks::check>& found) {
    std::vector<std::string> out;
    for (const auto& c : found) out.push_back(c.kind);
    return out;
}

void expect_checks(const fixture::arithmetic_document& d, const read_pages& r,
                   const std::string& what) {
    for (std::size_t p = 0; p < d.pages.size(); ++p) {
        const auto found = checks::find_checks(r.per_page[p].rows);
        const auto named = kinds(found);
        for (const auto& k : d.kinds[p])
            EXPECT_NE(std::count(named.begin(), named.end(), k), 0)
                << what << " page " << p + 1 << " lacks " << k;
        // The changed row, wherever the sheet has it (a scan's sheet keeps the title above).
        std::vector<std::size_t> want;
        const auto& rows = r.per_page[p].rows;
        if (d.changed && (*d.changed)[0] == p) {
            const std::string& text = d.tables[p][(*d.changed)[1]][(*d.changed)[2]];
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (std::find(rows[i].begin(), rows[i].end(), text) != rows[i].end()) want = {i};
        }
        EXPECT_EQ(checks::failed_rows(found), want) << what << " page " << p + 1;
    }
}

TEST(ChecksOnDocuments, DigitalRelationsFoundAndChangedNumbersFlagged) {
    for (unsigned seed : {1u, 2u})
        for (bool change : {false, true})
            for (const auto& d : fixture::arithmetic_documents(seed, change))
                expect_checks(
                    d, read(d, false),
                    d.name + (change ? " changed" : " clean") + " seed " + std::to_string(seed));
}

TEST(ChecksOnDocuments, ScannedInvoiceAndPriceList) {
    // Two pages through the real Tesseract: a changed invoice and a clean price list.
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    auto changed = fixture::arithmetic_documents(3, true);
    auto clean = fixture::arithmetic_documents(3, false);
    expect_checks(changed[2], read(changed[2], true), "scanned invoice, changed");
    expect_checks(clean[3], read(clean[3], true), "scanned price list, clean");
}

TEST(ChecksOnDocuments, AMisreadThatBreaksTheBalanceIsReadAgain) {
    // At 130 dpi Tesseract reads the card statement's last credit "1.649,88" as "1.549,88" on
    // its first reading; the balance fails there, and the second reading puts it right.
    if (!ocr::ocr_available()) GTEST_SKIP() << "tesseract missing";
    auto d = fixture::arithmetic_documents(1, false)[1];
    d.pages.resize(1);
    d.tables.resize(1);
    const auto r = read(d, true, 130);
    EXPECT_TRUE(checks::failed_rows(checks::find_checks(r.per_page[0].rows)).empty());
    EXPECT_EQ(r.per_page[0].rows.back(),
              (std::vector<std::string>{"14.11.2026", "HAVALE", "", "1.649,88", "80.344,89"}));
}

}  // namespace
