// 200,000 rows x 10 cells of Turkish numbers, plain numbers and texts through build_xlsx,
// against a direct libxlsxwriter program that writes the same already-normalised values with
// the same formats. Each measurement runs in a child process of its own so that its peak
// memory (maxrss) is its own; the best of three rounds is reported.
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "output/writers.hpp"
#include "output/xlsx_plan.hpp"

namespace {

using cells::cell_value;
using cells::value_grid;

// The raw cell text of (r, c): a mix of Turkish numbers, plain numbers and texts.
std::string raw_cell(std::size_t r, std::size_t c) {
    static const char* const words[] = {"Kalem", "Defter",   "Silgi",     "Kırmızı kutu",
                                        "Çay",   "Şişe 1 L", "Ürün kodu", "Gözlük"};
    if (r == 0) return "Sütun " + std::to_string(c + 1);
    // The cell's running number decides its content, so each child process builds exactly the same
    // input. With ten columns, each of the five kinds fills two of them.
    const std::size_t k = r * 10 + c;
    switch (c % 5) {
        case 0:
            return words[k % 8];
        case 1:
            // The lead is 1 to 999 and the group 100 to 999, so the text keeps the Turkish
            // thousands form: r = 1, c = 1 gives k = 11 and "12.111,11".
            return std::to_string(k % 999 + 1) + "." + std::to_string(100 + k % 900) + "," +
                   std::to_string(k % 100);  // 123.456,78
        case 2:
            // At most five digits, too short for clean() to keep it as an identifier text.
            return std::to_string(k % 100000);  // 12345
        case 3:
            // The fraction is 1 to 97, never three digits, so its point cannot be taken for a
            // thousands dot: k = 13 gives "13.14".
            return std::to_string(k % 1000) + "." + std::to_string(k % 97 + 1);  // 12.5
        default:
            return words[(k / 3) % 8] + std::string(" ") + std::to_string(k % 1000);
    }
}

value_grid raw_rows(std::size_t nrows) {
    value_grid rows(nrows);
    for (std::size_t r = 0; r < nrows; ++r) {
        rows[r].reserve(10);
        for (std::size_t c = 0; c < 10; ++c) rows[r].emplace_back(raw_cell(r, c));
    }
    return rows;
}

// Wall and processor seconds of the timed part of one run, and the resident memory just
// before it (the input already built).
struct timing {
    // Plain numbers only, because measure() passes the struct through a pipe as raw bytes.
    double wall = 0, cpu = 0;
    long rss_before_kb = 0;
};

// Reads the VmRSS line of the process status, in kB; the result is 0 when the file does not open
// or has no such line.
long rss_now_kb() {
    FILE* f = fopen("/proc/self/status", "r");
    char line[256];
    long kb = 0;
    while (f && fgets(line, sizeof line, f)) {
        if (sscanf(line, "VmRSS: %ld", &kb) == 1) break;
    }
    if (f) fclose(f);
    return kb;
}

// Processor time of the whole process, all its threads included, so it can exceed the wall time.
double cpu_now() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The members are initialised in the order they are declared: the memory is read first, so that
// reading /proc falls outside both clocks.
struct stopwatch {
    long rss0 = rss_now_kb();
    std::chrono::steady_clock::time_point wall0 = std::chrono::steady_clock::now();
    double cpu0 = cpu_now();
    timing elapsed() const {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count(),
                cpu_now() - cpu0, rss0};
    }
};

// The input stays alive until the clock is read, so its memory counts both in rss_before_kb and in
// the peak, and added_kb() cancels it out.
timing run_varneko(std::size_t nrows, const std::string& path) {
    std::vector<cells::sheet_values> records(1);
    records[0].name = "Fiyat";
    records[0].rows = raw_rows(nrows);
    const stopwatch clock;
    output::build_xlsx(records, path);
    return clock.elapsed();
}

timing run_direct(std::size_t nrows, const std::string& path) {
    // Normalised values and the styling decisions are made before the clock starts.
    value_grid rows(nrows);
    for (std::size_t r = 0; r < nrows; ++r) {
        rows[r].reserve(10);
        for (std::size_t c = 0; c < 10; ++c) rows[r].push_back(cells::clean(raw_cell(r, c)));
    }
    const auto widths = output::column_widths(rows, 10, false);

    const stopwatch clock;
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory, so cells must be written
    // row by row in ascending order, as the loop below does.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Fiyat");
    lxw_format* border = workbook_add_format(wb);
    format_set_border(border, LXW_BORDER_THIN);
    format_set_border_color(border, 0xD0D0D0);
    lxw_format* header = workbook_add_format(wb);
    format_set_border(header, LXW_BORDER_THIN);
    format_set_border_color(header, 0xD0D0D0);
    format_set_pattern(header, LXW_PATTERN_SOLID);
    format_set_fg_color(header, 0x16243F);
    format_set_font_color(header, 0xFFFFFF);
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(header);
    // libxlsxwriter adds 5 pixels of padding at 7 pixels per character to the width it is given.
    // Taking 5/7 off first makes the stored width the planned one: 20 goes in as 19.29 and is
    // stored as 20.
    for (lxw_col_t c = 0; c < 10; ++c) worksheet_set_column(ws, c, c, widths[c] - 5.0 / 7, nullptr);
    worksheet_freeze_panes(ws, 1, 0);
    for (std::size_t r = 0; r < nrows; ++r) {
        lxw_format* fmt = r == 0 ? header : border;
        for (std::size_t c = 0; c < 10; ++c) {
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c);
            const cell_value& v = rows[r][c];
            // clean() returns a text, an integer or a real, so these three branches cover every
            // cell.
            if (auto s = std::get_if<std::string>(&v)) {
                worksheet_write_string(ws, row, col, s->c_str(), fmt);
            } else if (auto i = std::get_if<long long>(&v)) {
                worksheet_write_number(ws, row, col, static_cast<double>(*i), fmt);
            } else if (auto d = std::get_if<double>(&v)) {
                worksheet_write_number(ws, row, col, *d, fmt);
            }
        }
    }
    // Closing assembles the file and frees the workbook with its formats, so it belongs to the
    // timed part and nothing may use wb afterwards.
    if (workbook_close(wb) != LXW_NO_ERROR) {
        fprintf(stderr, "workbook_close failed\n");
        exit(1);
    }
    return clock.elapsed();
}

