// Child processes, always started with their arguments one by one and never through a shell.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>

#include "platform/platform.hpp"

extern char** environ;

namespace platform {

namespace {

// Closes a descriptor once, at the end of scope at the latest.
struct fd_guard {
    int fd = -1;
    ~fd_guard() { reset(); }
    void reset() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

struct spawn_setup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attr{};
    spawn_setup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
        // The child starts with no blocked signals and the default action for the ones that
        // a server or a window may have changed (an ignored SIGPIPE survives exec otherwise).
        sigset_t empty, defaults;
        sigemptyset(&empty);
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&defaults, sig);
        posix_spawnattr_setsigmask(&attr, &empty);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~spawn_setup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    spawn_setup(const spawn_setup&) = delete;
    spawn_setup& operator=(const spawn_setup&) = delete;
};

std::vector<char*> c_argv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// Starts argv[0] (a path, or a name looked up in PATH); -1 when it cannot be started.
pid_t start(const std::vector<std::string>& argv, spawn_setup& setup) {
    if (argv.empty() || argv[0].empty()) return -1;
    // Nothing of ours beyond the three standard streams reaches the child.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    auto args = c_argv(argv);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &setup.actions, &setup.attr, args.data(), environ) != 0)
        return -1;
    return pid;
}

// Children we wait for, so that they can end with us: a pid leaves the set before it is
// reaped, so it is never one that the system has handed on to another process.
std::mutex g_children_mutex;
std::set<pid_t>& children() {
    static std::set<pid_t> pids;
    return pids;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes to a pipe whose reader went away must fail with EPIPE, not kill the process:
// SIGPIPE is blocked on this thread while feeding, and one raised by us is taken back.
struct sigpipe_block {
    sigset_t old{};
    bool was_pending = false;
    sigpipe_block() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &set, &old);
        sigset_t pending;
        sigpending(&pending);
        was_pending = sigismember(&pending, SIGPIPE) == 1;
    }
    ~sigpipe_block() {
        sigset_t pending;
        sigpending(&pending);
        if (!was_pending && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGPIPE);
            const timespec zero{0, 0};
            sigtimedwait(&set, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
};

// Feeds `input` and collects the output together, so that neither side waits on the other.
std::string exchange(int to_child, int from_child, const std::string& input,
                     const std::function<bool()>& stop, bool& stopped) {
    fd_guard in{to_child}, out{from_child};
    sigpipe_block no_sigpipe;
    fcntl(in.fd, F_SETFL, fcntl(in.fd, F_GETFL) | O_NONBLOCK);
    std::string output;
    size_t written = 0;
    if (input.empty()) in.reset();
    char buffer[65536];
    while (out.fd >= 0) {
        if (stop && stop()) {
            stopped = true;
            break;
        }
        pollfd fds[2];
        nfds_t n = 0;
        fds[n++] = {out.fd, POLLIN, 0};
        if (in.fd >= 0) fds[n++] = {in.fd, POLLOUT, 0};
        const int ready = poll(fds, n, stop ? 100 : -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) continue;
        if (n == 2 && fds[1].revents) {
            if (fds[1].revents & (POLLERR | POLLHUP)) {
                in.reset();  // the child closed its input: it wants no more
            } else {
                ssize_t w = write(in.fd, input.data() + written, input.size() - written);
                if (w > 0) {
                    written += static_cast<size_t>(w);
                    if (written == input.size()) in.reset();
                } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
                    in.reset();
                }
            }
        }
        if (fds[0].revents) {
            ssize_t r = read(out.fd, buffer, sizeof buffer);
            if (r > 0) {
                output.append(buffer, static_cast<size_t>(r));
            } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
                out.reset();
            }
        }
    }
    return output;
}

// The end of what the child wrote on its error output: enough for its last messages.
constexpr off_t MAX_ERROR_OUTPUT = 16 * 1024;

std::string error_output(int fd) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size <= 0) return {};
    const off_t from = st.st_size > MAX_ERROR_OUTPUT ? st.st_size - MAX_ERROR_OUTPUT : 0;
    std::string text(static_cast<std::size_t>(st.st_size - from), '\0');
    const ssize_t n = pread(fd, text.data(), text.size(), from);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

}  // namespace

