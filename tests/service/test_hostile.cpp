// Unlucky and hostile clients: bodies cut off or too large, idle and slow connections, and
// uploads that must not outlive the request or the process.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <filesystem>
#include <thread>

#include "cells/limits.hpp"
#include "fixture_pdf.hpp"
#include "service_fixture.hpp"
#include "uploads.hpp"

using nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Drives the service with hand-written HTTP over plain sockets and checks what is left behind in
// files, memory and child processes. Some tests run the service inside this process through
// running_service; others spawn the built server program, so that its exit status, its death by a
// signal and its resident memory can be seen from outside. Requests are put together from
// request_head and form_start and sent through raw_socket; status_of and error_of take the raw
// answer apart. A raw_socket connects in its constructor to the port that servicetest::port()
// gives at that moment, so the service has to be up before the socket is made.
extern char** environ;

namespace {

// A plain TCP connection to the service, for requests no well-behaved client would send.
struct raw_socket {
    // Stays or becomes -1 when there is no connection; send then returns false, and the standalone
    // constructor uses the value to tell whether the program is listening yet.
    int fd = -1;
    raw_socket() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(servicetest::port());
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~raw_socket() {
        if (fd >= 0) ::close(fd);
    }
    // The destructor closes fd, so a copy would close the same descriptor twice. Tests that need
    // many sockets hold them by unique_ptr for this reason.
    raw_socket(const raw_socket&) = delete;
    bool send(const std::string& s) const {
        // Succeeds only if the whole string was taken. MSG_NOSIGNAL turns a write to a connection
        // the peer has closed into a false result; without it SIGPIPE could end the test process,
        // since only running_service sets that signal to be ignored.
        return fd >= 0 && ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
    }
    // Everything the service answers until it closes the connection.
    std::string answer() const {
        std::string out;
        char buf[4096];
        // Each recv waits at most 30 seconds. The loop below ends on a close (0) as well as on an
        // error or timeout (-1), so a silent service yields whatever came before, possibly an
        // empty string, and not a hanging test.
        timeval tv{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<size_t>(n));
        return out;
    }
};

std::string table_pdf(const testsupport::temp_dir& dir) {
    fixture::page p;
    std::vector<std::vector<std::string>> rows = {{"Ürün", "Fiyat"}};
    // With the heading this makes 21 rows, the prices running from "1,50" to "20,50".
    for (int i = 1; i <= 20; ++i) rows.push_back({"Ürün " + std::to_string(i), std::to_string(i) + ",50"});
    fixture::add_ruled_table(p, 60, 60, {150, 100}, 20, rows);
    fixture::write_pdf(dir / "liste.pdf", {p});
    return testsupport::read_file(dir / "liste.pdf");
}

// In the body each delimiter is this text with two more dashes in front, and the closing one has
// two dashes behind it as well. The header in request_head carries it bare, so all three uses have
// to be built from this one constant.
const std::string BOUNDARY = "----varnekotest";

// Ends with the blank line after the part's headers, so the document's bytes follow directly. The
// closing boundary is left to the caller, which is how a test can leave it out.
std::string form_start(const std::string& filename) {
    return "--" + BOUNDARY + "\r\nContent-Disposition: form-data; name=\"pdf\"; filename=\"" + filename +
           "\"\r\nContent-Type: application/pdf\r\n\r\n";
}

// The length is a parameter and not measured from a body, so a test can declare more than it
// sends. "Connection: close" matters to raw_socket::answer, which reads until the connection is
// closed and would otherwise sit out its timeout.
std::string request_head(const std::string& path, std::size_t length) {
    return "POST " + path + " HTTP/1.1\r\nHost: " + servicetest::host() + "\r\nConnection: close\r\n"
           "Content-Type: multipart/form-data; boundary=" + BOUNDARY +
           "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

int status_of(const std::string& answer) {
    // "HTTP/1.1 " is nine characters long, so in "HTTP/1.1 413 ..." the code starts at offset 9
    // and atoi stops at the space behind it. An empty or shorter answer gives 0, which matches no
    // expected status.
    return answer.size() > 12 ? std::atoi(answer.c_str() + 9) : 0;
}

std::string error_of(const std::string& answer) {
    const auto at = answer.find("\r\n\r\n");
    // The body starts four characters after the start of the blank line. An answer without a blank
    // line gives an empty text, and so does a JSON object without "error"; a body that is not JSON
    // throws and fails the test.
    return at == std::string::npos ? "" : json::parse(answer.substr(at + 4)).value("error", "");
}

// Counts direct entries, folders included, without going into them. A missing folder makes
// directory_iterator throw, so callers that can come too early check for it first.
std::size_t files_in(const std::string& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

TEST(HostileUploads, ACutOffFormIsRefusedAndLeavesNothing) {
    servicetest::running_service svc;
    // The PDF is written to the root of the temporary directory, not to the resource folder below
    // it, so it does not disturb the count of files_in(svc.base()) further down.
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
        EXPECT_EQ(error_of(answer), "Dosya eksik geldi: yükleme yarıda kesildi. Lütfen yeniden deneyin.");
        EXPECT_EQ(files_in(svc.base()), 1u);  // only the page's folder
        // The images route is tried with the same cut-off form; a folder named after the upload
        // would show that it had begun to write pictures.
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
    // Only the first part's headers follow, while the declared length is one byte over the limit.
    // The answer therefore has to come from the Content-Length alone: a service that waited for
    // the body would leave answer() to time out and the status at 0.
    ASSERT_TRUE(s.send(request_head("/api/extract", engine::limits::MAX_UPLOAD_BYTES + 1) + form_start("a.pdf")));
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
        // A request line without the blank line that ends the headers keeps the service waiting
        // for more on this connection.
        slow.back()->send("GET / HTTP/1.1\r\n");
    }
    std::atomic<bool> done{false};
    std::thread dribble([&] {
        // One byte every half second on each slow connection, as long as the test looks.
        for (int i = 0; i < 40 && !done; ++i) {
            // After a connection is closed by the service, send just returns false, so the loop
            // can go on with the others. At most 40 rounds of half a second make 20 seconds, well
            // past the 3 second timeouts of the client below.
            for (auto& s : slow) s->send("X");
            std::this_thread::sleep_for(500ms);
        }
    });
    auto c = servicetest::client();
    // Replaces the 120 seconds that client() sets, so that a stalled service shows up as a missing
    // answer.
    c.set_read_timeout(3, 0);
    c.set_connection_timeout(3, 0);
    auto page = c.Get("/");
    // The thread is stopped and joined before the first ASSERT, because a failing ASSERT returns
    // from the test and destroying a thread that is still joinable ends the process.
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
    const std::string uploads = server::_private_upload_dir();
    EXPECT_EQ(uploads, run + "/varneko");
    struct stat st;
    ASSERT_EQ(::stat(uploads.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A process that has ended, and this one.
    const pid_t dead = fork();
    // _exit leaves the child at once, without running the exit handlers or flushing the output
    // buffers it inherited from the test program.
    if (dead == 0) _exit(0);
    // Until it is reaped the child remains as a zombie and its process number still exists; only
    // after this wait does the number belong to no process.
    waitpid(dead, nullptr, 0);
    // The process number stands between the prefix and the random part, and decides the outcome:
    // the ended child's file goes, this process's file stays, and a file without the prefix is not
    // touched at all.
    const std::string stale = uploads + "/_tmp_upload_" + std::to_string(dead) + "_AbC123.pdf";
    const std::string ours = uploads + "/_tmp_images_" + std::to_string(getpid()) + "_XyZ789.pdf";
    const std::string other = uploads + "/notlar.txt";
    for (const auto& p : {stale, ours, other}) testsupport::write_file(p, "%PDF");
    server::_remove_stale_uploads(uploads);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(ours));
    EXPECT_TRUE(fs::exists(other));

    // A folder that others can enter is made private again; a link in its place is refused.
    ::chmod(uploads.c_str(), 0777);
    EXPECT_EQ(server::_private_upload_dir(), uploads);
    ASSERT_EQ(::stat(uploads.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    fs::remove_all(uploads);
    fs::create_directory_symlink(dir.path, uploads);
    EXPECT_THROW(server::_private_upload_dir(), std::runtime_error);
    unsetenv("XDG_RUNTIME_DIR");
}

// The real program, with its uploads in a folder of the test's.
struct standalone {
    pid_t pid = -1;
    std::string uploads;
    // Sets servicetest::port() to a free port before spawning, so each raw_socket made afterwards
    // reaches this program. Returns once a probe connects, or after about ten seconds without one;
    // in that case the test's first send fails.
    explicit standalone(const std::string& run_dir) {
        uploads = run_dir + "/varneko";
        std::vector<std::string> env_text = {"XDG_RUNTIME_DIR=" + run_dir};
        for (char** e = environ; *e; ++e) {
            // The inherited XDG_RUNTIME_DIR is dropped so that the child finds one value only, the
            // one put in front.
            if (std::string(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0) env_text.push_back(*e);
        }
        std::vector<char*> envp;
        // The pointers go into the strings of env_text, so they are collected only after the last
        // push_back; growing the vector later could move the strings and leave the pointers
        // dangling.
        for (auto& s : env_text) envp.push_back(s.data());
        envp.push_back(nullptr);
        const std::string program = std::string(VARNEKO_BIN_DIR) + "/varneko-server";
        servicetest::port() = servicetest::free_port();
        std::string port = std::to_string(servicetest::port());
        char option[] = "--port";
        char* argv[] = {const_cast<char*>(program.c_str()), option, port.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 100; ++i) {
            raw_socket probe;
            if (probe.fd >= 0) break;
            std::this_thread::sleep_for(100ms);
        }
    }
    ~standalone() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // Waits until an upload file is being written, as a slow client's document arrives.
    bool upload_arrives() const {
        for (int i = 0; i < 100; ++i) {
            // The folder may not exist yet when the program has only just started, and files_in
            // would throw on it. The wait is at most 100 times 50 ms, five seconds.
            if (fs::exists(uploads) && files_in(uploads) > 0) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    int wait_status() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The process has been reaped and its number may be given to another one, so the
        // destructor must not signal it; its pid > 0 test also keeps kill from getting -1, which
        // addresses every process the user may signal.
        pid = -1;
        return status;
    }
};

TEST(PrivateUploads, NoDocumentOutlivesQuitOrATerminatingSignal) {
    testsupport::temp_dir dir;
    const std::string pdf = table_pdf(dir);
    for (const char* way : {"quit", "SIGTERM", "SIGINT"}) {
        SCOPED_TRACE(way);
        // Each way of ending gets its own runtime folder, so files left by one round cannot be
        // counted in the next.
        const std::string run = dir / (std::string("run-") + way);
        fs::create_directories(run);
        ::chmod(run.c_str(), 0700);
        standalone app(run);
        // Half a document, and then the client waits: the upload is in the private folder.
        const std::string body = form_start("liste.pdf") + pdf;
        raw_socket uploading;
        // The declared length is 100 bytes more than what is sent, so the service keeps waiting
        // for the rest and the upload is still open when the program is told to end.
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
            // The program has to clear its upload and still die of the signal itself, so that its
            // parent sees WIFSIGNALED; a normal exit from a handler would fail here.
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
        // The value follows the six characters of "VmRSS:", and atol skips the blanks: "VmRSS:
        // 51200 kB" gives 51200.
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

TEST(ServiceMemory, GivenBackAfterOcrRequests) {
    testsupport::temp_dir dir;
    const std::string source = dir / "kaynak.pdf";
    fixture::page p;
    fixture::add_ruled_table(p, 60, 80, {200, 120}, 24, {{"Ürün", "Fiyat"}, {"Çay 1 kg", "185,50"}, {"Şeker", "42,00"}});
    // Has to be on disk before scanned_page is given its path in the next line.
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
    // Six pages of about 26 MB come to some 156 MB, so memory kept from every request would pass
    // the limit of 100 MB. The size at the start is only reported, not compared.
    EXPECT_LT(after, 100 * 1024) << "resident " << after << " kB, " << before << " kB at start";
}

}  // namespace

namespace {

// Tesseract processes started by this process now.
std::set<int> tesseract_children() {
    std::set<int> out;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(e.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // The line reads like "4242 (tesseract) R 4100 ...". A process name may itself contain
        // brackets or spaces, so the last ')' marks its end, and state and parent are parsed
        // behind it. A process that ended since the listing leaves an empty line and is skipped.
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        int ppid = 0;
        char state = 0;
        std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid);
        if (ppid == ::getpid() && stat.substr(open + 1, close - open - 1) == "tesseract") out.insert(std::stoi(name));
    }
    return out;
}

TEST(HostileClients, AnExtractionStopsWhenItsClientHasGone) {
    servicetest::running_service svc;
    const std::string source = svc.dir / "kaynak.pdf";
    fixture::page p;
    fixture::add_ruled_table(p, 60, 80, {200, 120}, 24, {{"Ürün", "Fiyat"}, {"Çay 1 kg", "185,50"}});
    fixture::write_pdf(source, {p});
    // Eight copies of one scanned page give enough work that stopping early can be told from
    // finishing.
    std::vector<fixture::page> scans(8, fixture::scanned_page(source, 0, 200));
    fixture::write_pdf(svc.dir / "tarama.pdf", scans);
    const std::string scan = testsupport::read_file(svc.dir / "tarama.pdf");
    const std::string body = form_start("tarama.pdf") + scan + "\r\n--" + BOUNDARY + "--\r\n";

    std::set<int> seen;
    {
        // The end of this inner scope closes the socket, which is how the client disappears.
        // Recognition must have been seen first, within about ten seconds, or the test would only
        // show that it never began.
        raw_socket s;
        ASSERT_TRUE(s.send(request_head("/api/extract", body.size()) + body));
        for (int i = 0; i < 400 && seen.empty(); ++i) {
            seen = tesseract_children();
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
        // Process numbers go into a set, so a recognition seen in several rounds counts once. Two
        // are allowed below: the one running when the client left, and one more begun before the
        // loss was noticed.
        for (int pid : tesseract_children()) seen.insert(pid);
        std::this_thread::sleep_for(25ms);
    }
    EXPECT_FALSE(uploads_left());
    EXPECT_TRUE(tesseract_children().empty());
    // Eight pages would take eight recognitions (or more); it stopped at the first or second.
    EXPECT_LE(seen.size(), 2u);
}

}  // namespace
