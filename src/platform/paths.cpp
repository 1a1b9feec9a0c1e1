// Where our files are: the program's folder, the resource directory, the home folder, PATH.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/platform.hpp"

namespace fs = std::filesystem;

namespace platform {

namespace {

// The error_code overload turns a failed lookup into false instead of an exception.
bool is_regular_file(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// <prefix> when the program sits in <prefix>/bin with the page in <prefix>/share/varneko.
std::string packaged_prefix() {
    // A program in /opt/x/bin gives /opt/x, but only if the page's index.html is there too; an
    // unrelated bin folder gives an empty string.
    const fs::path dir = program_dir();
    if (dir.filename() != "bin") return {};
    const fs::path prefix = dir.parent_path();
    if (!is_regular_file((prefix / "share" / "varneko" / "web" / "index.html").string())) return {};
    return prefix.string();
}

}  // namespace

std::string program_dir() {
    std::error_code ec;
    // The link names the real executable, so starting through a symlink still finds its own
    // folder.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // The file name added here is cut off again by parent_path, which leaves the current folder.
    if (ec || exe.empty()) exe = fs::current_path(ec) / "varneko";
    return exe.parent_path().string();
}

bool is_packaged() { return !packaged_prefix().empty(); }

std::string resource_dir() {
    const std::string prefix = packaged_prefix();
    if (prefix.empty()) return program_dir();
    return (fs::path(prefix) / "share" / "varneko").string();
}

std::string home_dir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // sysconf gives -1 when the system names no size.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with `found` null, so both are checked. pw_dir points into
    // `buffer` and is copied into the returned string before that goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::string find_in_path(const std::string& name) {
    if (name.empty()) return {};
    // A name with a slash is a path already and is not searched for.
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 && is_regular_file(name) ? name : std::string{};
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // "<=" lets a trailing colon count as an empty entry: "/bin:" has size 5, and the pass with
    // start = 5 tries the current folder.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // An empty entry means the current folder.
        std::string candidate = end > start ? dirs.substr(start, end - start) : std::string(".");
        candidate.append("/").append(name);
        // X_OK also holds for folders that may be entered, so the file type is checked too.
        if (access(candidate.c_str(), X_OK) == 0 && is_regular_file(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace platform
