// A stand-in for Windows' timeout.exe, which Wine does not have: the update's
// install command waits with "timeout /t <seconds> /nobreak > nul". Waits the
// given seconds; every other argument is ignored.
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "/t") == 0 || std::strcmp(argv[i], "/T") == 0) {
            const long seconds = std::strtol(argv[i + 1], nullptr, 10);
            if (seconds > 0) ::Sleep(static_cast<DWORD>(seconds) * 1000);
            return 0;
        }
    }
    return 1;
}
