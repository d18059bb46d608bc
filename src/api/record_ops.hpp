// Small operations shared by the handlers that store records: the owner
// stamp, the replace-or-append rule and the JSON answer of a record or list.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "api/http_types.hpp"
#include "store/json_write.hpp"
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

// Compact JSON answer of a record or a list. A value that cannot be written
// (a non-finite number) throws JsonError, which the dispatcher answers as a
// 500 with the writer's message.
template <class T>
Response json_answer(const T& value) {
    return Response::json(to_json(value));
}

// Refuses a record holding a number that could not be written back.
template <Record R>
void require_finite(const R& record) {
    if (!all_finite(record)) throw Failure(FailureKind::refused, "number out of range");
}

}  // namespace cq
