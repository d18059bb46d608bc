#include "platform/file_names.hpp"

namespace cq::platform {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The part Windows compares with the device names: up to the first dot, the
// spaces before it left out.
std::string_view device_part(std::string_view name) {
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    return base;
}

}  // namespace

bool is_device_name(std::string_view name) {
    const std::string_view base = device_part(name);
    for (std::string_view device : {"con", "prn", "aux", "nul", "conin$", "conout$"})
        if (equal_ignoring_case(base, device)) return true;
    // COM and LPT with one digit, or with ¹ ² ³ (UTF-8 C2 B9, C2 B2, C2 B3).
    if (base.size() < 4) return false;
    const std::string_view head = base.substr(0, 3), number = base.substr(3);
    if (!equal_ignoring_case(head, "com") && !equal_ignoring_case(head, "lpt")) return false;
    if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

std::string portable_file_name(std::string_view name) {
    std::string out(name);
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    if (out.empty() || !is_device_name(out)) return out;
    // Before the first dot: "nul .txt" becomes "nul _.txt", which names no device.
    std::size_t end = out.find('.');
    if (end == std::string::npos) end = out.size();
    out.insert(end, "_");
    return out;
}

}  // namespace cq::platform
