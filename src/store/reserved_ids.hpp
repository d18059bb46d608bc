// The identifiers of the sample records that early versions put into a new
// store. The start-up tidy step removes records with them, so no record may
// be saved under one.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace cq {

inline constexpr std::array<std::string_view, 3> kReservedCustomerIds{"cust-1", "cust-2", "cust-3"};
inline constexpr std::array<std::string_view, 1> kReservedSupplierIds{"sup-1"};
inline constexpr std::array<std::string_view, 4> kReservedProductIds{"prod-1", "prod-2", "prod-3", "prod-4"};
inline constexpr std::array<std::string_view, 2> kReservedTransporterIds{"tr-1", "tr-2"};
inline constexpr std::array<std::string_view, 2> kReservedDocumentIds{"doc-1", "doc-2"};

constexpr bool is_reserved(std::span<const std::string_view> reserved, std::string_view id) {
    for (std::string_view r : reserved)
        if (r == id) return true;
    return false;
}

}  // namespace cq
