// The reader against its floor. For every PDF of the corpus that opens, the reader takes the
// characters and rules of every page, groups lines, makes the plain and the layout text and
// finds the tables, ruled and aligned; the floor is MuPDF's own text extraction of the same
// files (mutool draw -F stext -o /dev/null FILES...), one process for all of them. The two
// alternate round by round and each keeps its median. Target: the reader no slower than the
// floor (ratio at most 1.00).

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "reader/pdf.hpp"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Reads every page of every file; returns the number of pages.
long read_all(const std::vector<std::string>& files) {
    long pages = 0;
    size_t sink = 0;
    for (const auto& f : files) {
        reader::pdf_document doc = reader::pdf_open(f);
        for (int i = 0; i < reader::pdf_page_count(doc); ++i, ++pages) {
            reader::page_content c = reader::pdf_read_page(doc, i);
            auto lines = reader::glyphs_to_lines(c.glyphs);
            sink += reader::plain_text(lines).size() + reader::layout_text(lines).size();
            sink += reader::page_tables(c, lines).size();
        }
    }
    if (sink == 0) std::fprintf(stderr, "(no text at all)\n");
    return pages;
}

bool run_floor(const std::vector<std::string>& files) {
    std::vector<std::string> args = {"mutool", "draw", "-q", "-F", "stext", "-o", "/dev/null"};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "mutool", &actions, nullptr, argv.data(), environ);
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
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::string folder = argc > 2 ? argv[2] : VARNEKO_CORPUS_DIR;

    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file() || e.path().extension() != ".pdf") continue;
        try {
            reader::pdf_open(e.path().string());
            files.push_back(e.path().string());
        } catch (const reader::pdf_error&) {
            // Refused files (empty, locked) would stop the floor's run: both leave them out.
        }
    }
    std::sort(files.begin(), files.end());

    long pages = read_all(files);  // warm-up: file cache, fonts
    if (!run_floor(files)) {
        std::fprintf(stderr, "mutool draw failed\n");
        return 1;
    }
    std::vector<double> reader, floor;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = clock_type::now();
        read_all(files);
        reader.push_back(seconds_since(t0));
        auto t1 = clock_type::now();
        run_floor(files);
        floor.push_back(seconds_since(t1));
    }
    double tr = median(reader), tf = median(floor);
    std::printf("files: %zu, pages: %ld, rounds: %d\n", files.size(), pages, rounds);
    std::printf("reader (text, layout, tables): %.3f s, %.1f pages/s\n", tr, pages / tr);
    std::printf("floor (mutool draw -F stext):  %.3f s, %.1f pages/s\n", tf, pages / tf);
    std::printf("ratio reader/floor: %.2f (target: at most 1.00)\n", tr / tf);
    return 0;
}
