// Strict JSON reading straight into records, driven by their field lists.
//
// Rules: the text is one JSON value with only whitespace after it; keys may
// come in any order; unknown keys are skipped; a repeated key fails with
// "duplicate field `k`", an absent required key with "missing field `k`"; both,
// and every other failure, end with " at line L column C". Numbers must be
// finite ("number out of range" otherwise); u64 keys take only plain digits.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "store/records.hpp"

namespace cq {

struct JsonError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Turns a protected secret back into its clear text; returns false when the
// value is not in protected form (it is then taken as clear text).
using SecretReader = bool (*)(std::string_view stored, std::string& clear);

// Reads a whole text as one record of kind R. Throws JsonError. Secret fields
// are passed through `unprotect` when given.
template <Record R>
R read_json(std::string_view text, SecretReader unprotect = nullptr);

// True when the text is one JSON value of any shape, under the same strict
// rules and nesting limit as read_json.
bool is_json_text(std::string_view text);

}  // namespace cq

#include "store/json_read_impl.hpp"
