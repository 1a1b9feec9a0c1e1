// Clients no well-behaved browser would be, and the real service program, for the hostile
// tests of the service.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fixture_pdf.hpp"
#include "server/server.hpp"
#include "service_fixture.hpp"
#include "temp_dir.hpp"

// Talks raw HTTP to the service over loopback TCP and runs the server program as a child process.
// Connections and request heads take their port from servicetest::port(), so a service must have
// been started first. A test joins a head, a form start and document bytes, sends them through one
// socket, then picks the status and error text out of the answer. Other helpers look at what a
// request leaves behind: files in a folder and processes in /proc.
extern char** environ;

namespace hostile {

using nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A plain TCP connection to the service, for requests no well-behaved client would send.
struct raw_socket {
    int fd = -1;
    raw_socket() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(servicetest::port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A refused connection leaves fd at -1, which standalone polls to learn when the program
        // listens.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~raw_socket() {
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same descriptor twice. This also rules out moving, so collections
    // hold sockets by unique_ptr.
    raw_socket(const raw_socket&) = delete;
    bool send(const std::string& s) const {
        // MSG_NOSIGNAL makes a connection closed by the peer a false result instead of a SIGPIPE
        // that would end the test. A partial send counts as failure too.
        return fd >= 0 &&
               ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
    }
    // Everything the service answers until it closes the connection.
    std::string answer() const {
        std::string out;
        char buf[4096];
        // The 30 seconds apply to each recv, not to the whole answer; after a timeout, whatever
        // had arrived is returned.
        timeval tv{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
            out.append(buf, static_cast<size_t>(n));
        return out;
    }
};

inline std::string table_pdf(const testsupport::temp_dir& dir) {
    fixture::page p;
    std::vector<std::vector<std::string>> rows = {{"Ürün", "Fiyat"}};
    for (int i = 1; i <= 20; ++i)
        rows.push_back({"Ürün " + std::to_string(i), std::to_string(i) + ",50"});
    fixture::add_ruled_table(p, 60, 60, {150, 100}, 20, rows);
    fixture::write_pdf(dir / "liste.pdf", {p});
    return testsupport::read_file(dir / "liste.pdf");
}

inline const std::string BOUNDARY = "----varnekotest";

// Ends with the blank line after the part's headers, so document bytes follow directly. The
// closing boundary is left to the caller, who can omit it to cut the form off.
inline std::string form_start(const std::string& filename) {
    return "--" + BOUNDARY + "\r\nContent-Disposition: form-data; name=\"pdf\"; filename=\"" +
           filename + "\"\r\nContent-Type: application/pdf\r\n\r\n";
}

// The length is declared as given, not measured, so a test can promise more than it sends.
// "Connection: close" lets answer() finish without waiting for its timeout.
inline std::string request_head(const std::string& path, std::size_t length) {
    return "POST " + path + " HTTP/1.1\r\nHost: " + servicetest::host() +
           "\r\nConnection: close\r\n"
           "Content-Type: multipart/form-data; boundary=" +
           BOUNDARY + "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

inline int status_of(const std::string& answer) {
    // In "HTTP/1.1 413 ..." the code starts at offset 9; an answer too short to hold one gives 0.
    return answer.size() > 12 ? std::atoi(answer.c_str() + 9) : 0;
}

inline std::string error_of(const std::string& answer) {
    const auto at = answer.find("\r\n\r\n");
    // The body starts 4 bytes after the header's end is found. A body that is not JSON throws.
    return at == std::string::npos ? "" : json::parse(answer.substr(at + 4)).value("error", "");
}

inline std::size_t files_in(const std::string& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

// The real program, with its uploads in a folder of the test's.
struct standalone {
    pid_t pid = -1;
    std::string uploads;
    // `env`: more "NAME=value" settings of its environment.
    explicit standalone(const std::string& run_dir, const std::vector<std::string>& env = {}) {
        uploads = run_dir + "/varneko";
        std::vector<std::string> env_text = env;
        env_text.push_back("XDG_RUNTIME_DIR=" + run_dir);
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const auto& mine : env_text)
                replaced |= entry.substr(0, entry.find('=')) == mine.substr(0, mine.find('='));
            // Inherited settings are added unless their name is already present, so the test's
            // values win.
            if (!replaced) env_text.push_back(entry);
        }
        std::vector<char*> envp;
        // Pointers are taken once env_text is complete, since a later push_back could move the
        // strings.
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
        // Tries for about 10 seconds, 100 times 100 ms.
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
            if (fs::exists(uploads) && files_in(uploads) > 0) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    int wait_status() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The process is reaped, so its number may be reused; -1 keeps the destructor from killing
        // a stranger.
        pid = -1;
        return status;
    }
};

// Tesseract processes running now that `ancestor` started, itself or through its children.
inline std::set<int> tesseract_children(pid_t ancestor) {
    std::map<int, int> parent_of;
    std::set<int> tesseracts;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(e.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // The name may itself contain parentheses or spaces, hence the last ')'. "812 (tesseract)
        // S 790" gives state S and parent 790.
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        int ppid = 0;
        char state = 0;
        std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid);
        parent_of[std::stoi(name)] = ppid;
        // A zombie has already ended and merely awaits its parent's wait.
        if (state != 'Z' && stat.substr(open + 1, close - open - 1) == "tesseract")
            tesseracts.insert(std::stoi(name));
    }
    std::set<int> out;
    for (int pid : tesseracts) {
        // Climbs after the whole scan, as a child may be listed before its parent. An unknown
        // parent reads as 0 and ends the climb; 16 hops bound it should the changing process list
        // yield a loop.
        for (int p = parent_of[pid], hops = 0; p > 1 && hops < 16; p = parent_of[p], ++hops)
            if (p == ancestor) out.insert(pid);
    }
    return out;
}

}  // namespace hostile
