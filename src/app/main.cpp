// varneko: the entry point. "--toplu" runs batch mode; otherwise the service runs on a
// background thread and its page is shown in the app's own window.
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "donustur/donustur.hpp"
#include "platform/command_line.hpp"
#include "platform/platform.hpp"
#include "platform/window.hpp"
#include "server/server.hpp"

namespace app {

const std::string APP_NAME = "Varneko";
const std::string BASE = platform::resource_dir();
const std::string ICON_PNG = BASE + "/icon.png";
// How long the window waits for the service before it opens anyway and shows why.
constexpr double SERVICE_WAIT_S = 10.0;

std::string root_url(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

// The body of the service thread; returns only when the service could not start or ends.
// `bound` gets the port it listens on, or -1 when it cannot listen.
void run_server(server::settings settings, std::shared_ptr<std::promise<int>> bound) {
    bool told = false;
    try {
        const auto tell = [&](int port) {
            told = true;
            bound->set_value(port);
        };
        if (!server::run_service(settings, tell))
            std::fprintf(stderr, "Servis başlatılamadı: 127.0.0.1:%d kullanılamıyor.\n",
                         settings.port);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Servis durdu: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Servis durdu: bilinmeyen bir hata.\n");
    }
    // The launch goes on without a service: the window shows why nothing answers.
    if (!told) bound->set_value(-1);
}

// Polls the root address until it answers with a success status or `timeout` seconds pass.
bool wait_up(int port, double timeout) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::duration<double>(timeout);
    while (clock::now() < deadline) {
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(1, 0);
        client.set_read_timeout(1, 0);
        client.set_write_timeout(1, 0);
        if (auto res = client.Get("/"); res && res->status >= 200 && res->status < 300) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The name and icon that the desktop shows for the running app.
void brand_dock() {
    try {
        platform::brand_application(APP_NAME, ICON_PNG);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Uygulamanın adı ve simgesi verilemedi: %s\n", e.what());
    }
}

// Window mode; returns when the window has been closed.
void main(const server::settings& settings) {
    const auto start = std::chrono::steady_clock::now();
    auto bound = std::make_shared<std::promise<int>>();
    auto port = bound->get_future();
    std::thread(run_server, settings, bound).detach();
    // A service that cannot listen says so at once; one that never says is waited for as long
    // as one that does not answer.
    int serving = settings.port;
    if (port.wait_for(std::chrono::duration<double>(SERVICE_WAIT_S)) == std::future_status::ready) {
        if (const int got = port.get(); got > 0) serving = got;
    }
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    wait_up(serving, SERVICE_WAIT_S - waited);
    brand_dock();
    platform::run_window({.title = APP_NAME,
                          .url = root_url(serving),
                          .width = 1180,
                          .height = 820,
                          .min_width = 820,
                          .min_height = 560,
                          .icon_path = ICON_PNG,
                          .app_name = APP_NAME});
}

}  // namespace app

namespace {

const platform::usage USAGE{
    .synopsis = "[--toplu [--tek-kitap] [PDF...]]",
    .description = "PDF dosyalarındaki tabloları Excel çalışma kitaplarına dönüştürür.\n",
    .options = {
        {"(seçeneksiz)", "Uygulamayı kendi penceresinde açar."},
        {"--toplu [PDF...]",
         "Pencere açmadan toplu dönüştürme: adı verilen PDF'leri, hiçbiri\n"
         "verilmezse \"PDF buraya at\" klasöründekileri \"Excel ciktilar\"\n"
         "klasörüne birer .xlsx dosyası olarak yazar."},
        {"--tek-kitap", "--toplu ile: hepsini tek bir çalışma kitabına yazar (donustur --help)."},
        {"--port PORT",
         "Servisi bu portta başlatır (öntanımlı 8799; 0: boş bir port seçilir).\n"
         "VARNEKO_PORT ortam değişkeni de aynı işi görür."}}};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    if (auto code = platform::standard_options(args, "varneko", USAGE,
                                               {"--toplu", donustur::ONE_BOOK_OPTION, "--port"}))
        return *code;
    // Before any thread starts, so that every thread leaves these signals to one of ours.
    server::remove_uploads_on_signals();
    auto settings = server::settings_from_environment();
    if (!server::take_port_option(args, settings)) return 2;
    std::vector<std::string> batch_args;
    bool batch = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0 && args[i] == "--toplu")
            batch = true;
        else
            batch_args.push_back(args[i]);
    }
    if (batch) return donustur::main(batch_args);

    app::main(settings);
    // The service thread and any request it is serving end with the process, at once; only
    // the user's uploaded documents are removed first.
    server::remove_uploads();
    std::fflush(nullptr);
    _exit(0);
}
