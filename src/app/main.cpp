// varneko: the entry point. "--toplu" runs batch mode; otherwise the service runs on a
// background thread and its page is shown in the app's own window.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "donustur/donustur.hpp"
#include "platform/command_line.hpp"
#include "platform/platform.hpp"
#include "server/server.hpp"
#include "platform/window.hpp"

namespace app {

const std::string APP_NAME = "Varneko";
const std::string BASE = platform::resource_dir();
const std::string ICON_PNG = BASE + "/icon.png";
constexpr int PORT = server::PORT;
const std::string ROOT_URL = "http://127.0.0.1:" + std::to_string(PORT) + "/";

// The body of the service thread; returns only when the service could not start.
void _run_server() {
    try {
        server::run_service(server::settings_from_environment());
    } catch (...) {
        // The launch goes on without a service: the window shows why nothing answers.
    }
}

// Polls the root address until it answers with a success status or `timeout` seconds pass.
bool _wait_up(double timeout = 10.0) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::duration<double>(timeout);
    while (clock::now() < deadline) {
        try {
            httplib::Client client("127.0.0.1", PORT);
            client.set_connection_timeout(1, 0);
            client.set_read_timeout(1, 0);
            client.set_write_timeout(1, 0);
            if (auto res = client.Get("/"); res && res->status >= 200 && res->status < 300) return true;
        } catch (...) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The name and icon that the desktop shows for the running app.
void _brand_dock() {
    try {
        platform::brand_application(APP_NAME, ICON_PNG);
    } catch (...) {
    }
}

// Window mode; returns when the window has been closed.
void main() {
    std::thread(_run_server).detach();
    _wait_up();
    _brand_dock();
    platform::run_window({.title = APP_NAME,
                          .url = ROOT_URL,
                          .width = 1180,
                          .height = 820,
                          .min_width = 820,
                          .min_height = 560,
                          .icon_path = ICON_PNG,
                          .app_name = APP_NAME});
}

}  // namespace app

namespace {

constexpr const char* USAGE =
    "Kullanım: varneko [--toplu [--tek-kitap] [PDF...]]\n"
    "PDF dosyalarındaki tabloları Excel çalışma kitaplarına dönüştürür.\n"
    "\n"
    "  (seçeneksiz)       Uygulamayı kendi penceresinde açar.\n"
    "  --toplu [PDF...]   Pencere açmadan toplu dönüştürme: adı verilen PDF'leri, hiçbiri\n"
    "                     verilmezse \"PDF buraya at\" klasöründekileri \"Excel ciktilar\"\n"
    "                     klasörüne birer .xlsx dosyası olarak yazar.\n"
    "  --tek-kitap        --toplu ile: hepsini tek bir çalışma kitabına yazar (donustur --help).\n"
    "  -h, --help         Bu yardımı gösterir.\n"
    "  -V, --version      Sürümü gösterir.\n";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    if (auto code = platform::standard_options(args, "varneko", USAGE,
                                               {"--toplu", donustur::ONE_BOOK_OPTION}))
        return *code;
    // Before any thread starts, so that every thread leaves these signals to one of ours.
    server::remove_uploads_on_signals();
    std::vector<std::string> batch_args;
    bool batch = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0 && args[i] == "--toplu") batch = true;
        else batch_args.push_back(args[i]);
    }
    if (batch) return donustur::main(batch_args);

    app::main();
    // The service thread and any request it is serving end with the process, at once; only
    // the user's uploaded documents are removed first.
    server::remove_uploads();
    std::fflush(nullptr);
    _exit(0);
}
