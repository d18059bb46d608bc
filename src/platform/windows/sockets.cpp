// Windows implementation of the server's socket calls: Winsock, with its
// error codes turned into the errno values the callers test.
#include "platform/sockets.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>
#include <system_error>

#include "platform/ipv4_address.hpp"

#include "platform/windows/text.hpp"

namespace cq::platform {

namespace {
// Remembers the last Winsock failure, as errno does on Linux.
thread_local int t_last_error = 0;

ssize_t failed() {
    t_last_error = ::WSAGetLastError();
    switch (t_last_error) {
        case WSAEWOULDBLOCK: errno = EWOULDBLOCK; break;
        case WSAEINTR: errno = EINTR; break;
        case WSAECONNRESET:
        case WSAECONNABORTED: errno = ECONNRESET; break;
        case WSAENOTSOCK: errno = EBADF; break;
        default: errno = EIO; break;
    }
    return -1;
}

// Runs one call with the socket non-blocking: Winsock has no per-call
// "don't wait" flag. Sockets here are only used by one thread at a time.
template <class Call>
ssize_t without_waiting(socket_handle s, Call call) {
    u_long on = 1, off = 0;
    if (::ioctlsocket(s, FIONBIO, &on) != 0) return failed();
    const int n = call();
    const ssize_t result = n == SOCKET_ERROR ? failed() : n;
    ::ioctlsocket(s, FIONBIO, &off);
    return result;
}

int clamp_size(std::size_t size) { return size > 0x40000000u ? 0x40000000 : static_cast<int>(size); }

}  // namespace

ssize_t send_now(socket_handle s, const void* data, std::size_t size) {
    return without_waiting(s, [&] { return ::send(s, static_cast<const char*>(data), clamp_size(size), 0); });
}
ssize_t receive_now(socket_handle s, void* buffer, std::size_t size) {
    return without_waiting(s, [&] { return ::recv(s, static_cast<char*>(buffer), clamp_size(size), 0); });
}
ssize_t receive(socket_handle s, void* buffer, std::size_t size) {
    const int n = ::recv(s, static_cast<char*>(buffer), clamp_size(size), 0);
    return n == SOCKET_ERROR ? failed() : n;
}

void shutdown_sending(socket_handle s) { ::shutdown(s, SD_SEND); }
void shutdown_both(socket_handle s) { ::shutdown(s, SD_BOTH); }
void close_socket(socket_handle s) { ::closesocket(s); }

int poll_sockets(pollfd* entries, std::size_t count, int timeout_ms) {
    const int n = ::WSAPoll(entries, static_cast<ULONG>(count), timeout_ms);
    return n == SOCKET_ERROR ? static_cast<int>(failed()) : n;
}

void reset_on_close(socket_handle s) {
    linger abort_now{};
    abort_now.l_onoff = 1;
    abort_now.l_linger = 0;
    ::setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort_now), sizeof abort_now);
}

void claim_port_alone(socket_handle s) {
    BOOL yes = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
}

bool peer_address(socket_handle s, std::string& ip, int& port) { return ipv4::address_of(::getpeername, s, ip, port); }
bool local_address(socket_handle s, std::string& ip, int& port) { return ipv4::address_of(::getsockname, s, ip, port); }

namespace {
// Winsock counts its users; each socket made here counts as one until the
// process ends, as the program's own sockets do through cpp-httplib.
bool start_winsock() {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}
}  // namespace

socket_handle connect_loopback(int port, int receive_timeout_ms) {
    if (!start_winsock()) return no_socket;
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return no_socket;
    const sockaddr_in addr = ipv4::loopback(port);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::closesocket(s);
        return no_socket;
    }
    const DWORD timeout = static_cast<DWORD>(receive_timeout_ms);
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    return s;
}

socket_handle listen_loopback(int port, int& bound) {
    bound = 0;
    if (!start_winsock()) return no_socket;
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return no_socket;
    claim_port_alone(s);
    sockaddr_in addr = ipv4::loopback(port);
    int len = sizeof addr;
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 1) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::closesocket(s);
        return no_socket;
    }
    bound = ntohs(addr.sin_port);
    return s;
}

socket_handle listen_server(int port, int& bound) {
    bound = 0;
    if (!start_winsock()) return no_socket;
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        failed();
        return no_socket;
    }
    claim_port_alone(s);
    u_long nonblocking = 1;
    sockaddr_in addr = ipv4::loopback(port);
    int len = sizeof addr;
    if (::ioctlsocket(s, FIONBIO, &nonblocking) != 0 ||
        ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, SOMAXCONN) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        failed();
        ::closesocket(s);
        return no_socket;
    }
    bound = ntohs(addr.sin_port);
    return s;
}

socket_handle accept_now(socket_handle listener) {
    const SOCKET s = ::accept(listener, nullptr, nullptr);
    if (s == INVALID_SOCKET) {
        failed();
        return no_socket;
    }
    // An accepted socket takes the listening one's non-blocking mode along.
    u_long blocking = 0;
    ::ioctlsocket(s, FIONBIO, &blocking);
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    BOOL yes = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
    return s;
}

ssize_t send_waiting(socket_handle s, const void* data, std::size_t size) {
    const int n = ::send(s, static_cast<const char*>(data), clamp_size(size), 0);
    return n == SOCKET_ERROR ? failed() : n;
}

bool closed_by_peer(socket_handle s, int timeout_ms) {
    pollfd p{s, POLLIN, 0};
    if (::WSAPoll(&p, 1, timeout_ms) <= 0) return false;
    char c;
    return ::recv(s, &c, 1, MSG_PEEK) == 0;
}

void clear_socket_error() {
    ::WSASetLastError(0);
    t_last_error = 0;
}

std::string socket_error_text() {
    int err = ::WSAGetLastError();
    if (err == 0) err = t_last_error;
    return err ? win::error_text(static_cast<unsigned long>(err)) : std::string();
}

WakeSignal::WakeSignal() {
    // Winsock counts its users; this one keeps it up for its own lifetime.
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    // One UDP socket bound to a loopback port and connected to itself: what
    // it sends, it receives.
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        const int err = ::WSAGetLastError();
        ::WSACleanup();
        throw std::system_error(err, std::system_category(), "socket");
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const int err = ::WSAGetLastError();
        ::closesocket(s);
        ::WSACleanup();
        throw std::system_error(err, std::system_category(), "wake socket");
    }
    u_long on = 1;
    ::ioctlsocket(s, FIONBIO, &on);
    read_ = write_ = s;
}

WakeSignal::~WakeSignal() {
    ::closesocket(read_);
    ::WSACleanup();
}

void WakeSignal::raise() {
    const char byte = 1;
    ::send(write_, &byte, 1, 0);
}

void WakeSignal::drain() {
    char drain[64];
    while (::recv(read_, drain, sizeof drain, 0) > 0) {}
}

}  // namespace cq::platform
