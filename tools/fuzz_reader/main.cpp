// fuzz_reader FOLDER [ROUNDS] [SEED]: mutates the PDFs of FOLDER (flipped bytes, cut-off
// files, repeated objects) and runs every stage of the reader on each mutant. A mutant that
// takes long is kept in fuzz-slow/; the mutant being read is always in fuzz-current.pdf, so
// a crash leaves it behind. Built with the sanitizers by scripts/fuzz-reader.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reader/pdf.hpp"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string mutate(std::string pdf, std::mt19937& rng) {
    if (pdf.empty()) return pdf;
    auto at = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    switch (at(4)) {
        case 0:  // a few flipped bytes
            for (std::size_t i = 0, n = 1 + at(16); i < n; ++i)
                pdf[at(pdf.size())] ^= static_cast<char>(1 + at(255));
            break;
        case 1:  // cut off
            pdf.resize(at(pdf.size()));
            break;
        case 2: {  // one object repeated at the end, as an incremental update would
            const std::size_t start = pdf.find(" obj", at(pdf.size()));
            const std::size_t end = start == std::string::npos ? start : pdf.find("endobj", start);
            if (end != std::string::npos) {
                const std::size_t line = pdf.rfind('\n', start);
                const std::size_t from = line == std::string::npos ? 0 : line + 1;
                const std::string copied = pdf.substr(from, end + 6 - from);
                pdf.append("\n").append(copied).append("\n");
            }
            break;
        }
        default: {  // a run of bytes copied over another place
            const std::size_t from = at(pdf.size()), to = at(pdf.size());
            const std::size_t n =
                std::min<std::size_t>({pdf.size() - from, pdf.size() - to, 1 + at(512)});
            pdf.replace(to, n, pdf.substr(from, n));
        }
    }
    return pdf;
}

// Every stage the service and batch mode use; the reader's own refusals are expected.
void read_all(const std::string& path) {
    try {
        const reader::pdf_document doc = reader::pdf_open(path);
        const int pages = std::min(reader::pdf_page_count(doc), 20);
        for (int i = 0; i < pages; ++i) {
            try {
                const reader::page_content c = reader::pdf_read_page(doc, i);
                const auto lines = reader::glyphs_to_lines(c.glyphs);
                reader::plain_text(lines);
                reader::layout_text(lines);
                reader::find_tables(c);
                for (int xref : reader::pdf_page_images(doc, i)) {
                    try {
                        reader::pdf_image_info(doc, xref);
                        reader::pdf_extract_image(doc, xref, 32);
                    } catch (const reader::pdf_error&) {
                    }
                }
                if (i == 0) reader::pdf_render_rgb(doc, i, 0.5);
            } catch (const reader::pdf_error&) {
            }
        }
    } catch (const reader::pdf_error&) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Kullanım: fuzz_reader KLASÖR [TUR] [TOHUM]\n");
        return 2;
    }
    std::vector<std::string> seeds;
    for (const auto& e : fs::recursive_directory_iterator(argv[1]))
        if (e.path().extension() == ".pdf") seeds.push_back(read_file(e.path()));
    const long rounds = argc > 2 ? std::atol(argv[2]) : 1000;
    std::mt19937 rng(argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 1u);
    fs::create_directories("fuzz-slow");
    long slow = 0;
    for (long r = 0; r < rounds && !seeds.empty(); ++r) {
        const std::string mutant = mutate(seeds[rng() % seeds.size()], rng);
        write_file("fuzz-current.pdf", mutant);
        const auto t0 = std::chrono::steady_clock::now();
        read_all("fuzz-current.pdf");
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s > 5.0) {
            ++slow;
            write_file("fuzz-slow/round-" + std::to_string(r) + ".pdf", mutant);
            std::printf("round %ld: %.1f s\n", r, s);
        }
    }
    std::printf("%ld rounds, %ld slow\n", rounds, slow);
    fs::remove("fuzz-current.pdf");
    return 0;
}
