// Tesseract processes of all readings together: however many documents are read at once, each
// in a child of its own with a worker per core, no more run at a time than there are cores.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fixture_pdf.hpp"
#include "hostile_client.hpp"
#include "temp_dir.hpp"

using namespace hostile;

namespace {

// Notes when it starts and ends, and answers as Tesseract does for an image without words.
const char* const COUNTING_TESSERACT = R"sh(#!/bin/sh
echo "+ $(date +%s%N)" >> "$VARNEKO_TESS_LOG"
sleep 0.4
echo "- $(date +%s%N)" >> "$VARNEKO_TESS_LOG"
printf 'level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n'
)sh";

// The most runs the log shows at one time, and how many runs it shows. A run is logged inside
// its process's life, so the count can only be below the true one, never above.
std::pair<int, int> most_at_once(const std::string& log) {
    std::ifstream in(log);
    std::vector<std::pair<long long, int>> events;
    char sign = 0;
    long long when = 0;
    int runs = 0;
    while (in >> sign >> when) {
        events.emplace_back(when, sign == '+' ? 1 : -1);
        runs += sign == '+';
    }
    std::sort(events.begin(), events.end());
    int running = 0, most = 0;
    for (const auto& e : events) most = std::max(most, running += e.second);
    return {most, runs};
}

TEST(HostileLoad, ConcurrentScansRunOneTesseractPerCoreAtMost) {
    testsupport::temp_dir dir;
    const std::string source = dir / "kaynak.pdf";
    fixture::page p;
    fixture::add_ruled_table(p, 60, 80, {200, 120}, 24,
                             {{"Ürün", "Fiyat"}, {"Çay 1 kg", "185,50"}});
    fixture::write_pdf(source, {p});
    constexpr int PAGES = 2;
    std::vector<fixture::page> scans(PAGES, fixture::scanned_page(source, 0, 150));
    fixture::write_pdf(dir / "tarama.pdf", scans);
    const std::string body = form_start("tarama.pdf") + testsupport::read_file(dir / "tarama.pdf") +
                             "\r\n--" + BOUNDARY + "--\r\n";
    fs::create_directories(dir.path / "bin");
    testsupport::write_file(dir / "bin/tesseract", COUNTING_TESSERACT);
    fs::permissions(dir.path / "bin/tesseract", fs::perms::owner_all);
    const std::string run = dir / "run", log = dir / "tesseract.log";
    fs::create_directories(run);
    ::chmod(run.c_str(), 0700);
    standalone app(
        run, {"PATH=" + (dir.path / "bin").string() + ":/usr/bin:/bin", "VARNEKO_TESS_LOG=" + log});

    // One reading more than there are cores: alone, each child would run a Tesseract per page.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<int> statuses(cores + 1);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < statuses.size(); ++i)
        readers.emplace_back([&, i] {
            raw_socket s;
            if (s.send(request_head("/api/extract", body.size()) + body))
                statuses[i] = status_of(s.answer());
        });
    for (auto& r : readers) r.join();

    for (int status : statuses) EXPECT_EQ(status, 200);
    const auto [most, runs] = most_at_once(log);
    EXPECT_GE(runs, PAGES * static_cast<int>(statuses.size()));
    EXPECT_LE(most, static_cast<int>(cores));
}

}  // namespace
