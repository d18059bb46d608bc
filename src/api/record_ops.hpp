// Small operations shared by the handlers of records: the JSON answer of a
// record or list and the refusal of numbers that cannot be written back.
#pragma once

#include "api/http_types.hpp"
#include "store/json_write.hpp"
#include "store/record_edits.hpp"
#include "store/records.hpp"

namespace cq {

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
