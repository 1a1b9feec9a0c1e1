// The local HTTP service: the page and the JSON API on 127.0.0.1:8799.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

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

}  // namespace server
