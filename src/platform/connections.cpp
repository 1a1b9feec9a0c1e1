#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "platform/platform.hpp"

namespace platform {

namespace {

// One row of Linux's IPv4 connection table: ports and the socket owner's uid.
struct tcp_row {
    unsigned local = 0, remote = 0, state = 0, uid = 0;
};

template <class F>
void each_tcp_row(F&& visit) {
    // Linux lists every IPv4 connection of this network namespace here, ports in hex.
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        tcp_row r;
        if (std::sscanf(line.c_str(), " %*d: %*x:%x %*x:%x %x %*x:%*x %*x:%*x %*x %u", &r.local,
                        &r.remote, &r.state, &r.uid) != 4)
            continue;
        if (visit(r)) return;
    }
}

}  // namespace

std::optional<unsigned> tcp_client_uid(int server_port, int client_port) {
    std::optional<unsigned> uid;
    // The client's own end of the connection: from its port to ours.
    each_tcp_row([&](const tcp_row& r) {
        if (static_cast<int>(r.local) != client_port || static_cast<int>(r.remote) != server_port)
            return false;
        uid = r.uid;
        return true;
    });
    return uid;
}

bool tcp_peer_gone(int local_port, int remote_port) {
    bool gone = true;  // no such connection any more
    each_tcp_row([&](const tcp_row& r) {
        if (static_cast<int>(r.local) != local_port || static_cast<int>(r.remote) != remote_port)
            return false;
        // CLOSE_WAIT: the peer has closed its side; CLOSE: both sides are closing.
        gone = r.state == 0x08 || r.state == 0x07;
        return true;
    });
    return gone;
}

}  // namespace platform
