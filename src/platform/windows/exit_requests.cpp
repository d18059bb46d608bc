// Requests to end the program on Windows: Ctrl+C and Ctrl+Break in its
// console, the console window closed, the user logging off, the system
// shutting down.
#include <windows.h>

#include <cstdio>
#include <mutex>

#include "platform/platform.hpp"

namespace cq::platform {

namespace {

// The system calls the handler on a thread of its own and passes nothing of
// ours, so what it runs is kept here, for the whole process.
std::function<void()>* g_on_exit_request = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: break;
        default: return FALSE;
    }
    // A second event waits here until the first has ended the process.
    static std::mutex once;
    once.lock();
    (*g_on_exit_request)();
    std::fflush(nullptr);
    // The exit code Windows gives a program ended by Ctrl+C.
    ::ExitProcess(event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? STATUS_CONTROL_C_EXIT : 0);
}

}  // namespace

void watch_exit_requests(std::function<void()> on_request) {
    g_on_exit_request = new std::function<void()>(std::move(on_request));
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace cq::platform
