// The local HTTP service: the page and the JSON API on 127.0.0.1:8799.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace server {

inline constexpr int PORT = 8799;
inline constexpr const char* HOST = "127.0.0.1";

// Settings fixed when the service starts.
struct settings {
    std::string base;       // the resource directory
    std::string downloads;  // $HOME/Downloads
    std::string update_url; // the update manifest's address
    std::string uploads;    // where uploads wait while they are read (empty: `base`)
    std::size_t max_upload = 0;  // bytes of one request body (0: the built-in limit)
    // The program that reads each document in a child process (varneko-server); empty: the
    // service reads documents itself.
    std::string reader;
};
settings settings_from_environment();

// A service with every route registered and no per-request log.
std::unique_ptr<httplib::Server> make_server(const settings& s);

// Binds HOST:PORT and serves until the process ends; returns false when it cannot bind.
bool run_service(const settings& s);

// Removes every uploaded PDF still waiting to be read: for the ways out of the process (the
// quit route, the window's close, signals). Safe from any thread.
void remove_uploads();
// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread (and so in every thread started
// after it) and leaves them to a thread that removes the uploads, then ends the process as
// the signal would have. Call first in main, before any other thread starts.
void remove_uploads_on_signals();

// The service reads each document in a child: this program run with READER_OPTION, the PDF, a
// working folder and optionally "--kutular" (cell boxes). The child writes a line
// "sayfa <page> <pages> <0|1>" before each page, then "tamam <answer JSON>" or
// "hata <message>"; read_one_document is its body (`args` follow READER_OPTION) and gives its
// exit status.
inline constexpr const char* READER_OPTION = "--belge-oku";
int read_one_document(const std::vector<std::string>& args);

}  // namespace server
