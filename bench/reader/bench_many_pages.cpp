// Reading time against the page count: a document of many one-line pages (10,000 unless told)
// read whole by the extraction (every page once, then the sheets) against MuPDF's own text
// extraction of the same file (mutool draw -F stext). A reader that walks the page tree for
// every page grows with the square of the page count; one that maps it once grows with the
// pages. Target: ratio at most 1.50. Run by hand:
//   build/bench-bin/bench_many_pages [pages] [rounds]

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "extraction/extract.hpp"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// One page tree node over every page, as simple generators write it; one line on each page.
std::string many_pages_pdf(int pages) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        const int page = static_cast<int>(objects.size()) + 1;
        kids += std::to_string(page) + " 0 R ";
        const std::string text =
            "BT /F1 11 Tf 72 760 Td (Satir " + std::to_string(i + 1) + " toplam 1.234,50) Tj ET";
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R "
            ">> >> /Contents " +
            std::to_string(page + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text +
                          "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    std::string pdf = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

bool run_floor(const std::string& file) {
    std::vector<std::string> args = {"mutool", "draw", "-q",        "-F",
                                     "stext",  "-o",   "/dev/null", file};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "mutool", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10'000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    char dir[] = "/tmp/bench-many-pages-XXXXXX";
    if (!::mkdtemp(dir)) return 1;
    const std::string file = std::string(dir) + "/sayfalar.pdf";
    std::ofstream(file, std::ios::binary) << many_pages_pdf(pages);

    std::vector<double> reader, floor;
    std::size_t sheets = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = clock_type::now();
        sheets = extraction::extract_pdf(file).sheets.size();
        reader.push_back(seconds_since(t0));
        auto t1 = clock_type::now();
        if (!run_floor(file)) {
            std::fprintf(stderr, "mutool draw failed\n");
            return 1;
        }
        floor.push_back(seconds_since(t1));
    }
    std::filesystem::remove_all(dir);
    const double tr = median(reader), tf = median(floor);
    std::printf("pages: %d (sheets: %zu), rounds: %d\n", pages, sheets, rounds);
    std::printf("extraction:                    %.3f s, %.1f pages/s\n", tr, pages / tr);
    std::printf("floor (mutool draw -F stext):  %.3f s, %.1f pages/s\n", tf, pages / tf);
    std::printf("ratio extraction/floor: %.2f (target: at most 1.50)\n", tr / tf);
    return 0;
}
