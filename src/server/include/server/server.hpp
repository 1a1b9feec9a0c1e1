// The local HTTP service: the page and the JSON API on 127.0.0.1, port 8799 unless told otherwise.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
class Server;
}

namespace server {

// The port the service takes unless VARNEKO_PORT or "--port N" names another.
inline constexpr int PORT = 8799;
inline constexpr const char* HOST = "127.0.0.1";

// Settings fixed when the service starts.
struct settings {
    std::string base;            // the resource directory
    std::string downloads;       // $HOME/Downloads
    std::string update_url;      // the update manifest's address
    std::string uploads{};       // where uploads wait while they are read (empty: `base`)
    std::size_t max_upload = 0;  // bytes of one request body (0: the built-in limit)
    int port = PORT;             // 0: a free port that the system picks
    // The program that reads each document in a child process (varneko-server); empty: the
    // service reads documents itself.
    std::string reader{};
    // The lock file through which the reading children share one Tesseract limit (a run per
    // core, all of them together); empty: each child keeps its own.
    std::string tesseract_limit{};
};
// The settings of this user's service; the port from VARNEKO_PORT when it names one (a line
// on stderr when it names none, and PORT).
settings settings_from_environment();

// A port number written in digits, 0 to 65535; nothing for any other text.
std::optional<int> parse_port(std::string_view text);
int port_from_environment();
// Takes "--port N" out of `args` (args[0] is the program) into `s.port`. False, after a line
// on stderr, when N is missing or no port.
bool take_port_option(std::vector<std::string>& args, settings& s);

// A service with every route registered and no per-request log.
std::unique_ptr<httplib::Server> make_server(const settings& s);

// Binds HOST:s.port, tells `bound` the port it got (the one the system picked for 0), then
// serves until the process ends; returns false when it cannot bind.
bool run_service(const settings& s, const std::function<void(int port)>& bound = {});

// Removes every uploaded PDF still waiting to be read: for the ways out of the process (the
// quit route, the window's close, signals). Safe from any thread.
void remove_uploads();
// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread (and so in every thread started
// after it) and leaves them to a thread that removes the uploads, then ends the process as
// the signal would have. Call first in main, before any other thread starts.
void remove_uploads_on_signals();

// The service reads each document in a child: this program run with READER_OPTION, the PDF, a
// working folder and optionally "--kutular" (cell boxes) and TESSERACT_LIMIT_OPTION with the
// settings' `tesseract_limit`. The child writes a line
// "sayfa <page> <pages> <0|1>" before each page, then "tamam <answer JSON>" or
// "hata <message>"; read_one_document is its body (`args` follow READER_OPTION) and gives its
// exit status.
inline constexpr const char* READER_OPTION = "--belge-oku";
inline constexpr const char* TESSERACT_LIMIT_OPTION = "--tesseract-yerleri";
int read_one_document(const std::vector<std::string>& args);

}  // namespace server
