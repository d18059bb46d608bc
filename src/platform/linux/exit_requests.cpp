// Requests to end the program on Linux: SIGTERM, SIGINT and SIGHUP.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "platform/platform.hpp"

namespace cq::platform {

namespace {

// The signals that ask the program to end are turned into a byte on a pipe,
// read by one thread that then runs the exit path as ordinary code. (Blocking
// them in every thread would not do: libraries start threads of their own
// before main.) A signal handler can reach nothing but process-wide data, so
// the pipe's write end is kept here.
int g_exit_signal_pipe = -1;

extern "C" void on_exit_signal(int signal_number) {
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] const ssize_t n = ::write(g_exit_signal_pipe, &byte, 1);
}

}  // namespace

void watch_exit_requests(std::function<void()> on_request) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;  // the signals keep their default action
    g_exit_signal_pipe = fds[1];
    struct sigaction action {};
    action.sa_handler = on_exit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    std::thread([on_request = std::move(on_request), read_end = fds[0]] {
        unsigned char byte = 0;
        while (::read(read_end, &byte, 1) != 1) {}
        on_request();
        // Ended the way the signal would have ended it.
        ::signal(byte, SIG_DFL);
        ::raise(byte);
        std::_Exit(128 + byte);
    }).detach();
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    // The terminal of a headless run closed; a run under nohup keeps ignoring it.
    struct sigaction hangup {};
    if (::sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN)
        ::sigaction(SIGHUP, &action, nullptr);
}

}  // namespace cq::platform
