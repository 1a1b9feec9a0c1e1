// The few things that differ between desktops: where our files are, running programs,
// and showing files in the file manager. Linux now; macOS behind the same functions later.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The folder holding the running program (absolute, no trailing "/").
std::string program_dir();
// True when the program runs from a packaged install (<prefix>/bin with
// <prefix>/share/varneko beside it).
bool is_packaged();
// The resource directory: <prefix>/share/varneko when packaged, else program_dir().
std::string resource_dir();
// $HOME, or the password database's home folder when HOME is unset.
std::string home_dir();

// The first executable called `name` in the folders of PATH; empty when none.
std::string find_in_path(const std::string& name);

// The outcome of a child process run to its end.
struct run_result {
    int exit_code = -1;    // -1 when it could not be started or was killed by a signal
    std::string out;       // its standard output
    std::string err;       // the end of its error output (its last 16 kB)
    bool stopped = false;  // `stop` answered true and the child was killed
};
// Runs `argv` (argv[0] is the program's path) without a shell, feeds `input` on its standard
// input, collects its standard output and the end of its error output, and reaps it.
run_result run_capture(const std::vector<std::string>& argv, const std::string& input);
// The same, asking `stop` about every 100 ms while the child runs: when it answers true the
// child is killed (SIGKILL) and reaped, and the result says `stopped`.
run_result run_capture(const std::vector<std::string>& argv, const std::string& input,
                       const std::function<bool()>& stop);

// How a child run by run_streaming ended.
struct stream_result {
    bool started = false;
    int exit_code = -1;    // when it exited
    int signal = 0;        // the signal that ended it, when one did
    bool stopped = false;  // `stop` answered true: it was killed with all it had started
};
// Runs `argv` without a shell in a process group of its own, its input empty, its error output
// shared with ours, and hands each line of its output (without the "\n") to `on_line` as it
// comes. `stop` is asked about every 100 ms. Reaps the child; anything it started is killed.
stream_result run_streaming(const std::vector<std::string>& argv,
                            const std::function<void(const std::string&)>& on_line,
                            const std::function<bool()>& stop);

// Kills (SIGKILL) every child that a run_capture is waiting for: for the ways out of the
// process, so that none runs on without us. Any thread.
void end_children();

// Starts `argv` without a shell and without waiting; leaves no zombie. Failures are ignored.
void spawn_detached(const std::vector<std::string>& argv);

// True when the client of our TCP connection from its `remote_port` to our `local_port` has
// closed its side or the connection is gone; false when it is open or that cannot be told.
bool tcp_peer_gone(int local_port, int remote_port);
// The uid owning the client's end of a loopback connection from `client_port` to our
// `server_port`; nullopt when no such connection is listed.
std::optional<unsigned> tcp_client_uid(int server_port, int client_port);

// Shows a file selected in the desktop's file manager. Failures are ignored.
void reveal_file(const std::string& path);
// Opens a folder in the desktop's file manager. Failures are ignored.
void open_folder(const std::string& path);
// Opens an address in the user's default web browser. Failures are ignored.
void open_url(const std::string& url);

}  // namespace platform