// Only builds the input, so that measure() can take its peak memory. The row count sits in the
// wall field and is not a time.
timing run_data(std::size_t nrows) {
    const value_grid rows = raw_rows(nrows);
    return {static_cast<double>(rows.size()), 0, 0};
}

struct measurement {
    timing t;
    long maxrss_kb = 0;
    long added_kb() const { return maxrss_kb - t.rss_before_kb; }  // the writer's own memory
};

// Runs one mode in a child process; its time comes back through a pipe, its peak memory from
// wait4.
measurement measure(const std::string& mode, std::size_t nrows, const std::string& path) {
    int fds[2];
    if (pipe(fds) != 0) exit(1);
    // The parent never builds the rows itself, so each child starts small and its peak comes from
    // its own mode.
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const timing t = mode == "varneko"  ? run_varneko(nrows, path)
                         : mode == "direct" ? run_direct(nrows, path)
                                            : run_data(nrows);
        if (write(fds[1], &t, sizeof t) != sizeof t) _exit(1);
        // _exit leaves out the exit handlers and stdio buffers inherited from the parent.
        _exit(0);
    }
    // With the parent's write end closed, a child that dies before writing makes the read below
    // return end of file instead of blocking.
    close(fds[1]);
    measurement m;
    // A short read leaves -1 as a mark; the exit status check below ends the program if the child
    // failed.
    if (read(fds[0], &m.t, sizeof m.t) != sizeof m.t) m.t = {-1, -1, 0};
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "the %s run failed\n", mode.c_str());
        exit(1);
    }
    // Linux gives ru_maxrss in kB, the same unit as VmRSS, so added_kb() can subtract the two.
    m.maxrss_kb = usage.ru_maxrss;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t nrows = argc > 1 ? std::stoul(argv[1]) : 200000;
    const auto dir =
        std::filesystem::temp_directory_path() / ("bench_xlsx_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "bench.xlsx").string();

    // The times start far above any real run, so the first round replaces them.
    measurement best_v{{1e9, 1e9, 0}, 0}, best_d{{1e9, 1e9, 0}, 0};
    long added_v = 0, added_d = 0;
    // Times keep their minimum and memory its maximum, each on its own, so the printed figures may
    // come from different rounds: walls of 2.1, 1.9 and 2.0 s report 1.9.
    auto keep_best = [](measurement& best, long& added, const measurement& m) {
        best.t.wall = std::min(best.t.wall, m.t.wall);
        best.t.cpu = std::min(best.t.cpu, m.t.cpu);
        best.maxrss_kb = std::max(best.maxrss_kb, m.maxrss_kb);
        added = std::max(added, m.added_kb());
    };
    for (int round = 0; round < 3; ++round) {
        // The two writers alternate, so a slow spell of the machine is less likely to hit only
        // one. Both write the same path.
        keep_best(best_d, added_d, measure("direct", nrows, path));
        keep_best(best_v, added_v, measure("varneko", nrows, path));
    }
    const measurement data = measure("data", nrows, path);
    // build_xlsx wrote last and the data run writes nothing, so this is the size of its file. It
    // must be read before the folder is removed.
    const auto file_size = std::filesystem::file_size(path);
    std::filesystem::remove_all(dir);

    printf("rows x cells          %zu x 10 (file %.1f MB), best of 3\n", nrows,
           static_cast<double>(file_size) / 1e6);
    printf(
        "build_xlsx            wall %.2f s  cpu %.2f s  maxrss %.1f MB (%.1f MB above the input)\n",
        best_v.t.wall, best_v.t.cpu, static_cast<double>(best_v.maxrss_kb) / 1024,
        static_cast<double>(added_v) / 1024);
    printf(
        "libxlsxwriter direct  wall %.2f s  cpu %.2f s  maxrss %.1f MB (%.1f MB above the input)\n",
        best_d.t.wall, best_d.t.cpu, static_cast<double>(best_d.maxrss_kb) / 1024,
        static_cast<double>(added_d) / 1024);
    printf("input data alone                               maxrss %.1f MB\n",
           static_cast<double>(data.maxrss_kb) / 1024);
    // Above 1 means build_xlsx is slower: 5.0 s against 4.0 s prints 1.25.
    printf("time ratio            wall %.2f  cpu %.2f\n", best_v.t.wall / best_d.t.wall,
           best_v.t.cpu / best_d.t.cpu);
    return 0;
}
