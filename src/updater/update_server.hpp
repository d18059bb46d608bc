// Where updates come from and where they are kept: the update server's
// addresses and the local download folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace cq {

// The update server's base address without a trailing "/": the environment
// variable COPPERQUILL_UPDATE_URL when set and not empty, else the address the
// program was built with.
std::string update_base_url();

// <base>/downloads/version.json
std::string manifest_url();
// <base>/downloads/ and the package's file name (installer_file_name), the
// version percent-encoded where it holds characters an address cannot carry.
std::string installer_url(std::string_view version);

// The package's file name: "Copperquill-Setup-<version>.msi" on Windows,
// "copperquill_<version>_<architecture>.deb" on Linux; every character of the
// version outside letters, digits and ".-_+" replaced by "_" so a version can
// never name a file outside the download folder.
std::string installer_file_name(std::string_view version);

// LOCALAPPDATA/Copperquill/updates when LOCALAPPDATA is set, else the same
// under the user's cache folder (platform::user_cache_dir: ~/.cache on Linux),
// else the temporary folder's "Copperquill_updates". Not created here: the
// download makes it a folder only this user can change
// (platform::make_private_folder) and the install checks it again.
std::filesystem::path download_dir();

}  // namespace cq
