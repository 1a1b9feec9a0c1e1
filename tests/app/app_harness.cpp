/*
 * Runs the real program in a throwaway folder tree and observes it from outside, through X tools,
 * /proc, its log and the files it leaves. A global test environment starts one X server and
 * publishes it in DISPLAY, which has to happen before a process is started. A test builds a copy
 * and then a process from it; the copy must outlive the process, because the log and the working
 * folder lie inside it. Waits for the program poll in short steps, so their time limits are
 * approximate: the work of each step comes on top.
 */
#include "app_harness.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "free_port.hpp"
#include "platform/platform.hpp"

extern char** environ;
namespace fs = std::filesystem;

namespace apptest {

namespace {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Starts a program without a shell and returns its pid, or -1 on failure. A negative out_fd sends
// output and errors to /dev/null. Otherwise both go to that descriptor, and the copies made by
// dup2 stay open across exec even when the original is close-on-exec.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int out_fd,
            const std::string& cwd = "") {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (out_fd >= 0) {
        posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
        posix_spawn_file_actions_adddup2(&fa, out_fd, 2);
    } else {
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    }
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    // These arrays borrow the memory of the strings and need a closing null. The strings have to
    // live only until the spawn call returns.
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// One private X server per test program, on a display number it picks itself.
class xvfb_environment : public ::testing::Environment {
  public:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        pid_ =
            spawn({"Xvfb", "-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                  std::vector<std::string>(environ, environ + countenv()), fds[1]);
        // With our own write end closed, the pipe reports its end if Xvfb dies, instead of staying
        // silent until the timeout.
        close(fds[1]);
        ASSERT_GT(pid_, 0) << "Xvfb did not start";
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // The number may arrive in pieces, so reading goes on up to the newline: "99\n" becomes
        // DISPLAY ":99". The 20 seconds apply to each wait, not to the whole loop.
        while (number.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
            char c[16];
            ssize_t n = read(fds[0], c, sizeof c);
            if (n <= 0) break;
            number.append(c, static_cast<size_t>(n));
        }
        close(fds[0]);
        ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb gave no display";
        number.erase(number.find('\n'));
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

  private:
    pid_t pid_ = -1;
    static size_t countenv() {
        size_t n = 0;
        while (environ[n]) ++n;
        return n;
    }
};

// Registered during static initialization, so it is in place before the tests run. GoogleTest
// takes ownership of the object.
const auto* const xvfb = ::testing::AddGlobalTestEnvironment(new xvfb_environment);

std::string temp_root() {
    std::string tmpl = (fs::temp_directory_path() / "varneko-app-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

void make_script(const fs::path& path, const std::string& body) {
    write_text(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

// Needs root, standin and home to be set already.
void make_standins(app_copy& copy) {
    copy.port = testsupport::free_port();
    fs::create_directories(copy.standin);
    fs::create_directories(copy.home / "Downloads");
    const std::string log = copy.opener_log();
    // Writes one argument per line under a temporary name and then renames it, so a test that sees
    // the log sees it whole. The path stands in single quotes and so must not contain one.
    make_script(copy.standin / "xdg-open", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                               log + ".part'\nmv '" + log + ".part' '" + log +
                                               "'\n");
    make_script(copy.standin / "gdbus", "exit 1\n");
}

}  // namespace

app_copy::app_copy() {
    root = temp_root();
    dir = root / "bin";
    standin = root / "standin";
    home = root / "home";
    fs::create_directories(dir / "web");
    const fs::path built = VARNEKO_BIN_DIR;
    fs::copy_file(built / "varneko", dir / "varneko");
    fs::copy(built / "web", dir / "web", fs::copy_options::recursive);
    fs::copy_file(built / "icon.png", dir / "icon.png");
    make_standins(*this);
}

// A failed install does not throw here: ok and install_log carry the result, and the test has to
// check them.
app_copy::app_copy(installed_t) {
    root = temp_root();
    dir = root / "usr/bin";
    standin = root / "standin";
    home = root / "home";
    const auto result = platform::run_capture(
        {VARNEKO_CMAKE, "--install", VARNEKO_BUILD_DIR, "--prefix", (root / "usr").string()}, "");
    ok = result.exit_code == 0;
    install_log = result.out;
    make_standins(*this);
}

app_copy::~app_copy() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
}

app_process::app_process(const app_copy& copy, const std::vector<std::string>& args) {
    log_ = (copy.root / "varneko.log").string();
    const int out = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> argv = {(copy.dir / "varneko").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const char* path = std::getenv("PATH");
    const char* display = std::getenv("DISPLAY");
    const std::vector<std::string> env = {
        "PATH=" + copy.standin.string() + ":" + (path ? path : "/usr/bin:/bin"),
        "HOME=" + copy.home.string(),
        std::string("DISPLAY=") + (display ? display : ""),
        "GDK_BACKEND=x11",
        "NO_AT_BRIDGE=1",  // no accessibility bus to look for
        "LANG=C.UTF-8",
        "VARNEKO_PORT=" + std::to_string(copy.port),
    };
    pid_ = spawn(argv, env, out, copy.dir.string());
    close(out);
}

app_process::~app_process() {
    // Polling first keeps the kill away from a pid that was already reaped and may belong to
    // another process by now.
    if (poll_exit() == -2) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// waitpid reports an end only once, so the result is kept in status_ for later calls. Exit codes
// run from 0 to 255 and cannot collide with -2 or -1. A program that failed to start also reads as
// -1.
int app_process::poll_exit() {
    if (status_ != -2 || pid_ <= 0) return pid_ <= 0 ? -1 : status_;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return status_;
}

// Polls every 50 ms, so 20 seconds make up to 400 rounds. After a timeout the last poll returns
// -2.
int app_process::wait_exit(double seconds) {
    for (int i = 0; i < seconds * 20 && poll_exit() == -2; ++i) sleep_ms(50);
    return poll_exit();
}

std::string app_process::visible_window() {
    // xdotool lists its matches one a line; GTK's hidden leader window is not visible.
    std::string out = run({"xdotool", "search", "--onlyvisible", "--name", "^Varneko$"});
    if (auto nl = out.find('\n'); nl != std::string::npos) out.erase(nl);
    return out;
}

std::string app_process::wait_for_window(double seconds) {
    // Gives up early when the process ends, since no window can come from it any more.
    for (int i = 0; i < seconds * 10 && running(); ++i) {
        if (std::string w = visible_window(); !w.empty()) return w;
        sleep_ms(100);
    }
    return "";
}

std::string app_process::output() const { return read_text(log_); }

// Joins two views from /proc: the inodes of the process's own sockets, and the TCP table, which
// covers the whole network namespace and so lists other programs' servers too. Only the IPv4 table
// is read. If the process is gone, no inode is found and the answer is false.
bool app_process::listens_on(int port) const {
    std::set<std::string> inodes;
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec)) {
        const std::string target = fs::read_symlink(fd.path(), ec).string();
        // "socket:[12345]" is 14 characters long, so 14 - 9 = 5 characters from position 8 give
        // the inode 12345.
        if (!ec && target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    // /proc/net/tcp: "sl local_address rem_address st ... inode", addresses as HEX_IP:HEX_PORT.
    std::istringstream table(read_text("/proc/" + std::to_string(pid_) + "/net/tcp"));
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string sl, local, remote, state, skip, inode;
        fields >> sl >> local >> remote >> state;
        for (int i = 0; i < 5; ++i) fields >> skip;  // tx:rx tr:when retrnsmt uid timeout
        fields >> inode;
        // A local address of 0100007F:225F yields 0x225F = 8799. State 0A marks a listening
        // socket.
        const int local_port = std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
        if (state == "0A" && local_port == port && inodes.count(inode)) return true;
    }
    return false;
}

// Values that xwininfo does not print stay 0, as when the window is gone.
geometry geometry_of(const std::string& win) {
    geometry g;
    std::istringstream in(run({"xwininfo", "-id", win}));
    for (std::string line; std::getline(in, line);) {
        auto value = [&](const char* key, int& into) {
            if (auto p = line.find(key); p != std::string::npos)
                into = std::atoi(line.c_str() + p + std::string(key).size());
        };
        value("Absolute upper-left X:", g.x);
        value("Absolute upper-left Y:", g.y);
        value("Width:", g.width);
        value("Height:", g.height);
    }
    return g;
}

std::string properties_of(const std::string& win) {
    return run({"xprop", "-id", win, "WM_CLASS", "_NET_WM_NAME", "WM_NORMAL_HINTS"});
}

bool has_icon(const std::string& win) {
    const std::string out = run({"xprop", "-id", win, "-notype", "_NET_WM_ICON"});
    // For a missing property xprop still prints the name along with "not found", while a failed
    // call may print nothing; hence both tests.
    return out.find("not found") == std::string::npos &&
           out.find("_NET_WM_ICON") != std::string::npos;
}

// Captures the root window cropped to the window's rectangle, so whatever lies on top of it is in
// the picture too. The process id and a counter keep the names apart. The file stays until the
// caller removes it.
screen_shot screenshot(const std::string& win) {
    static int count = 0;
    screen_shot shot;
    shot.path = (fs::temp_directory_path() / ("varneko-shot-" + std::to_string(getpid()) + "-" +
                                              std::to_string(++count) + ".png"))
                    .string();
    const geometry g = geometry_of(win);
    run({"import", "-window", "root", "-crop",
         std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) +
             "+" + std::to_string(g.y),
         shot.path});
    shot.colours =
        std::atoi(run({"/usr/bin/convert", shot.path, "-format", "%k", "info:"}).c_str());
    return shot;
}

double screen_shot::share_of(const std::string& hex) const {
    // Takes the colour without "#". Everything but that exact colour turns black first, then the
    // colour turns white, so the mean is its share: a quarter of the pixels gives 0.25. In the
    // other order the new white would be blackened as well.
    const std::string colour = "#" + hex;
    return std::atof(run({"/usr/bin/convert", path, "-fill", "black", "+opaque", colour, "-fill",
                          "white", "-opaque", colour, "-format", "%[fx:mean]", "info:"})
                         .c_str());
}

bool wait_for_colour_share(const std::string& win, const std::string& hex, double share,
                           double seconds) {
    // Each round needs a fresh picture, since the page may still be drawing; 30 seconds make up to
    // 120 rounds.
    for (int i = 0; i < seconds * 4; ++i) {
        const screen_shot shot = screenshot(win);
        const bool seen = shot.share_of(hex) >= share;
        fs::remove(shot.path);
        if (seen) return true;
        sleep_ms(250);
    }
    return false;
}

// The caller owns the returned socket and closes it.
int connect_service(int port) {
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(sock);
        return -1;
    }
    return sock;
}

// The exit status is dropped, so a failed command shows only through what it printed.
std::string run(const std::vector<std::string>& argv) {
    return platform::run_capture(argv, "").out;
}

bool wait_for_file(const std::string& path, double seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        // Existence does not mean the content is complete; a writer has to rename the finished
        // file into place for that.
        if (fs::exists(path)) return true;
        sleep_ms(50);
    }
    return false;
}

// A file that cannot be opened reads as empty text, just like an empty one.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_text(const fs::path& path, const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // the file closed before the caller goes on.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace apptest
