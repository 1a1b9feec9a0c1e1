// Scanned pages against their digital twins: the documents of the test fixtures (statements,
// price lists, invoices, catalogues, printouts), each page rendered at a resolution, turned a
// little, blurred, noised and JPEG-compressed on grey paper, then read back through extract_pdf
// beside the digital page. Prints per page whether the sheets' names and shapes match and how
// many of the twin's cells came back exact, then the totals.
// Usage: ocr_twins [SEED] [FIRST_DOC] [COUNT] [DPI]   (defaults 1, 0, all, 200)
// Environment: MISSES=1 prints each cell read wrong; KEEP=<folder> keeps the scans there.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "extraction/extract.hpp"
#include "fixture_documents.hpp"
#include "platform/platform.hpp"
#include "temp_dir.hpp"

namespace {

// `source`'s page `index` as an office scanner gives it back, turned a little by its seed.
fixture::page scan(const std::string& source, int index, int dpi, int seed) {
    return fixture::office_scan(source, index, dpi, ((seed % 5) - 2) * 0.35, seed, true);
}

// The column count is that of the first row; a sheet without rows gives 0x0.
std::string shape(const cells::sheet& s) {
    return s.name + " " + std::to_string(s.rows.size()) + "x" +
           std::to_string(s.rows.empty() ? 0 : s.rows[0].size());
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned seed = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 1;
    const size_t first = argc > 2 ? static_cast<size_t>(std::atoi(argv[2])) : 0;
    const size_t count = argc > 3 ? static_cast<size_t>(std::atoi(argv[3])) : 1000;
    const int dpi = argc > 4 ? std::atoi(argv[4]) : 200;
    testsupport::temp_dir dir;
    const auto docs = fixture::table_documents(seed);
    size_t pages = 0, matched = 0, cells = 0, exact = 0;
    for (size_t d = first; d < docs.size() && d < first + count; ++d) {
        // The whole document is written once, as scan() picks its page out of this file by index.
        const std::string src = dir / ("doc" + std::to_string(d) + ".pdf");
        fixture::write_pdf(src, docs[d].pages);
        for (size_t p = 0; p < docs[d].pages.size(); ++p) {
            // Both files are overwritten for each page, so they must be extracted before the next
            // turn of the loop.
            const std::string one = dir / "one.pdf", scanned = dir / "scan.pdf";
            fixture::write_pdf(one, {docs[d].pages[p]});
            fixture::write_pdf(
                scanned, {scan(src, static_cast<int>(p), dpi, static_cast<int>(seed + d + p))});
            if (const char* keep = std::getenv("KEEP")) {
                fixture::write_pdf(std::string(keep) + "/" + docs[d].name + "-p" +
                                       std::to_string(p + 1) + "-src.pdf",
                                   {docs[d].pages[p]});
                // Scanned a second time with the same arguments; the equal seed gives the same
                // tilt and noise as the copy being scored.
                fixture::write_pdf(
                    std::string(keep) + "/" + docs[d].name + "-p" + std::to_string(p + 1) + ".pdf",
                    {scan(src, static_cast<int>(p), dpi, static_cast<int>(seed + d + p))});
            }
            // Both go through the same extractor, so the score shows what scanning loses against
            // the digital reading, not whether that reading is itself right.
            const auto twin = extraction::extract_pdf(one), got = extraction::extract_pdf(scanned);
            std::string want_shapes, got_shapes;
            for (const auto& s : twin.sheets) want_shapes += shape(s) + "; ";
            for (const auto& s : got.sheets) got_shapes += shape(s) + "; ";
            size_t c = 0, e = 0;
            // Sheets pair up by position. A sheet missing from the scan counts all its cells
            // against an empty grid; an extra one adds no cells but makes the shapes differ.
            for (size_t k = 0; k < twin.sheets.size(); ++k) {
                const auto& want = twin.sheets[k].rows;
                const cells::grid none;
                const auto& have = k < got.sheets.size() ? got.sheets[k].rows : none;
                for (size_t r = 0; r < want.size(); ++r)
                    for (size_t q = 0; q < want[r].size(); ++q) {
                        // A cell beyond the scan's grid reads as empty, so it still counts as
                        // exact where the twin's cell is empty too. Since rows are compared by
                        // index, one lost row shifts every row after it.
                        const std::string h =
                            r < have.size() && q < have[r].size() ? have[r][q] : "";
                        ++c;
                        e += h == want[r][q];
                        if (h != want[r][q] && std::getenv("MISSES"))
                            std::printf("    %s %zu,%zu: want \"%s\" got \"%s\"\n",
                                        twin.sheets[k].name.c_str(), r, q, want[r][q].c_str(),
                                        h.c_str());
                    }
            }
            ++pages;
            matched += want_shapes == got_shapes;
            cells += c;
            exact += e;
            // A page whose twin has no cells shows 100 % but adds nothing to the totals.
            std::printf("%s p%zu: %s twin %s| scan %s| %.1f%% exact\n", docs[d].name.c_str(), p + 1,
                        want_shapes == got_shapes ? "same" : "DIFF", want_shapes.c_str(),
                        got_shapes.c_str(),
                        c ? 100.0 * static_cast<double>(e) / static_cast<double>(c) : 100.0);
            // Shows progress even when stdout is a pipe, and keeps the finished lines if a later
            // page throws.
            std::fflush(stdout);
        }
    }
    // Weighted by cells, not averaged over pages: 90 of 100 and 10 of 20 make 83.3 %, not 70 %.
    std::printf("overall: %zu of %zu pages shaped as their twins, %.1f%% of %zu cells exact\n",
                matched, pages,
                cells ? 100.0 * static_cast<double>(exact) / static_cast<double>(cells) : 0.0,
                cells);
    return 0;
}
