// The program's start-up: failure hook, command line, server binding, data
// directory, single-instance lock, store, shared state, background threads,
// then the window or headless serving.
#pragma once

namespace cq {

inline constexpr const char* kServerStartupErrorTitle = "Copperquill Server Startup Error";
inline constexpr const char* kStorageErrorTitle = "Copperquill Storage Error";

// Runs the program. Returns (with the exit code) only when no thread was
// started, i.e. when another copy is already running; otherwise it ends the
// process itself: the window closes it, a fatal error or the end of headless
// serving exits.
int run_app(int argc, char** argv);

}  // namespace cq
