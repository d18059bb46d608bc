// The socket calls of the loopback server beyond what cpp-httplib does, with
// POSIX meanings on every system: -1 and errno on failure, EINTR and
// EAGAIN/EWOULDBLOCK as there (Windows' WSA codes are translated).
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace cq::platform {

#ifdef _WIN32
using socket_handle = SOCKET;
inline constexpr socket_handle no_socket = INVALID_SOCKET;
#else
using socket_handle = int;
inline constexpr socket_handle no_socket = -1;
#endif

// Sends what fits without waiting (never raises SIGPIPE).
ssize_t send_now(socket_handle s, const void* data, std::size_t size);
// Receives what has arrived without waiting (EWOULDBLOCK when nothing has).
ssize_t receive_now(socket_handle s, void* buffer, std::size_t size);
// Receives, waiting for at least one byte.
ssize_t receive(socket_handle s, void* buffer, std::size_t size);

void shutdown_sending(socket_handle s);
void shutdown_both(socket_handle s);
void close_socket(socket_handle s);

// poll() over sockets (WSAPoll on Windows).
int poll_sockets(pollfd* entries, std::size_t count, int timeout_ms);

// The next close resets the connection at once, dropping unsent bytes.
void reset_on_close(socket_handle s);

// Set on the listening socket before it binds: no other socket may take the
// same port while it is bound, yet it may bind over connections left in
// TIME_WAIT (Linux: SO_REUSEADDR; Windows: SO_EXCLUSIVEADDRUSE, as Windows'
// SO_REUSEADDR would let a second program take the port).
void claim_port_alone(socket_handle s);

// The IPv4 address and port at either end; false (ip empty, port -1) otherwise.
bool peer_address(socket_handle s, std::string& ip, int& port);
bool local_address(socket_handle s, std::string& ip, int& port);

// A TCP connection to 127.0.0.1:port whose receives give up after
// `receive_timeout_ms`; no_socket when it cannot be made.
socket_handle connect_loopback(int port, int receive_timeout_ms);
// A TCP socket listening on 127.0.0.1:port (0: any free port), its port in
// `bound`; no_socket when the port cannot be had.
socket_handle listen_loopback(int port, int& bound);
// The program's server socket: listening on 127.0.0.1:port (0: any free
// port) with the port claimed alone (claim_port_alone) and the system's
// deepest backlog, taking connections without waiting; its port in `bound`.
// no_socket when the port cannot be had (socket_error_text() says why).
socket_handle listen_server(int port, int& bound);
// The next connection waiting on a listen_server socket, or no_socket
// (EAGAIN/EWOULDBLOCK when none is waiting). The connection waits in its
// calls, is not inherited by child processes and sends small writes at once
// (TCP_NODELAY).
socket_handle accept_now(socket_handle listener);
// Sends, waiting while the socket's buffer is full (never raises SIGPIPE).
ssize_t send_waiting(socket_handle s, const void* data, std::size_t size);
// Whether the other end closed its side within `timeout_ms` (no bytes are taken).
bool closed_by_peer(socket_handle s, int timeout_ms);

// Forgets the last socket error, and the system's text of the last one since
// ("" when there was none).
void clear_socket_error();
std::string socket_error_text();

// Wakes a thread waiting in poll_sockets: handle() is watched for reading,
// raise() makes it readable, drain() takes that back. Linux: a pipe;
// Windows: a loopback UDP socket that sends to itself.
class WakeSignal {
public:
    WakeSignal();  // throws std::system_error when it cannot be made
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    socket_handle handle() const { return read_; }
    void raise();
    void drain();

private:
    socket_handle read_ = no_socket;
    socket_handle write_ = no_socket;
};

}  // namespace cq::platform
