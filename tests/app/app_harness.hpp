// Running the real `varneko` from a temporary copy on a private X server, and looking at its
// window with the X tools.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace apptest {

// A temporary copy of the build's programs: bin/varneko, bin/web/, bin/icon.png; beside it
// a home folder and stand-in openers (gdbus fails, xdg-open records its arguments).
struct app_copy {
    std::filesystem::path root, dir, standin, home;
    int port =
        0;  // where its service listens (VARNEKO_PORT): a free one, so tests run side by side
    app_copy();
    // The packaged form instead: `cmake --install` of the build into <root>/usr; `dir` is
    // then <root>/usr/bin. `ok` tells whether the install ran.
    struct installed_t {};
    explicit app_copy(installed_t);
    bool ok = true;
    std::string install_log;
    ~app_copy();
    app_copy(const app_copy&) = delete;
    app_copy& operator=(const app_copy&) = delete;
    std::string opener_log() const { return (root / "xdg-open.log").string(); }
};

// `varneko` started from a copy with the given arguments; killed at the end of scope if it
// still runs. Its standard output and error go to a file.
class app_process {
  public:
    app_process(const app_copy& copy, const std::vector<std::string>& args);
    ~app_process();
    app_process(const app_process&) = delete;
    app_process& operator=(const app_process&) = delete;

    bool running() { return poll_exit() == -2; }
    // -2 while it runs; else its exit status, or -1 when a signal ended it.
    int poll_exit();
    int wait_exit(double seconds);
    // The id of its visible window titled "Varneko"; empty when none came in time.
    std::string wait_for_window(double seconds);
    std::string visible_window();
    std::string output() const;
    // True when one of its own sockets listens on `port` (others' servers do not count).
    bool listens_on(int port) const;

  private:
    pid_t pid_ = -1;
    int status_ = -2;
    std::string log_;
};

struct geometry {
    int x = 0, y = 0, width = 0, height = 0;
};
geometry geometry_of(const std::string& win);
std::string properties_of(const std::string& win);  // xprop's text
bool has_icon(const std::string& win);              // _NET_WM_ICON set

struct screen_shot {
    std::string path;
    int colours = 0;                                // distinct colours in the window
    double share_of(const std::string& hex) const;  // 0..1 of the pixels of that colour
};
screen_shot screenshot(const std::string& win);
bool wait_for_colour_share(const std::string& win, const std::string& hex, double share,
                           double seconds);

// Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
bool request_close(const std::string& win);
// A connected socket to 127.0.0.1:`port`, or -1 when nothing listens there.
int connect_service(int port);

std::string run(const std::vector<std::string>& argv);  // standard output
bool wait_for_file(const std::string& path, double seconds);
std::string read_text(const std::filesystem::path& path);
void write_text(const std::filesystem::path& path, const std::string& text);

}  // namespace apptest
