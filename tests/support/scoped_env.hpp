// Sets or unsets environment variables for one test and restores them after.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/platform.hpp"

namespace cq::test {

class ScopedEnv {
public:
    ScopedEnv() = default;
    // One variable; nullptr unsets it.
    ScopedEnv(const char* name, const char* value) {
        set(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ScopedEnv(const char* name, const std::string& value) { set(name, value); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) platform::set_env(name.c_str(), value);
    }

    // nullopt unsets the variable.
    void set(const std::string& name, std::optional<std::string> value) {
        if (!saved_.count(name)) saved_[name] = platform::env(name.c_str());
        platform::set_env(name.c_str(), value);
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace cq::test
