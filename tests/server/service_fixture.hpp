// The real service on a free port of 127.0.0.1 inside the test process, in a temporary resource
// directory and home, with a stand-in opener first on PATH that records what it is asked.
// Every test binds a port of its own, so the tests run side by side.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "free_port.hpp"
#include "server/server.hpp"
#include "temp_dir.hpp"

namespace servicetest {

// The port of the service this test started last: what client() and raw requests go to.
inline int& port() {
    static int current = 0;
    return current;
}

// The Host header of a request to that service.
inline std::string host() { return std::string(server::HOST) + ":" + std::to_string(port()); }

using testsupport::free_port;

struct running_service {
    testsupport::temp_dir dir;
    server::settings settings;
    std::unique_ptr<httplib::Server> svr;
    std::thread thread;
    std::atomic<bool> stopped{false};

    explicit running_service(const std::string& update_url = "http://127.0.0.1:1/none") {
        namespace fs = std::filesystem;
        fs::create_directories(dir.path / "res" / "web");
        fs::create_directories(dir.path / "home" / "Downloads");
        fs::create_directories(dir.path / "bin");
        testsupport::write_file(dir / "res/web/index.html", "<!doctype html><h1>Varneko</h1>");
        // The file manager's D-Bus call fails here, so reveal falls back to xdg-open.
        testsupport::write_file(dir / "bin/gdbus", "#!/bin/sh\nexit 1\n");
        testsupport::write_file(
            dir / "bin/xdg-open",
            "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/../opened.log\"\n");
        fs::permissions(dir.path / "bin/gdbus", fs::perms::owner_all);
        fs::permissions(dir.path / "bin/xdg-open", fs::perms::owner_all);
        setenv("PATH", (dir.path.string() + "/bin:/usr/bin:/bin").c_str(), 1);
        std::signal(SIGPIPE, SIG_IGN);
        // Documents are read in a child, as the programs do.
        settings = {.base = dir / "res",
                    .downloads = dir / "home/Downloads",
                    .update_url = update_url,
                    .uploads = {},
                    .max_upload = 0,
                    .reader = std::string(VARNEKO_BIN_DIR) + "/varneko-server"};
        svr = server::make_server(settings);
        port() = svr->bind_to_any_port(server::HOST);
        if (port() < 0) throw std::runtime_error("no free port on 127.0.0.1");
        thread = std::thread([this] {
            svr->listen_after_bind();
            stopped = true;
        });
        while (!svr->is_running() && !stopped)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (stopped) {
            thread.join();
            throw std::runtime_error("the service did not start");
        }
    }
    ~running_service() {
        svr->stop();
        thread.join();
    }

    std::string downloads() const { return settings.downloads; }
    std::string base() const { return settings.base; }
    // What the stand-in opener was asked, once it has had a moment to be started.
    std::string opened(int wait_ms = 1500) const {
        for (int i = 0; i < wait_ms / 50; ++i) {
            if (std::filesystem::exists(dir.path / "opened.log")) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return std::filesystem::exists(dir.path / "opened.log")
                   ? testsupport::read_file(dir / "opened.log")
                   : "";
    }
};

inline httplib::Client client() {
    httplib::Client c(server::HOST, port());
    c.set_read_timeout(120, 0);
    return c;
}

}  // namespace servicetest
