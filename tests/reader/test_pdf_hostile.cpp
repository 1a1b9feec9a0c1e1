// Hostile drawings: whatever a page draws, the reader answers in bounded time and memory. Each
// file is read by varneko-inspect in a child process held to an address-space limit (memory
// beyond it fails the read) and timed; the bounds are loose (the machine may be busy), the
// times are printed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "fixture_pdf.hpp"
#include "reader/pdf.hpp"
#include "temp_dir.hpp"

namespace {

struct cost {
    double seconds = 0;
    int status = -1;  // the exit status; -1 when killed or not started
};

// Runs varneko-inspect on `path` with at most `megabytes` of address space (the program and its
// libraries take about 80), its output thrown away.
cost inspect_cost(const std::string& path, double megabytes) {
    const std::string program = VARNEKO_INSPECT;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(megabytes * 1024 * 1024);
        setrlimit(RLIMIT_AS, &limit);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(program.c_str(), program.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    cost out;
    if (pid < 0) return out;
    int status = 0;
    waitpid(pid, &status, 0);
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

struct hostile : ::testing::Test {
    testsupport::temp_dir dir;
    // Writes a one-page PDF of the given size whose content is `ops`; returns its path.
    std::string page(const std::string& name, double width, double height, const std::string& ops) {
        fixture::page p;
        p.width = width;
        p.height = height;
        p.raw = ops;
        std::string path = dir / name;
        fixture::write_pdf(path, {p});
        return path;
    }
    // The reader's tables of the file's first page, read in this process.
    std::vector<reader::table> tables(const std::string& path) {
        reader::pdf_document doc = reader::pdf_open(path);
        return reader::page_tables(reader::pdf_read_page(doc, 0));
    }
    void expect_cheap(const std::string& path, double seconds, double megabytes) {
        cost c = inspect_cost(path, megabytes);
        std::printf("      %s: %.2f s\n", path.substr(path.rfind('/') + 1).c_str(), c.seconds);
        EXPECT_EQ(c.status, 0) << "failed within " << megabytes << " MB of address space";
        // A guard against the old runaway cost (tens of seconds, gigabytes), generous enough
        // for a loaded machine: the speed itself is the benchmark's to measure.
        EXPECT_LT(c.seconds, 5 * seconds);
    }
};

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Horizontal and vertical lines `step` apart: an n x n grid of empty cells.
std::string lattice(int n, double step) {
    std::string ops = "0.2 w\n";
    const std::string end = number(10 + step * (n - 1));
    for (int i = 0; i < n; ++i) {
        const std::string at = number(10 + step * i);
        ops +=
            "10 " + at + " m " + end + " " + at + " l " + at + " 10 m " + at + " " + end + " l\n";
    }
    return ops + "S\n";
}

TEST_F(hostile, StaircaseOfBoxesTouchingAtCornersIsNoTable) {
    // 3,600 boxes, each touching the next only at a corner: once one table of 3,600 distinct
    // rows and columns (26 s and 925 MB through the service).
    std::string ops = "0.3 w\n";
    for (int i = 0; i < 3600; ++i)
        ops += number(10 + 3.5 * i) + " " + number(10 + 3.5 * i) + " 3.5 3.5 re S\n";
    std::string path = page("staircase.pdf", 12640, 12640, ops);
    EXPECT_TRUE(tables(path).empty());
    expect_cheap(path, 3, 180);
}

TEST_F(hostile, DenseGridsAreBounded) {
    // 967 x 967 empty cells (once 34 s): no text, no table.
    std::string grid = page("grid967.pdf", 3420, 3420, lattice(968, 3.5));
    EXPECT_TRUE(tables(grid).empty());
    expect_cheap(grid, 3, 180);
    // The same with a word in 2,000 of its cells: every stage runs, and a grid with text in so
    // few of its cells is a drawing.
    fixture::page labelled;
    labelled.width = labelled.height = 3420;
    labelled.raw = lattice(968, 3.5);
    for (int i = 0; i < 2000; ++i)
        labelled.texts.push_back(
            {10.5 + 3.5 * (i * 37 % 967), 3420 - 10.8 - 3.5 * (i * 91 % 967), "ab", 2});
    std::string words = dir / "grid967-words.pdf";
    fixture::write_pdf(words, {labelled});
    EXPECT_TRUE(tables(words).empty());
    expect_cheap(words, 8, 400);
    // 4,114 x 4,114 (once out of memory at 2.5 GB): more crossings than the cap, refused at once.
    std::string huge = page("grid4114.pdf", 14430, 14430, lattice(4115, 3.5));
    EXPECT_TRUE(tables(huge).empty());
    expect_cheap(huge, 3, 180);
}

TEST_F(hostile, TinyStrokesAndHugeCoordinatesAreBounded) {
    // 200 x 200 small crosses whose arms meet their neighbours': collinear pieces merge into
    // a mesh of long rules.
    std::string crosses = "0.1 w\n";
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 200; ++j) {
            double x = 10 + 4 * i, y = 10 + 4 * j;
            crosses += number(x - 2) + " " + number(y) + " m " + number(x + 2) + " " + number(y) +
                       " l " + number(x) + " " + number(y - 2) + " m " + number(x) + " " +
                       number(y + 2) + " l\n";
        }
    std::string mesh = page("crosses.pdf", 820, 820, crosses + "S\n");
    EXPECT_TRUE(tables(mesh).empty());
    expect_cheap(mesh, 3, 250);
    // 100,000 strokes of a point each, scattered.
    std::string dust = "0.1 w\n";
    for (int i = 0; i < 100'000; ++i) {
        double x = static_cast<double>(i * 7919LL % 590),
               y = static_cast<double>(i * 104729LL % 840);
        dust +=
            number(x) + " " + number(y) + " m " + number(x + 1) + " " + number(y + 0.5) + " l\n";
    }
    std::string scattered = page("dust.pdf", 595, 842, dust + "S\n");
    EXPECT_TRUE(tables(scattered).empty());
    expect_cheap(scattered, 3, 250);
    // A grid drawn at coordinates near the float range, scaled down to the page.
    std::string far = page("far.pdf", 595, 842,
                           "q 1e-30 0 0 1e-30 0 0 cm " + lattice(50, 3.5e30) +
                               "Q\n"
                               "1e30 1e30 m -1e30 -1e30 l 1e38 400 m -1e38 400 l S\n");
    tables(far);
    expect_cheap(far, 3, 180);
}

// A page of one ruled table of `rows` rows of four columns, each cell with a short text.
std::string tall_table(testsupport::temp_dir& dir, int rows) {
    fixture::page p;
    p.height = 20.0 + 14.0 * rows;
    std::vector<std::vector<std::string>> cells;
    for (int r = 0; r < rows; ++r)
        cells.push_back({std::to_string(100000 + r), "Ürün " + std::to_string(r), "ADET",
                         std::to_string(r % 977) + ",50"});
    fixture::add_ruled_table(p, 20, 10, {80, 200, 60, 80}, 14, cells, 8);
    std::string path = dir / ("tall" + std::to_string(rows) + ".pdf");
    fixture::write_pdf(path, {p});
    return path;
}

TEST_F(hostile, TallRuledTableGrowsLinearly) {
    // Once 5.0 s for 5,000 rows and 36.8 s for 10,000.
    std::string half = tall_table(dir, 5000), full = tall_table(dir, 10000);
    auto t = tables(full);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].cells.size(), 10000u);
    EXPECT_EQ(t[0].cells[9999],
              (reader::table_cells::value_type{"109999", "Ürün 9999", "ADET", "229,50"}));
    cost a = inspect_cost(half, 500), b = inspect_cost(full, 500);
    std::printf("      5,000 rows: %.2f s; 10,000 rows: %.2f s\n", a.seconds, b.seconds);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    EXPECT_LT(b.seconds, 30);  // once 36.8 s: a guard, not a measurement
}

