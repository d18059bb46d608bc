// The columns of the master sheets: what a template to fill in holds, what an
// export of the masters writes and what an imported sheet's headings are
// matched against. One list per kind, in the template's order; each column
// names the record field it fills, its heading and the other headings other
// programs and people give it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace cq {

enum class MasterKind { products, customers, suppliers };

enum class MasterValue { text, money, quantity, rate, days };

struct MasterColumn {
    std::string_view key;      // "hsn_sac": the field (or, for stock, the figure) it fills
    std::string_view heading;  // "HSN/SAC": as the template writes it
    MasterValue value;
    bool required;
    // Other headings it is known by, as heading_key folds them, "|" between.
    std::string_view aliases;
};

// The columns of the kind, in the template's order.
std::span<const MasterColumn> master_columns(MasterKind kind);

// The kind a request names: "products", "customers", "suppliers".
bool master_kind_of(std::string_view text, MasterKind& kind);
std::string_view master_kind_name(MasterKind kind);

// A heading as matched against the columns: letters and digits only, lower
// case ("HSN / SAC Code" -> "hsnsaccode", "GST %" -> "gst").
std::string heading_key(std::string_view heading);

// The column a sheet heading names: its heading, its key or one of its
// aliases, once folded; nullptr when none does.
const MasterColumn* column_for_heading(MasterKind kind, std::string_view heading);

// The column with this key, or nullptr.
const MasterColumn* column_with_key(MasterKind kind, std::string_view key);

}  // namespace cq
