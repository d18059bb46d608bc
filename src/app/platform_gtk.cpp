// Temporary stand-in until the GTK message boxes and window land: the box text
// goes to standard error, and windowed mode is not available.
#include <cstdio>
#include <cstdlib>

#include "app/platform.hpp"

namespace cq::platform {

bool message_box(const std::string& title, const std::string& text, BoxButtons) {
    std::fprintf(stderr, "%s\n%s\n", title.c_str(), text.c_str());
    return false;
}

void run_window(const std::string& url, const std::filesystem::path&) {
    std::fprintf(stderr, "The desktop window is not available in this build; use --headless and open %s\n",
                 url.c_str());
    std::exit(1);
}

}  // namespace cq::platform
