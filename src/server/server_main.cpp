// varneko-server: the service on its own, without a window.
#include <cstdio>

#include "server/server.hpp"

int main() {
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
