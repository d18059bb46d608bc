// IPv4 addresses as both socket implementations handle them. The Berkeley
// socket structures and calls are the same on Linux and Windows, so each
// implementation includes this after its own system headers (which declare
// sockaddr_in, inet_ntop, htons and the rest); only the type of an address
// length differs, and it is taken from the call that fills the address.
#pragma once

#include <string>

namespace cq::platform::ipv4 {

// The address of `s` as `get` (getpeername or getsockname) gives it; false
// (ip empty, port -1) when it is not an IPv4 address.
template <class Socket, class Length>
bool address_of(int (*get)(Socket, sockaddr*, Length*), Socket s, std::string& ip, int& port) {
    sockaddr_storage addr{};
    Length len = sizeof addr;
    ip.clear();
    port = -1;
    if (get(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.ss_family != AF_INET) return false;
    const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
    char text[INET_ADDRSTRLEN];
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) ip = text;
    port = ntohs(in->sin_port);
    return true;
}

// 127.0.0.1 at `port`.
inline sockaddr_in loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<decltype(addr.sin_port)>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

}  // namespace cq::platform::ipv4
