// Linux implementation of the server's socket calls.
#include "platform/sockets.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/ipv4_address.hpp"

namespace cq::platform {

ssize_t send_now(socket_handle s, const void* data, std::size_t size) {
    return ::send(s, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
}
ssize_t receive_now(socket_handle s, void* buffer, std::size_t size) { return ::recv(s, buffer, size, MSG_DONTWAIT); }
ssize_t receive(socket_handle s, void* buffer, std::size_t size) { return ::recv(s, buffer, size, 0); }

void shutdown_sending(socket_handle s) { ::shutdown(s, SHUT_WR); }
void shutdown_both(socket_handle s) { ::shutdown(s, SHUT_RDWR); }
void close_socket(socket_handle s) { ::close(s); }

int poll_sockets(pollfd* entries, std::size_t count, int timeout_ms) { return ::poll(entries, count, timeout_ms); }

void reset_on_close(socket_handle s) {
    const linger abort_now{1, 0};
    ::setsockopt(s, SOL_SOCKET, SO_LINGER, &abort_now, sizeof abort_now);
}

void claim_port_alone(socket_handle s) {
    // Linux lets SO_REUSEADDR re-bind only over TIME_WAIT, never over a
    // listening socket; sharing a port would take SO_REUSEPORT.
    int yes = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

bool peer_address(socket_handle s, std::string& ip, int& port) { return ipv4::address_of(::getpeername, s, ip, port); }
bool local_address(socket_handle s, std::string& ip, int& port) { return ipv4::address_of(::getsockname, s, ip, port); }

socket_handle connect_loopback(int port, int receive_timeout_ms) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return no_socket;
    const sockaddr_in addr = ipv4::loopback(port);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(s);
        return no_socket;
    }
    const timeval tv{receive_timeout_ms / 1000, (receive_timeout_ms % 1000) * 1000};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return s;
}

socket_handle listen_loopback(int port, int& bound) {
    bound = 0;
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return no_socket;
    sockaddr_in addr = ipv4::loopback(port);
    socklen_t len = sizeof addr;
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 1) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(s);
        return no_socket;
    }
    bound = ntohs(addr.sin_port);
    return s;
}

socket_handle listen_server(int port, int& bound) {
    bound = 0;
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return no_socket;
    claim_port_alone(s);
    sockaddr_in addr = ipv4::loopback(port);
    socklen_t len = sizeof addr;
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, SOMAXCONN) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        const int err = errno;
        ::close(s);
        errno = err;
        return no_socket;
    }
    bound = ntohs(addr.sin_port);
    return s;
}

socket_handle accept_now(socket_handle listener) {
    // accept4 without SOCK_NONBLOCK: the connection waits in its calls.
    const int s = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) return no_socket;
    int yes = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return s;
}

ssize_t send_waiting(socket_handle s, const void* data, std::size_t size) {
    return ::send(s, data, size, MSG_NOSIGNAL);
}

bool closed_by_peer(socket_handle s, int timeout_ms) {
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return false;
    char c;
    return ::recv(s, &c, 1, MSG_PEEK) == 0;
}

void clear_socket_error() { errno = 0; }
std::string socket_error_text() {
    const int err = errno;
    return err ? std::system_category().message(err) : std::string();
}

WakeSignal::WakeSignal() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::system_category(), "pipe");
    read_ = fds[0];
    write_ = fds[1];
}

WakeSignal::~WakeSignal() {
    ::close(read_);
    ::close(write_);
}

void WakeSignal::raise() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(write_, &byte, 1);
}

void WakeSignal::drain() {
    char drain[64];
    while (::read(read_, drain, sizeof drain) > 0) {}
}

}  // namespace cq::platform
