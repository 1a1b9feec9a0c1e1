// Showing files and folders in the desktop's file manager, and addresses in the browser.
// Freedesktop desktops first get the file manager's ShowItems call, which selects the file;
// elsewhere its folder is opened with xdg-open.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/platform.hpp"

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string absolute_path(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return (ec ? fs::path(path) : p).lexically_normal().string();
}

// file:// address of an absolute path; everything but unreserved characters and "/" escaped,
// which also keeps quotes and backslashes out of the D-Bus argument text.
std::string file_uri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

bool show_items(const std::string& uri) {
    const std::string gdbus = find_in_path("gdbus");
    if (gdbus.empty()) return false;
    return run_capture(
               {gdbus, "call", "--session", "--timeout", "10", "--dest",
                "org.freedesktop.FileManager1", "--object-path", "/org/freedesktop/FileManager1",
                "--method", "org.freedesktop.FileManager1.ShowItems", "['" + uri + "']", ""},
               "")
               .exit_code == 0;
}

}  // namespace

void reveal_file(const std::string& path) {
    const std::string file = absolute_path(path);
    const std::string folder = fs::path(file).parent_path().string();
    try {
        // The file manager's answer decides the fallback; the caller does not wait for either.
        std::thread([file, folder] {
            if (!show_items(file_uri(file))) spawn_detached({"xdg-open", folder});
        }).detach();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varneko: %s gösterilemedi: %s\n", file.c_str(), e.what());
    }
}

void open_folder(const std::string& path) { spawn_detached({"xdg-open", absolute_path(path)}); }

void open_url(const std::string& url) { spawn_detached({"xdg-open", url}); }

}  // namespace platform
