// varneko-server: the service on its own, without a window.
#include <cstdio>

#include <string>
#include <vector>

#include "platform/command_line.hpp"
#include "server/server.hpp"

namespace {

constexpr const char* USAGE =
    "Kullanım: varneko-server\n"
    "Varneko servisini pencere açmadan http://127.0.0.1:8799/ adresinde başlatır.\n"
    "Sayfayı bir tarayıcıda o adresle açabilirsiniz; durdurmak için Ctrl+C.\n"
    "\n"
    "  -h, --help      Bu yardımı gösterir.\n"
    "  -V, --version   Sürümü gösterir.\n";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    // The service's own use of this program: reading one document in a child process.
    if (args.size() > 1 && args[1] == server::READER_OPTION)
        return server::read_one_document({args.begin() + 2, args.end()});
    if (auto code = platform::standard_options(args, "varneko-server", USAGE)) return *code;
    server::remove_uploads_on_signals();
    const auto settings = server::settings_from_environment();
    std::printf("Pelmora çalışıyor: http://%s:%d/\n", server::HOST, server::PORT);
    std::fflush(stdout);  // the output is often a pipe
    if (!server::run_service(settings)) {
        std::fprintf(stderr, "Servis başlatılamadı: %s:%d kullanılamıyor.\n", server::HOST,
                     server::PORT);
        return 1;
    }
    return 0;
}
