#include "uploads.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "server/server.hpp"

namespace server {

namespace {

std::mutex g_mutex;
std::set<std::string>& live() {
    static std::set<std::string> files;
    return files;
}

// A folder that holds users' documents: ours alone, never reached through a link.
bool private_folder(const std::string& dir) {
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
    return true;
}

}  // namespace

std::string _private_upload_dir() {
    std::string dir;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/' && private_folder(run)) {
        dir = std::string(run) + "/varneko";
    } else {
        std::error_code ec;
        std::string tmp = std::filesystem::temp_directory_path(ec).string();
        if (ec || tmp.empty()) tmp = "/tmp";
        dir = tmp + "/varneko-" + std::to_string(::geteuid());
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("Geçici klasör oluşturulamadı: " + dir);
    }
    if (!private_folder(dir)) throw std::runtime_error("Geçici klasör güvenli değil: " + dir);
    return dir;
}

void _remove_stale_uploads(const std::string& dir) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("_tmp_", 0) != 0) continue;
        // "_tmp_upload_<pid>_XXXXXX.pdf": the digits after the prefix's last "_" name the owner.
        const std::size_t end = name.rfind('_');
        const std::size_t start = name.rfind('_', end == std::string::npos || end == 0 ? 0 : end - 1);
        if (end == std::string::npos || start == std::string::npos || end <= start + 1) continue;
        const std::string digits = name.substr(start + 1, end - start - 1);
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) {
            std::filesystem::remove(e.path(), ec);
        }
    }
}

std::string _upload_pattern(const std::string& dir, const std::string& prefix) {
    return dir + "/" + prefix + std::to_string(::getpid()) + "_XXXXXX.pdf";
}

void _track_upload(const std::string& path) {
    std::lock_guard lock(g_mutex);
    live().insert(path);
}

void _remove_upload(const std::string& path) {
    if (path.empty()) return;
    std::lock_guard lock(g_mutex);
    ::unlink(path.c_str());
    live().erase(path);
}

void remove_uploads() {
    std::lock_guard lock(g_mutex);
    for (const auto& p : live()) ::unlink(p.c_str());
    live().clear();
}

void remove_uploads_on_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    // Blocked here, and so in every thread started from now on; one thread takes them.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        int sig = 0;
        while (sigwait(&set, &sig) != 0) {
        }
        remove_uploads();
        // Then end as the signal would have ended us, so the parent sees why.
        ::signal(sig, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(sig);
        ::_exit(128 + sig);
    }).detach();
}

}  // namespace server
