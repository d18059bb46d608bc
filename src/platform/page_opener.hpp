// Opening the program's own address in the default browser without putting
// its connection token on a command line, where any user of the machine can
// read it (ps, /proc): the address goes into a small page in a folder only
// this user can read, and the browser is started on that page, which moves
// on to the address.
#pragma once

#include <filesystem>
#include <string>

namespace cq::platform {

// Writes the moving-on page into `private_dir` (made when missing, and
// checked to be this user's alone) and opens it in the default browser.
// False when the folder is not private or the page cannot be written or
// opened (the caller then shows the address instead).
bool open_address_privately(const std::string& url, const std::filesystem::path& private_dir);

}  // namespace cq::platform
