// Which port the service listens on: the built-in one, VARNEKO_PORT, or "--port N".
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "server/server.hpp"

namespace server {

namespace {

constexpr int MAX_PORT = 65535;
constexpr const char* PORT_VARIABLE = "VARNEKO_PORT";
constexpr const char* PORT_OPTION = "--port";

}  // namespace

// The five-character limit keeps std::stoi from overflowing: "99999" still converts and is then
// refused by the range check. Signs, spaces and empty text give nullopt; "0" and "00080" (80)
// pass.
std::optional<int> parse_port(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int port = std::stoi(std::string(text));
    if (port > MAX_PORT) return std::nullopt;
    return port;
}

// An unset or empty variable means the built-in port without a word; an unusable one is reported
// on stderr first.
int port_from_environment() {
    const char* value = std::getenv(PORT_VARIABLE);
    if (!value || !*value) return PORT;
    if (auto port = parse_port(value)) return *port;
    std::fprintf(stderr, "%s=%s bir port değil (0-%d); %d kullanılıyor.\n", PORT_VARIABLE, value,
                 MAX_PORT, PORT);
    return PORT;
}

bool take_port_option(std::vector<std::string>& args, settings& s) {
    // The search skips the first argument, and the min keeps the start within an empty list.
    const auto at =
        std::find(args.begin() + std::min<std::size_t>(1, args.size()), args.end(), PORT_OPTION);
    if (at == args.end()) return true;
    const auto port = at + 1 == args.end() ? std::nullopt : parse_port(*(at + 1));
    if (!port) {
        std::fprintf(stderr, "%s bir port ister (0-%d): %s\n", PORT_OPTION, MAX_PORT,
                     at + 1 == args.end() ? "değer yok" : (at + 1)->c_str());
        return false;
    }
    s.port = *port;
    // Option and value go together, so later argument handling sees neither.
    args.erase(at, at + 2);
    return true;
}

}  // namespace server
