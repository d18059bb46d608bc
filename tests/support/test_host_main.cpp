// copperquill as the tests start it when they publish updates of their own:
// the same start-up as the program, with the key update manifests must be
// signed with taken from COPPERQUILL_TEST_UPDATE_KEY (the text
// parse_update_key reads: a public key the test made) instead of the one the
// build carries. Built with the tests only, never installed or packaged; the
// program itself reads no such variable.
#include <cstdio>

#include "app/startup.hpp"
#include "platform/platform.hpp"
#include "updater/update_key.hpp"

int main(int argc, char** argv) {
    const auto text = cq::platform::env("COPPERQUILL_TEST_UPDATE_KEY");
    const auto key = text ? cq::parse_update_key(*text) : std::nullopt;
    if (!key) {
        std::fprintf(stderr, "copperquill_test_host: COPPERQUILL_TEST_UPDATE_KEY holds no P-256 public key\n");
        return 2;
    }
    return cq::run_app(argc, argv, *key);
}
