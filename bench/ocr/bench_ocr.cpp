// OCR of a ten-page scan: pages read one at a time against the pass, which reads them side by
// side (one Tesseract per core). And a blank 3,000 pt page: time and peak memory.
// Usage: bench_ocr [RUNS]   (default 1)
//        bench_ocr blank    (the blank page alone, in a fresh process, for its peak memory)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "fixture_pdf.hpp"
#include "ocr_stages.hpp"
#include "reader/pdf.hpp"
#include "temp_dir.hpp"

static double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// CPU seconds used so far by this process and its finished children (the Tesseract runs).
static double cpu_seconds() {
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u{};
        getrusage(who, &u);
        total +=
            u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// Peak resident memory of this process so far, in MB.
static double peak_mb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

static int blank_page() {
    testsupport::temp_dir dir;
    fixture::page giant;
    giant.width = giant.height = 3000;
    fixture::write_pdf(dir / "giant.pdf", {giant});
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<cells::sheet> sheets;
    bool used = false;
    ocr::ocr_pass(dir / "giant.pdf", {1}, sheets, used);
    std::printf("blank 3000 pt page: %.2f s, %zu sheets, peak memory %.0f MB\n", seconds_since(t0),
                sheets.size(), peak_mb());
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "blank") == 0) return blank_page();
    const int runs = argc > 1 ? std::atoi(argv[1]) : 1;
    testsupport::temp_dir dir;
    std::vector<fixture::page> pages;
    for (int p = 0; p < 10; ++p) {
        fixture::page src;
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < 4; ++c)
                src.texts.push_back({50 + 130.0 * c, 60 + 24.0 * r,
                                     c == 0 ? "Ürün " + std::to_string(p * 30 + r)
                                            : std::to_string(1000 + r * 37 + c * 11 + p) + ",50",
                                     11});
        const std::string name = "src" + std::to_string(p) + ".pdf";
        fixture::write_pdf(dir / name, {src});
        pages.push_back(fixture::scanned_page(dir / name, 0, 300));
    }
    fixture::write_pdf(dir / "scan.pdf", pages);
    const std::vector<int> numbers = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

    double one_at_a_time = 0, side_by_side = 0, cpu_one = 0, cpu_side = 0;
    size_t rows_one = 0, rows_side = 0;
    for (int k = 0; k < runs; ++k) {
        auto t0 = std::chrono::steady_clock::now();
        double c0 = cpu_seconds();
        {
            const auto doc = reader::pdf_open(dir / "scan.pdf");
            for (int i = 0; i < 10; ++i)
                for (const auto& t : ocr::ocr_one_page(doc, i).tables) rows_one += t.cells.size();
        }
        one_at_a_time += seconds_since(t0);
        cpu_one += cpu_seconds() - c0;
        t0 = std::chrono::steady_clock::now();
        c0 = cpu_seconds();
        std::vector<cells::sheet> sheets;
        bool used = false;
        ocr::ocr_pass(dir / "scan.pdf", numbers, sheets, used);
        side_by_side += seconds_since(t0);
        cpu_side += cpu_seconds() - c0;
        for (const auto& s : sheets) rows_side += s.rows.size();
    }
    // CPU over wall time says how many cores the pass actually got: on a machine that others
    // share, the ratio of the two times cannot fall below what that allows.
    std::printf(
        "10-page 300 dpi scan, %d run(s), %u cores\none page at a time: %.2f s (%zu rows, %.2f "
        "cores busy)\n"
        "pages side by side: %.2f s (%zu rows, %.2f cores busy)\nratio: %.2f\n",
        runs, std::thread::hardware_concurrency(), one_at_a_time / runs, rows_one / runs,
        cpu_one / one_at_a_time, side_by_side / runs, rows_side / runs, cpu_side / side_by_side,
        side_by_side / one_at_a_time);
    return 0;
}
