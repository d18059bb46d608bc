// The program's start-up: failure hook, command line, server binding, data
// directory, single-instance lock, store, shared state, background threads,
// then the window or headless serving.
#pragma once

#include "platform/signature.hpp"

namespace cq {

inline constexpr const char* kServerStartupErrorTitle = "Copperquill Server Startup Error";
inline constexpr const char* kStorageErrorTitle = "Copperquill Storage Error";

// Runs the program. Returns (with the exit code) only when no thread was
// started, i.e. when another copy is already running; otherwise it ends the
// process itself: the window closes it, a fatal error or the end of headless
// serving exits. `update_key` is the key every update manifest must be
// signed with: main() passes the one the program was built with.
int run_app(int argc, char** argv, const platform::P256PublicKey& update_key);

}  // namespace cq
