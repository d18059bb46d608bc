// The one place where the kind of an expected failure becomes the status of
// an answer.
#pragma once

#include "api/http_types.hpp"
#include "store/failure_kind.hpp"

namespace cq {

// refused 400, unauthorized 401, not_found 404, conflict 409, failed 500,
// remote_failed 502, unavailable 503.
int failure_status(FailureKind kind);

// The JSON error body {"error":"<message>"} with the failure's status.
Response failure_answer(const Failure& failure);

}  // namespace cq
