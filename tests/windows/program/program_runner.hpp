// copperquill.exe started by a test under Wine, with its standard output and
// standard error read through one pipe. The environment is the test's own at
// the time of the start.
#pragma once

#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/windows/text.hpp"

namespace cq::test {

class Program {
public:
    explicit Program(const std::wstring& args) : Program(COPPERQUILL_EXE, args) {}
    // Another build of the program (the test host).
    Program(const std::string& exe, const std::wstring& args) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE write_end = nullptr;
        if (!::CreatePipe(&out_, &write_end, &inherit, 0)) throw std::runtime_error("pipe");
        ::SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = write_end;
        si.hStdError = write_end;
        si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        std::wstring line = L"\"" + platform::win::widen(exe) + L"\" " + args;
        const BOOL started =
            ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &process_);
        ::CloseHandle(write_end);
        if (!started) throw std::runtime_error("cannot start " + exe);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() {
        stop();
        ::CloseHandle(process_.hThread);
        ::CloseHandle(process_.hProcess);
        ::CloseHandle(out_);
    }

    // The first line of standard output (the program prints its address).
    std::string first_line() {
        std::string text;
        char c;
        DWORD n = 0;
        while (::ReadFile(out_, &c, 1, &n, nullptr) && n == 1 && c != '\n') text += c;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        return text;
    }

    // Everything written from now until the program (and whatever inherited
    // the pipe) has ended.
    std::string rest_of_output() {
        std::string text;
        char buffer[4096];
        DWORD n = 0;
        while (::ReadFile(out_, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
        return text;
    }

    // The exit code once the program has ended within `ms`; nullopt while it runs.
    std::optional<DWORD> wait(DWORD ms) {
        if (::WaitForSingleObject(process_.hProcess, ms) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        ::GetExitCodeProcess(process_.hProcess, &code);
        stopped_ = true;
        return code;
    }

    // Ends the program at once, as a power cut or the task manager would:
    // what it acknowledged must be on disk already.
    void stop() {
        if (stopped_) return;
        stopped_ = true;
        ::TerminateProcess(process_.hProcess, 9);
        ::WaitForSingleObject(process_.hProcess, 30000);
    }

private:
    HANDLE out_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool stopped_ = false;
};

}  // namespace cq::test
