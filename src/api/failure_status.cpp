#include "api/failure_status.hpp"

namespace cq {

int failure_status(FailureKind kind) {
    switch (kind) {
        case FailureKind::refused: return 400;
        case FailureKind::unauthorized: return 401;
        case FailureKind::not_found: return 404;
        case FailureKind::conflict: return 409;
        case FailureKind::failed: return 500;
        case FailureKind::remote_failed: return 502;
        case FailureKind::unavailable: return 503;
    }
    return 500;
}

Response failure_answer(const Failure& failure) {
    return Response::error(failure_status(failure.kind), failure.what());
}

}  // namespace cq
