// The extraction route's round trip over loopback against extract_pdf in the same process.
// Usage: bench_roundtrip [FILE.pdf] [RUNS]   (default: the largest corpus file, 5 runs)
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "extraction/extract.hpp"
#include "profiles/profiles.hpp"
#include "server/server.hpp"

namespace fs = std::filesystem;

static double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "";
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    // Without a path argument the corpus is searched recursively for the largest .pdf. The strict
    // comparison keeps the first file met on a tie.
    if (path.empty()) {
        std::uintmax_t best = 0;
        for (const auto& e : fs::recursive_directory_iterator(VARNEKO_CORPUS_DIR)) {
            if (e.path().extension() == ".pdf" && e.file_size() > best) {
                best = e.file_size();
                path = e.path().string();
            }
        }
    }
    // The whole file is in memory before any timing, so the route's time holds the upload but no
    // read by the client.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();

    const fs::path base = fs::temp_directory_path() / "varneko-bench-roundtrip";
    fs::create_directories(base / "web");
    server::settings s{
        .base = base.string(), .downloads = (base / "Downloads").string(), .update_url = ""};
    auto svr = server::make_server(s);
    // listen() blocks until stop(), hence its own thread. The wait after it keeps the first
    // request from arriving before the server listens.
    std::thread t([&] { svr->listen(server::HOST, server::PORT); });
    while (!svr->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    httplib::Client c(server::HOST, server::PORT);
    // Ten minutes, so that a slow extraction is measured instead of being cut off as a failed
    // request.
    c.set_read_timeout(600, 0);

    // Alternate the two so that drift on a shared machine hits both alike.
    std::vector<double> direct, route;
    extraction::extract_pdf(path, profiles::profile_pass);  // warm caches
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        extraction::extract_pdf(path, profiles::profile_pass);
        direct.push_back(seconds_since(t0));
        t0 = std::chrono::steady_clock::now();
        auto r =
            c.Post("/api/extract",
                   httplib::MultipartFormDataItems{{"pdf", bytes, "bench.pdf", "application/pdf"}});
        // The sample is taken before the status check, which ends the program on failure, so no
        // failed request reaches the medians.
        route.push_back(seconds_since(t0));
        if (!r || r->status != 200) {
            std::fprintf(stderr, "route failed\n");
            return 1;
        }
    }
    // stop() makes listen() return; joining first would wait forever.
    svr->stop();
    t.join();
    std::sort(direct.begin(), direct.end());
    std::sort(route.begin(), route.end());
    // The middle of the sorted times, or the upper of the two middle ones: 4 runs use the third
    // smallest. Medians of 2.0 s and 2.1 s give an overhead of 5.0%.
    const double d = direct[direct.size() / 2], r = route[route.size() / 2];
    std::printf("file %s (%zu bytes), %d runs, medians\n", path.c_str(), bytes.size(), runs);
    std::printf(
        "extract_pdf in process: %.3f s\n/api/extract round trip: %.3f s\noverhead: %.1f%%\n", d, r,
        100.0 * (r - d) / d);
    fs::remove_all(base);
    return 0;
}
