// The local HTTP service: the page and the JSON API on 127.0.0.1:8799.
#pragma once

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
};
settings settings_from_environment();

// A service with every route registered and no per-request log.
std::unique_ptr<httplib::Server> make_server(const settings& s);

// Binds HOST:PORT and serves until the process ends; returns false when it cannot bind.
bool run_service(const settings& s);

}  // namespace server
