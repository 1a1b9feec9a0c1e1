#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/platform.hpp"

namespace platform {

bool tcp_peer_gone(int local_port, int remote_port) {
    // Linux lists every IPv4 connection of this network namespace here, ports in hex.
    std::ifstream in("/proc/net/tcp");
    if (!in) return false;
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        unsigned local_ip = 0, local = 0, remote_ip = 0, remote = 0, state = 0;
        if (std::sscanf(line.c_str(), " %*d: %x:%x %x:%x %x", &local_ip, &local, &remote_ip, &remote,
                        &state) != 5) {
            continue;
        }
        if (static_cast<int>(local) == local_port && static_cast<int>(remote) == remote_port) {
            // CLOSE_WAIT: the peer has closed its side; CLOSE: both sides are closing.
            return state == 0x08 || state == 0x07;
        }
    }
    return true;  // no such connection any more
}

}  // namespace platform
