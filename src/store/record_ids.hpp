// What a record identifier looks like: the kind's prefix ("cust-") followed by
// 1 to 64 characters of A-Z, a-z, 0-9, "_" and "-". The server makes them so
// (new_id, store.hpp) and a client that names a new record itself must too:
// an identifier ends up in paths ("/api/documents/<id>"), in file names of
// exports and PDFs, and in the cloud's records. Records a store already holds
// keep whatever identifier they were stored with: they stay readable,
// replaceable and deletable by it; only identifiers new to the store follow
// the rule. A line's identifier (made by the page, "item-<time>-<random>") has
// no prefix but the same characters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cq {

inline constexpr std::string_view kCompanyIdPrefix = "comp-";
inline constexpr std::string_view kCustomerIdPrefix = "cust-";
inline constexpr std::string_view kSupplierIdPrefix = "sup-";
inline constexpr std::string_view kProductIdPrefix = "prod-";
inline constexpr std::string_view kTransporterIdPrefix = "tr-";
inline constexpr std::string_view kDocumentIdPrefix = "doc-";
inline constexpr std::string_view kAdjustmentIdPrefix = "adj-";
inline constexpr std::string_view kHeldBillIdPrefix = "held-";

// The most characters after the prefix, and the most of a line identifier.
inline constexpr std::size_t kMaxIdChars = 64;

// Whether `id` is `prefix` followed by 1 to kMaxIdChars of [A-Za-z0-9_-].
bool follows_id_rule(std::string_view prefix, std::string_view id);

// Why `id` cannot name a new record of the kind with `prefix`, as a message
// naming the field ("id must be \"cust-\" followed by ..."); nullopt when it
// follows the rule. An empty id is no problem of this rule: it asks the
// server for a new one.
std::optional<std::string> new_record_id_problem(std::string_view prefix, std::string_view id);

// Why `id` cannot be a new line's identifier: it is neither empty nor 1 to
// kMaxIdChars of [A-Za-z0-9_-].
std::optional<std::string> new_line_id_problem(std::string_view id);

}  // namespace cq
