// Replacing the whole store with a backup, as one operation.
#pragma once

#include <string>

#include "store/store.hpp"

namespace cq {

// Replaces the store's data with `restored` (a decoded backup), then saves the
// store. The backup's token is dropped (the account logs in again), records
// under the ids of the old sample data are taken in under new ids, new ids
// are issued past the backup's own, and a backup of an earlier version is
// brought up as a loaded store is. The data being replaced is first kept in
// the backups folder; answers the name of that copy. Failed (nothing
// restored): the copy could not be kept.
std::string restore_store(Store& store, AppData restored);

}  // namespace cq