run_result run_capture(const std::vector<std::string>& argv, const std::string& input) {
    return run_capture(argv, input, {});
}

run_result run_capture(const std::vector<std::string>& argv, const std::string& input,
                       const std::function<bool()>& stop) {
    int in_pipe[2], out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return {};
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        return {};
    }
    // The error output goes to a file in memory, read once the child has ended: no third
    // pipe to drain, and its messages are there to explain a failure.
    fd_guard err{memfd_create("stderr", MFD_CLOEXEC)};
    pid_t pid = -1;
    {
        spawn_setup setup;
        posix_spawn_file_actions_adddup2(&setup.actions, in_pipe[0], 0);
        posix_spawn_file_actions_adddup2(&setup.actions, out_pipe[1], 1);
        if (err.fd >= 0)
            posix_spawn_file_actions_adddup2(&setup.actions, err.fd, 2);
        else
            posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
        pid = start(argv, setup);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    if (pid < 0) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        return {};
    }
    {
        std::lock_guard lock(g_children_mutex);
        children().insert(pid);
    }
    run_result result;
    result.out = exchange(in_pipe[1], out_pipe[0], input, stop, result.stopped);
    if (result.stopped) kill(pid, SIGKILL);
    {
        // Ended or not, it is no longer ours to kill: waiting reaps it.
        std::lock_guard lock(g_children_mutex);
        children().erase(pid);
    }
    result.exit_code = wait_for(pid);
    if (result.stopped) result.exit_code = -1;
    result.err = error_output(err.fd);
    return result;
}

void end_children() {
    std::lock_guard lock(g_children_mutex);
    for (pid_t pid : children()) {
        kill(pid, SIGKILL);
        kill(-pid, SIGKILL);  // and what it started, when it leads a group of its own
    }
}

stream_result run_streaming(const std::vector<std::string>& argv,
                            const std::function<void(const std::string&)>& on_line,
                            const std::function<bool()>& stop) {
    stream_result result;
    int out_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return result;
    pid_t pid = -1;
    {
        spawn_setup setup;
        posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&setup.actions, out_pipe[1], 1);
        // A group of its own, so that a stop ends the child and whatever it started.
        posix_spawnattr_setpgroup(&setup.attr, 0);
        posix_spawnattr_setflags(
            &setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        pid = start(argv, setup);
    }
    close(out_pipe[1]);
    fd_guard out{out_pipe[0]};
    if (pid < 0) return result;
    {
        std::lock_guard lock(g_children_mutex);
        children().insert(pid);
    }
    std::string pending;
    char buffer[65536];
    while (out.fd >= 0) {
        if (stop && stop()) {
            result.stopped = true;
            break;
        }
        pollfd fd{out.fd, POLLIN, 0};
        const int ready = poll(&fd, 1, 100);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t r = read(out.fd, buffer, sizeof buffer);
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r <= 0) break;
        pending.append(buffer, static_cast<size_t>(r));
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
            on_line(pending.substr(0, nl));
    }
    if (result.stopped) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
    }
    {
        std::lock_guard lock(g_children_mutex);
        children().erase(pid);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!result.stopped) kill(-pid, SIGKILL);  // nothing it started outlives it
    result.started = true;
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

void spawn_detached(const std::vector<std::string>& argv) {
    pid_t pid = -1;
    {
        spawn_setup setup;
        for (int fd : {0, 1, 2})
            posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null",
                                             fd ? O_WRONLY : O_RDONLY, 0);
        // Its own session: the child outlives us and ignores our terminal's hang-up.
        posix_spawnattr_setflags(
            &setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
        pid = start(argv, setup);
    }
    if (pid < 0) return;
    try {
        // The reaper collects the child's status whenever it ends, so it never stays a zombie.
        std::thread([pid] { wait_for(pid); }).detach();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varneko: %s bekleyen olmadan başladı: %s\n", argv[0].c_str(),
                     e.what());
    }
}

}  // namespace platform