TEST_F(hostile, TallAlignedTableAndCrowdedTextAreBounded) {
    // 5,000 rows without a rule on one tall page, and a page of 600 lines of 250 words each
    // scattered so that gutters open and close everywhere.
    auto aligned = [&](int rows) {
        fixture::page p;
        p.height = 20.0 + 11.0 * rows;
        for (int r = 0; r < rows; ++r) {
            const double y = 20 + 11.0 * r;
            p.texts.push_back({20, y, std::to_string(100000 + r), 8});
            p.texts.push_back({80, y, "Ürün " + std::to_string(r), 8});
            const std::string price = std::to_string(r % 977) + ",50";
            p.texts.push_back({260 - fixture::text_width(price, 8), y, price, 8});
        }
        std::string path = dir / ("aligned" + std::to_string(rows) + ".pdf");
        fixture::write_pdf(path, {p});
        return path;
    };
    std::string half = aligned(2500), full = aligned(5000);
    auto t = tables(full);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].kind, "aligned");
    EXPECT_EQ(t[0].cells.size(), 5000u);
    cost a = inspect_cost(half, 500), b = inspect_cost(full, 500);
    std::printf("      aligned 2,500 rows: %.2f s; 5,000 rows: %.2f s\n", a.seconds, b.seconds);
    EXPECT_EQ(b.status, 0);
    EXPECT_LT(b.seconds, 30);  // once 36.8 s: a guard, not a measurement

    fixture::page crowded;
    crowded.height = 600 * 4 + 40;
    crowded.width = 2500;
    for (int line = 0; line < 600; ++line) {
        for (int w = 0; w < 250; ++w) {
            const double x = 5 + w * 9.9 + (line * 7 + w * 13) % 5;
            crowded.texts.push_back({x, 20 + line * 4.0, "x1", 3});
        }
    }
    std::string path = dir / "crowded.pdf";
    fixture::write_pdf(path, {crowded});
    tables(path);
    expect_cheap(path, 8, 600);
}

}  // namespace
