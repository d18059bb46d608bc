// Loading the store for a copy that may not write its data folder (no lock
// could be had there): load_store sets damaged files aside, cuts a torn
// journal and writes a new store file when there is none, each a write that
// could land on another copy's files. So the store's files are copied into a
// private temporary folder first and loaded from there; the data folder is
// only read.
#pragma once

#include <filesystem>

#include "store/store.hpp"

namespace cq {

// The store of `store_file` as load_store would load it, the files left
// untouched; `work` is the folder the copies are made in (removed after).
AppData load_store_untouched(const std::filesystem::path& store_file, const std::filesystem::path& work,
                             const SecretCodec& codec, LoadLog log, StoreUpgrade upgrade = nullptr);

}  // namespace cq
