/*
 * Makes temporary working folders whose names carry their owner's process id and start time, so
 * that a later run can tell an abandoned folder from one still in use. Folders made here are also
 * kept in a set under a mutex, which lets them go one by one or all together. The stale sweep uses
 * names alone and never looks at that set.
 */
#include "platform/working_files.hpp"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks since boot.
std::optional<unsigned long long> start_time(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return std::nullopt;
    // The command name (field 2) may hold spaces and parentheses: count from its end.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // `at` stands on the space before field 3, and each pass moves it to the next space; the 19
    // passes end on the space before field 22.
    std::size_t at = close + 1;
    for (int field = 3; field < 22; ++field) {
        at = stat.find(' ', at + 1);
        if (at == std::string::npos) return std::nullopt;
    }
    try {
        return std::stoull(stat.substr(at + 1));
    } catch (...) {
        // An owner whose start time cannot be read is treated as unknown, never as dead.
        std::fprintf(stderr, "varneko: süreç başlangıç zamanı okunamadı: %s\n", stat.c_str());
        return std::nullopt;
    }
}

// The length cap comes first in importance for the pid: nine digits always fit `pid_t`, so the
// later `stol` and cast cannot overflow.
bool all_digits(const std::string& s, std::size_t max) {
    return !s.empty() && s.size() <= max && s.find_first_not_of("0123456789") == std::string::npos;
}

// The owner's tag of "_tmp_<kind>_<tag>_<random>[.<ext>]": between the last two "_".
std::optional<std::string> tag_of(const std::string& name) {
    // For "_tmp_scan_412-9001_aB3xYz" the last two "_" enclose "412-9001"; searching from the end
    // lets the kind hold "_" itself.
    if (name.rfind("_tmp_", 0) != 0) return std::nullopt;
    const std::size_t end = name.rfind('_');
    if (end == std::string::npos || end < 6) return std::nullopt;
    const std::size_t start = name.rfind('_', end - 1);
    if (start == std::string::npos || end <= start + 1) return std::nullopt;
    return name.substr(start + 1, end - start - 1);
}

// Guards both the root and the set below; whoever calls `live()` holds it.
std::mutex g_mutex;
std::string g_root;
std::set<std::string>& live() {
    static std::set<std::string> dirs;
    return dirs;
}

}  // namespace

std::string owner_tag() {
    static const std::string tag =
        std::to_string(::getpid()) + "-" + std::to_string(start_time(::getpid()).value_or(0));
    return tag;
}

bool owner_gone(const std::string& tag) {
    const std::size_t dash = tag.find('-');
    const std::string pid_text = tag.substr(0, dash);
    const std::string start_text = dash == std::string::npos ? "" : tag.substr(dash + 1);
    if (!all_digits(pid_text, 9) || (dash != std::string::npos && !all_digits(start_text, 20)))
        return false;  // not a name of ours: leave it
    const pid_t pid = static_cast<pid_t>(std::stol(pid_text));
    // Our own pid with another start time is left from an earlier process that had the same
    // number.
    if (pid == ::getpid()) return dash != std::string::npos && tag != owner_tag();
    // Signal 0 only probes. Just ESRCH proves the process absent; a refusal for lack of permission
    // means it exists.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    if (dash == std::string::npos) return false;  // an older name: the pid alone tells nothing more
    const auto started = start_time(pid);
    // The pid is in use, but a different start time shows it was handed to a new process. An
    // unreadable time counts as still owned.
    return started && std::to_string(*started) != start_text;
}

void remove_stale_working_files(const std::string& dir) {
    std::error_code ec;
    // With `ec`, a folder that cannot be opened gives an empty loop instead of an exception.
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const auto tag = tag_of(e.path().filename().string());
        if (!tag || !owner_gone(*tag)) continue;
        std::error_code rm;
        // A link is removed itself, never followed.
        if (e.is_symlink(rm) || !e.is_directory(rm))
            fs::remove(e.path(), rm);
        else
            fs::remove_all(e.path(), rm);
        if (rm)
            fprintf(stderr, "varneko: %s not removed: %s\n", e.path().c_str(),
                    rm.message().c_str());
    }
}

void set_working_root(const std::string& dir) {
    std::lock_guard lock(g_mutex);
    g_root = dir;
}

std::string working_root() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_root.empty()) return g_root;
    }
    std::error_code ec;
    const std::string tmp = fs::temp_directory_path(ec).string();
    return ec || tmp.empty() ? "/tmp" : tmp;
}

std::string make_working_dir(const std::string& kind) {
    std::string pattern = working_root() + "/_tmp_" + kind + "_" + owner_tag() + "_XXXXXX";
    // Created 0700 in one step with its unguessable name.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("no working folder in " + working_root());
    // Locked only now, because `working_root()` above takes the same non-recursive mutex.
    std::lock_guard lock(g_mutex);
    live().insert(pattern);
    return pattern;
}

void remove_working_dir(const std::string& path) {
    std::lock_guard lock(g_mutex);
    std::error_code ec;
    fs::remove_all(path, ec);
    live().erase(path);
}

working_dir::working_dir(const std::string& kind) : path(make_working_dir(kind)) {}

working_dir::~working_dir() { remove_working_dir(path); }

void remove_working_dirs() {
    std::lock_guard lock(g_mutex);
    // Deletes directly, since `remove_working_dir` would lock again and erase from the set being
    // walked. A `working_dir` destroyed afterwards finds nothing left, which `remove_all` does not
    // treat as an error.
    for (const auto& d : live()) {
        std::error_code ec;
        fs::remove_all(d, ec);
    }
    live().clear();
}

}  // namespace platform
