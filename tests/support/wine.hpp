// Whether the tests run under Wine (CTest's emulator for the Windows build
// sets COPPERQUILL_TESTS_UNDER_WINE). Wine's WinHTTP does not keep sub-second
// time-outs on a loaded machine, so the few tests that bound a request's time
// to a fraction of a second are left to Linux and to Windows itself.
#pragma once

#include "platform/platform.hpp"

namespace cq::test {

inline bool under_wine() { return platform::env("COPPERQUILL_TESTS_UNDER_WINE").has_value(); }

inline constexpr const char* kWineTimeouts = "Wine's WinHTTP does not keep sub-second time-outs";

}  // namespace cq::test
