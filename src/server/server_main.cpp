// varneko-server: the service on its own, without a window.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/command_line.hpp"
#include "server/server.hpp"

namespace {

const platform::usage USAGE{
    .synopsis = "",
    .description =
        "Varneko servisini pencere açmadan http://127.0.0.1:8799/ adresinde başlatır.\n"
        "Sayfayı bir tarayıcıda o adresle açabilirsiniz; durdurmak için Ctrl+C.\n",
    .options = {{"--port PORT",
                 "Servisi bu portta başlatır (öntanımlı 8799; 0: boş bir port seçilir).\n"
                 "VARNEKO_PORT ortam değişkeni de aynı işi görür."}}};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    // The service's own use of this program: reading one document in a child process.
    if (args.size() > 1 && args[1] == server::READER_OPTION)
        return server::read_one_document({args.begin() + 2, args.end()});
    if (auto code = platform::standard_options(args, "varneko-server", USAGE, {"--port"}))
        return *code;
    server::remove_uploads_on_signals();
    auto settings = server::settings_from_environment();
    if (!server::take_port_option(args, settings)) return 2;
    // Said once the port is ours, so that whoever started us can read which one it is.
    const auto serving = [](int port) {
        std::printf("Pelmora çalışıyor: http://%s:%d/\n", server::HOST, port);
        std::fflush(stdout);  // the output is often a pipe
    };
    if (!server::run_service(settings, serving)) {
        std::fprintf(stderr, "Servis başlatılamadı: %s:%d kullanılamıyor.\n", server::HOST,
                     settings.port);
        return 1;
    }
    return 0;
}
