// The real service on 127.0.0.1:8799 inside the test process, in a temporary resource
// directory and home, with a stand-in opener first on PATH that records what it is asked.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "server/server.hpp"
#include "temp_dir.hpp"

namespace servicetest {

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
        testsupport::write_file(dir / "bin/xdg-open",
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
        thread = std::thread([this] {
            svr->listen(server::HOST, server::PORT);
            stopped = true;
        });
        while (!svr->is_running() && !stopped) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (stopped) {
            thread.join();
            throw std::runtime_error("port 8799 is taken by another program");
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
        return std::filesystem::exists(dir.path / "opened.log") ? testsupport::read_file(dir / "opened.log") : "";
    }
};

inline httplib::Client client() {
    httplib::Client c(server::HOST, server::PORT);
    c.set_read_timeout(120, 0);
    return c;
}

}  // namespace servicetest
