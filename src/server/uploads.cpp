/*
 * Picks folders that only the current user can enter for uploaded PDFs, and deletes what was put
 * there, including leftovers of processes that have ended. The paths of live uploads sit in one
 * set guarded by one mutex: tracking adds to it, a single removal takes from it and the final
 * sweep empties it. A dedicated thread runs that sweep when a termination signal arrives, so the
 * signals have to be blocked before other threads start.
 */
#include "uploads.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/platform.hpp"
#include "platform/working_files.hpp"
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
    // lstat looks at the link itself, so a symbolic link fails the directory test even when it
    // points to a good folder.
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    // Loose modes are tightened rather than refused: 0755 & 077 is 055, so chmod runs, while 0700
    // gives 0 and is left alone.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
    return true;
}

std::string temp_folder() {
    std::error_code ec;
    std::string tmp = std::filesystem::temp_directory_path(ec).string();
    return ec || tmp.empty() ? "/tmp" : tmp;
}

// The closing dash keeps uid 100 from matching the folders of uid 1000.
std::string fallback_prefix() { return "varneko-" + std::to_string(::geteuid()) + "-"; }

}  // namespace

std::string private_upload_dir() {
    std::string dir;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR");
        run && *run == '/' && private_folder(run)) {
        dir = std::string(run) + "/varneko";
    } else {
        dir = temp_folder() + "/varneko-" + std::to_string(::geteuid());
    }
    // An existing folder is accepted at this point, since a former run may have made it; the check
    // below decides whether it can be used.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("Geçici klasör oluşturulamadı: " + dir);
    }
    if (!private_folder(dir)) throw std::runtime_error("Geçici klasör güvenli değil: " + dir);
    return dir;
}

std::string fallback_upload_dir() {
    std::string dir = temp_folder() + "/" + fallback_prefix() + platform::owner_tag() + "-XXXXXX";
    if (!::mkdtemp(dir.data())) throw std::runtime_error("Geçici klasör oluşturulamadı: " + dir);
    return dir;
}

void remove_stale_fallbacks() {
    const std::string prefix = fallback_prefix();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(temp_folder(), ec)) {
        const std::string name = e.path().filename().string();
        const std::size_t last = name.rfind('-');
        // In varneko-1000-TAG-Ab12Cd the prefix is 13 long, and the text from there to the last
        // dash is the owner tag. The suffix from mkdtemp holds no dash, so searching from the end
        // works even when the tag contains one. An empty tag is skipped.
        if (name.rfind(prefix, 0) != 0 || last == std::string::npos || last <= prefix.size())
            continue;
        // Only a real folder of ours: never one reached through a link or made by someone else.
        if (!private_folder(e.path().string())) continue;
        if (!platform::owner_gone(name.substr(prefix.size(), last - prefix.size()))) continue;
        std::error_code rm;
        std::filesystem::remove_all(e.path(), rm);
        if (rm)
            std::fprintf(stderr, "varneko: %s not removed: %s\n", e.path().c_str(),
                         rm.message().c_str());
    }
}

void remove_stale_uploads(const std::string& dir) { platform::remove_stale_working_files(dir); }

std::string upload_pattern(const std::string& dir, const std::string& prefix) {
    return dir + "/" + prefix + platform::owner_tag() + "_XXXXXX.pdf";
}

void track_upload(const std::string& path) {
    std::lock_guard lock(g_mutex);
    live().insert(path);
}

void remove_upload(const std::string& path) {
    if (path.empty()) return;
    std::lock_guard lock(g_mutex);
    ::unlink(path.c_str());
    live().erase(path);
}

void remove_uploads() {
    // Tesseract first, so that nothing writes into the working folders while they go.
    platform::end_children();
    platform::remove_working_dirs();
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
        // This is an ordinary thread, not a signal handler, so locking the mutex is allowed.
        remove_uploads();
        // Then end as the signal would have ended us, so the parent sees why.
        ::signal(sig, SIG_DFL);
        // A blocked signal would only stay pending after raise, so this thread unblocks it first.
        // Should the process survive even that, SIGTERM ends it with status 128 + 15 = 143.
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(sig);
        ::_exit(128 + sig);
    }).detach();
}

}  // namespace server
