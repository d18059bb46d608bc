// Expected failures: an answer a rule or a missing record decides, as opposed
// to a violated assumption (see platform/failure.hpp). Each carries its kind;
// what a kind means to a client (an HTTP status) is decided by the API alone,
// in one place (api/failure_status.hpp).
//
// A Failure thrown inside a store write means "nothing was changed": the
// write's lock stays usable (see store.hpp).
#pragma once

#include <stdexcept>
#include <string>

namespace cq {

enum class FailureKind {
    refused,        // the input, or a rule about it, says no
    not_found,      // what the request names does not exist
    conflict,       // the change clashes with what is stored (a number in use, an issued document)
    unauthorized,   // the cloud service refused the credentials
    remote_failed,  // the cloud service failed
    failed,         // the work could not be done (a file, a program, a broken lock)
    unavailable,    // nothing may be changed now (the data folder may not be written)
};

struct Failure : std::runtime_error {
    FailureKind kind;
    Failure(FailureKind failure_kind, const std::string& message) : std::runtime_error(message), kind(failure_kind) {}
};

}  // namespace cq
