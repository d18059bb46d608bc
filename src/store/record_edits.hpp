// Small rules shared by every save of a record: the owner stamp and the
// replace-or-append rule.
#pragma once

#include <algorithm>
#include <concepts>
#include <vector>

#include "store/records.hpp"

namespace cq {

// Records that name their owning account and carry the cloud flag.
template <class R>
concept OwnedRecord = requires(R r) {
    { r.user_id } -> std::same_as<OptString&>;
    { r.synced } -> std::same_as<bool&>;
};

// A save through the API: an absent owner becomes the local account.
template <OwnedRecord R>
void fill_owner(R& record, const AppData& data) {
    if (!record.user_id) record.user_id = data.user_account.id;
}

// Replaces the first record with the same id in place, or appends.
template <class R>
void replace_or_append(std::vector<R>& list, const R& record) {
    auto it = std::find_if(list.begin(), list.end(), [&](const R& r) { return r.id == record.id; });
    if (it != list.end()) {
        *it = record;
    } else {
        list.push_back(record);
    }
}

}  // namespace cq
