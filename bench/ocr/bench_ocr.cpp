// OCR of a three-page scan through extract_pdf, against the Tesseract program run directly on
// the same three page images already rendered (the floor).
// Usage: bench_ocr [RUNS]   (default 2)
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "extraction/extract.hpp"
#include "fixture_pdf.hpp"
#include "ocr_stages.hpp"
#include "reader/pdf.hpp"
#include "platform/platform.hpp"
#include "temp_dir.hpp"

static double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 2;
    testsupport::temp_dir dir;
    fixture::page src;
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 4; ++c)
            src.texts.push_back({50 + 130.0 * c, 60 + 24.0 * r,
                                 c == 0 ? "Ürün " + std::to_string(r) : std::to_string(1000 + r * 37 + c) + ",50", 11});
    fixture::write_pdf(dir / "src.pdf", {src});
    const auto scan = fixture::scanned_page(dir / "src.pdf", 0, 300);
    fixture::write_pdf(dir / "scan.pdf", {scan, scan, scan});

    // The floor: the same images, rendered once up front, straight to the program.
    std::vector<std::string> ppms;
    {
        const auto doc = engine::pdf_open(dir / "scan.pdf");
        for (int i = 0; i < 3; ++i) {
            const auto pix = engine::pdf_render_rgb(doc, i, 300.0 / 72.0);
            std::string ppm = "P6\n" + std::to_string(pix.width) + " " + std::to_string(pix.height) + "\n255\n";
            ppm.append(reinterpret_cast<const char*>(pix.rgb.data()), pix.rgb.size());
            ppms.push_back(std::move(ppm));
        }
    }
    double direct = 0, pipeline = 0;
    for (int k = 0; k < runs; ++k) {
        auto t0 = std::chrono::steady_clock::now();
        for (const auto& ppm : ppms)
            platform::run_capture({engine::_TESS(), "stdin", "stdout", "-l", "tur+eng", "--psm", "6", "-c",
                                   "preserve_interword_spaces=1", "tsv"},
                                  ppm);
        direct += seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        const auto r = engine::extract_pdf(dir / "scan.pdf");
        pipeline += seconds_since(t0);
        if (r.sheets.size() != 3) std::fprintf(stderr, "expected 3 OCR sheets, got %zu\n", r.sheets.size());
    }
    std::printf("3-page 300 dpi scan, %d runs\ntesseract alone: %.2f s\nextract_pdf: %.2f s\noverhead: %.1f%%\n",
                runs, direct / runs, pipeline / runs, 100.0 * (pipeline - direct) / direct);
    return 0;
}
