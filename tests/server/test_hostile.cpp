// Unlucky and hostile clients: bodies cut off or too large, idle and slow connections, and
// uploads that must not outlive the request or the process.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "cells/limits.hpp"
#include "fixture_pdf.hpp"
#include "hostile_client.hpp"
#include "service_fixture.hpp"
#include "uploads.hpp"

using namespace hostile;

namespace {

TEST(HostileUploads, ACutOffFormIsRefusedAndLeavesNothing) {
    servicetest::running_service svc;
    const std::string pdf = table_pdf(svc.dir);
    for (const std::string path : {"/api/extract", "/api/images"}) {
        SCOPED_TRACE(path);
        // Two thirds of the document and no closing boundary: the length the client declared
        // came in full, but the form did not.
        const std::string body = form_start("liste.pdf") + pdf.substr(0, pdf.size() * 2 / 3);
        raw_socket s;
        ASSERT_TRUE(s.send(request_head(path, body.size()) + body));
        const std::string answer = s.answer();
        EXPECT_EQ(status_of(answer), 400) << answer;
        EXPECT_EQ(error_of(answer),
                  "Dosya eksik geldi: yükleme yarıda kesildi. Lütfen yeniden deneyin.");
        EXPECT_EQ(files_in(svc.base()), 1u);  // only the page's folder
        EXPECT_FALSE(fs::exists(svc.downloads() + "/liste_resimler"));
    }
    // The same document whole is read as usual.
    const std::string whole = form_start("liste.pdf") + pdf + "\r\n--" + BOUNDARY + "--\r\n";
    raw_socket s;
    ASSERT_TRUE(s.send(request_head("/api/extract", whole.size()) + whole));
    EXPECT_EQ(status_of(s.answer()), 200);
}

TEST(HostileUploads, ABodyJustOverTheLimitIsRefusedUnread) {
    servicetest::running_service svc;
    raw_socket s;
    ASSERT_TRUE(s.send(request_head("/api/extract", cells::limits::MAX_UPLOAD_BYTES + 1) +
                       form_start("a.pdf")));
    const std::string answer = s.answer();
    EXPECT_EQ(status_of(answer), 413) << answer;
    EXPECT_EQ(error_of(answer), "Dosya çok büyük: en fazla 512 MB yüklenebilir.");
}

TEST(HostileClients, IdleAndSlowConnectionsDoNotStallThePage) {
    servicetest::running_service svc;
    std::vector<std::unique_ptr<raw_socket>> idle, slow;
    for (int i = 0; i < 50; ++i) idle.push_back(std::make_unique<raw_socket>());
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<raw_socket>());
        slow.back()->send("GET / HTTP/1.1\r\n");
    }
    std::atomic<bool> done{false};
    std::thread dribble([&] {
        // One byte every half second on each slow connection, as long as the test looks.
        for (int i = 0; i < 40 && !done; ++i) {
            for (auto& s : slow) s->send("X");
            std::this_thread::sleep_for(500ms);
        }
    });
    auto c = servicetest::client();
    c.set_read_timeout(3, 0);
    c.set_connection_timeout(3, 0);
    auto page = c.Get("/");
    done = true;
    dribble.join();
    ASSERT_TRUE(page) << "the page got no answer while idle and slow clients were connected";
    EXPECT_EQ(page->status, 200);
}

TEST(PrivateUploads, AFolderOfOursAloneWhereLeftOversOfTheDeadAreCleared) {
    testsupport::temp_dir dir;
    const std::string run = dir / "run";
    fs::create_directories(run);
    ::chmod(run.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    const std::string uploads = server::private_upload_dir();
    EXPECT_EQ(uploads, run + "/varneko");
    struct stat st;
    ASSERT_EQ(::stat(uploads.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A process that has ended, and this one.
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string stale = uploads + "/_tmp_upload_" + std::to_string(dead) + "_AbC123.pdf";
    const std::string ours = uploads + "/_tmp_images_" + std::to_string(getpid()) + "_XyZ789.pdf";
    const std::string other = uploads + "/notlar.txt";
    for (const auto& p : {stale, ours, other}) testsupport::write_file(p, "%PDF");
    server::remove_stale_uploads(uploads);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(ours));
    EXPECT_TRUE(fs::exists(other));

    // A folder that others can enter is made private again; a link in its place is refused.
    ::chmod(uploads.c_str(), 0777);
    EXPECT_EQ(server::private_upload_dir(), uploads);
    ASSERT_EQ(::stat(uploads.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    fs::remove_all(uploads);
    fs::create_directory_symlink(dir.path, uploads);
    EXPECT_THROW(server::private_upload_dir(), std::runtime_error);
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(PrivateUploads, NoDocumentOutlivesQuitOrATerminatingSignal) {
    testsupport::temp_dir dir;
    const std::string pdf = table_pdf(dir);
    for (const char* way : {"quit", "SIGTERM", "SIGINT"}) {
        SCOPED_TRACE(way);
        const std::string run = dir / (std::string("run-") + way);
        fs::create_directories(run);
        ::chmod(run.c_str(), 0700);
        standalone app(run);
        // Half a document, and then the client waits: the upload is in the private folder.
        const std::string body = form_start("liste.pdf") + pdf;
        raw_socket uploading;
        ASSERT_TRUE(uploading.send(request_head("/api/extract", body.size() + 100) + body));
        ASSERT_TRUE(app.upload_arrives());
        struct stat st;
        ASSERT_EQ(::stat(app.uploads.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        if (std::string(way) == "quit") {
            raw_socket quit;
            quit.send("POST /api/quit HTTP/1.1\r\nHost: " + servicetest::host() +
                      "\r\nContent-Length: 0\r\n\r\n");
            const int status = app.wait_status();
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        } else {
            const int sig = std::string(way) == "SIGTERM" ? SIGTERM : SIGINT;
            ::kill(app.pid, sig);
            const int status = app.wait_status();
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        }
        EXPECT_EQ(files_in(app.uploads), 0u);
    }
}

}  // namespace

namespace {

long resident_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

TEST(ServiceMemory, GivenBackAfterOcrRequests) {
    testsupport::temp_dir dir;
    const std::string source = dir / "kaynak.pdf";
    fixture::page p;
    fixture::add_ruled_table(p, 60, 80, {200, 120}, 24,
                             {{"Ürün", "Fiyat"}, {"Çay 1 kg", "185,50"}, {"Şeker", "42,00"}});
    fixture::write_pdf(source, {p});
    fixture::write_pdf(dir / "tarama.pdf", {fixture::scanned_page(source, 0, 200)});
    const std::string scan = testsupport::read_file(dir / "tarama.pdf");
    const std::string run = dir / "run";
    fs::create_directories(run);
    ::chmod(run.c_str(), 0700);
    standalone app(run);
    const long before = resident_kb(app.pid);
    // Each request renders a page of about 26 MB; one worker after another serves them.
    for (int i = 0; i < 6; ++i) {
        const std::string body = form_start("tarama.pdf") + scan + "\r\n--" + BOUNDARY + "--\r\n";
        raw_socket s;
        ASSERT_TRUE(s.send(request_head("/api/extract", body.size()) + body));
        const std::string answer = s.answer();
        ASSERT_EQ(status_of(answer), 200) << answer.substr(0, 300);
    }
    const long after = resident_kb(app.pid);
    EXPECT_LT(after, 100 * 1024) << "resident " << after << " kB, " << before << " kB at start";
}

}  // namespace

namespace {

// A closed tab: whichever route reads, it stops between pages, ends Tesseract and keeps
// nothing of the document, not even for previews.
class ClientGone : public testing::TestWithParam<const char*> {};

TEST_P(ClientGone, TheReadingStopsAndKeepsNothing) {
    servicetest::running_service svc;
    const std::string source = svc.dir / "kaynak.pdf";
    fixture::page p;
    fixture::add_ruled_table(p, 60, 80, {200, 120}, 24,
                             {{"Ürün", "Fiyat"}, {"Çay 1 kg", "185,50"}});
    fixture::write_pdf(source, {p});
    std::vector<fixture::page> scans(8, fixture::scanned_page(source, 0, 200));
    fixture::write_pdf(svc.dir / "tarama.pdf", scans);
    const std::string scan = testsupport::read_file(svc.dir / "tarama.pdf");
    const std::string body = form_start("tarama.pdf") + scan + "\r\n--" + BOUNDARY + "--\r\n";

    std::set<int> seen;
    {
        raw_socket s;
        ASSERT_TRUE(s.send(request_head(GetParam(), body.size()) + body));
        for (int i = 0; i < 400 && seen.empty(); ++i) {
            seen = tesseract_children(::getpid());
            std::this_thread::sleep_for(25ms);
        }
        ASSERT_FALSE(seen.empty()) << "recognition never started";
    }  // the page goes away while its first page is being recognised
    // Until the route is done (its upload removed), note every recognition that runs.
    auto uploads_left = [&] {
        for (const auto& e : fs::directory_iterator(svc.base()))
            if (e.path().filename().string().rfind("_tmp_", 0) == 0) return true;
        return false;
    };
    for (int i = 0; i < 1200 && uploads_left(); ++i) {
        for (int pid : tesseract_children(::getpid())) seen.insert(pid);
        std::this_thread::sleep_for(25ms);
    }
    EXPECT_FALSE(uploads_left());
    EXPECT_TRUE(tesseract_children(::getpid()).empty());
    // Eight pages would take eight recognitions (or more); it stopped at the first or second.
    EXPECT_LE(seen.size(), 2u);
    // Its name is free again once the route has returned.
    bool running = true;
    for (int i = 0; i < 100 && running; ++i) {
        auto progress = servicetest::client().Get("/api/progress?job=weg");
        ASSERT_TRUE(progress);
        running = json::parse(progress->body)["running"].get<bool>();
        if (running) std::this_thread::sleep_for(20ms);
    }
    EXPECT_FALSE(running);
}

INSTANTIATE_TEST_SUITE_P(HostileClients, ClientGone,
                         testing::Values("/api/extract", "/api/read?job=weg"),
                         [](const auto& param) {
                             return std::string(param.index ? "Read" : "Extract");
                         });

}  // namespace
